#pragma once
// Records of the content-indexing and FLA indexing progress reports: the
// job's counts, then one entry per archive file; the reply lists the jobs the
// catalogue reports back. Every record starts zeroed.
#include <cstdint>

struct ZKA_ContentIndexingAfileStats_t {
    uint64_t archFileId = 0;
    uint64_t quadrelId = 0;
    int64_t physicalOffset = 0;
    uint64_t completed = 0;  // 0 not finished
    uint64_t nPushedItems = 0;
};
static_assert(sizeof(ZKA_ContentIndexingAfileStats_t) == 40);

// ---- version 80 (0x0D00013C) ----
struct ZKA_SetContentIndexingStats80Req_t {
    uint64_t jobId = 0;
    uint64_t archGroupId = 0;
    uint64_t numFiles = 0;
    uint64_t skippedItems = 0;
    uint32_t numAfiles = 0;
    ZKA_ContentIndexingAfileStats_t* afiles = nullptr;
};

// ---- version 100 (0x0D000177, and the FLA report 0x0D000187) ----
struct ZKA_SetContentIndexingStats100Req_t {
    uint64_t jobId = 0;
    uint64_t archGroupId = 0;
    uint64_t numFiles = 0;
    uint64_t skippedItems = 0;
    uint64_t ciEngineClientId = 0;
    uint32_t numAfiles = 0;
    ZKA_ContentIndexingAfileStats_t* afiles = nullptr;
};

// ---- version 111 (0x0D0001B1) ----
struct ZKA_SetContentIndexingStats111Req_t {
    uint64_t jobId = 0;
    uint64_t archGroupId = 0;
    uint64_t numFiles = 0;
    uint64_t skippedItems = 0;
    uint64_t ciEngineClientId = 0;
    uint64_t streamNum = 0;
    uint32_t numAfiles = 0;
    ZKA_ContentIndexingAfileStats_t* afiles = nullptr;
};

// The reply of versions 80, 100 and 111 and of the FLA report.
struct ZKA_SetContentIndexingStatsJobsResp_t {
    uint32_t numJobs = 0;
    uint64_t* jobIds = nullptr;  // malloc'd for the send, freed right after it
    uint64_t status = 0;         // 0, or 2 after a database or transaction failure
};
static_assert(sizeof(ZKA_SetContentIndexingStatsJobsResp_t) == 24);
using ZKA_SetContentIndexingStats80Resp_t = ZKA_SetContentIndexingStatsJobsResp_t;
using ZKA_SetContentIndexingStats100Resp_t = ZKA_SetContentIndexingStatsJobsResp_t;
using ZKA_SetContentIndexingStats111Resp_t = ZKA_SetContentIndexingStatsJobsResp_t;

// ---- version 110 (0x0D00019C): four item counters of the job ----
struct ZKA_SetContentIndexingStats110Req_t {
    uint64_t jobId = 0;
    uint64_t successItems = 0;
    uint64_t skippedItems = 0;
    uint64_t failItems = 0;
    uint64_t folderItems = 0;
};

struct ZKA_SetContentIndexingStats110Resp_t {
    uint64_t status = 0;
};
