#pragma once
// Records of the requests that change or inspect the backup history of one
// application: the index file replacement and the unmaterialised snapshot
// jobs of a cycle. Every record is zeroed when constructed.
#include <cstdint>

// Request 0x0D0000D4: make the waiting index archive file (data type 33) the
// index of the backup cycle around timeStamp (seconds).
struct ZKA_ReplaceIndexFileReq_t {
    uint64_t appId = 0;
    int64_t timeStamp = 0;
};

// Reply 0x0D0000D5.
struct ZKA_ReplaceIndexFileResp_t {
    int64_t status = 0;  // 0 replaced, 2 any failure (nothing changed)
};

// Request 0x0D000185.
struct ZKA_GetUnMaterializedSnapsReq_t {
    uint64_t appId = 0;
    uint64_t currSnapJobId = 0;
    uint64_t currSnapJobQDId = 0;  // the current snapshot job's deployment
};

struct UnMaterializedSnapMsg_t {
    uint64_t jobId = 0;
    uint64_t jobQDId = 0;  // the job's deployment
    uint64_t bkpLevel = 0;
    uint64_t reserved = 0;
};

// Reply 0x0D000186: the jobs in the procedure's row order. The entry array is
// the handler's, released after the send.
struct ZKA_GetUnMaterializedSnapsResp_t {
    uint32_t count = 0;
    UnMaterializedSnapMsg_t* jobs = nullptr;
    int64_t status = 0;  // 0, 2 database or procedure failure, 0x1000000A no memory
    int64_t flags = 0;   // the flags of the procedure's last row
    uint64_t reserved = 0;
    const char* reservedText1 = "";
    const char* reservedText2 = "";
};

static_assert(sizeof(ZKA_ReplaceIndexFileReq_t) == 16);
static_assert(sizeof(ZKA_ReplaceIndexFileResp_t) == 8);
static_assert(sizeof(ZKA_GetUnMaterializedSnapsReq_t) == 24);
static_assert(sizeof(UnMaterializedSnapMsg_t) == 32);
static_assert(sizeof(ZKA_GetUnMaterializedSnapsResp_t) == 56);
