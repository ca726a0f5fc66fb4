#pragma once
// Argument and result records of giving a copy a new precedence number.
#include <cstdint>

class DBtran;

struct SetPrecedenceArgs_t {
    uint64_t archGroupId = 0;
    uint64_t copyId = 0;
    uint64_t precedence = 0;  // written to the copy's precedence number unchanged
    DBtran* tran = nullptr;   // the caller's transaction, or null
};

struct SetPrecedenceRet_t {};
