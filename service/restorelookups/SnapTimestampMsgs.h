#pragma once
// Records of the request for the time stamp of a snapshot job. Every record
// is zeroed when constructed.
#include <cstdint>

// Request 0x0D000125.
struct ZKA_GetSnapTimeStampReq_t {
    uint64_t logJobId = 0;  // tags the log lines only
    uint64_t jobId = 0;     // the snapshot job
    uint64_t quadrelId = 0;
};

// Reply 0x0D000126.
struct ZKA_GetSnapTimeStampResp_t {
    int64_t timeStamp = 0;  // creation time of the job's newest valid snapshot-metadata archive file; 0 when none
    uint64_t status = 0;    // 0 found, 1 none, 2 database error
};

static_assert(sizeof(ZKA_GetSnapTimeStampReq_t) == 24);
static_assert(sizeof(ZKA_GetSnapTimeStampResp_t) == 16);
