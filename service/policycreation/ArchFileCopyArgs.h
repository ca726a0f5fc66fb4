#pragma once
// Argument and result records of the in-process creation of an archive file's
// copy row on a secondary copy. Every field is zero and the transaction null
// when constructed.
#include <cstdint>

#include "frame/records/SharedMsgs.h"

class DBtran;

struct CreateArchFileCopyArgs_t {
    ArchiveFileIdMsg_t head;  // the archive file; its archGroupId is not read
    uint64_t archCopyId = 0;  // the secondary copy
    // Options handed to the creating procedure: extraValueA and extraValueB as
    // their low 32 bits, extraFlag as 0 or 1.
    int64_t extraValueA = 0;
    int64_t extraFlag = 0;
    int64_t extraValueB = 0;
    DBtran* tran = nullptr;  // the caller's transaction, or null for one of the creation's own
};

// Carries nothing; callers may pass null.
struct CreateArchFileCopyRet_t {};

static_assert(sizeof(CreateArchFileCopyArgs_t) == 64);
