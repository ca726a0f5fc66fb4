#pragma once
// Argument and result records of the deletion of data interface pairs and of
// pipe configurations. The result records carry nothing; callers may pass null.
#include <cstdint>

class DBtran;

struct DeleteArchPipeLineArgs_t {
    uint64_t id = 0;          // the pair's archPipeline row
    DBtran* tran = nullptr;   // the caller's transaction, or null for one of the deletion's own
};

struct DeleteArchPipeLineRet_t {};

struct DeleteArchConfigRet_t {};
