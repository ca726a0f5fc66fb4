#pragma once
// Records of the content-indexing queries of the indexing side: the clouds of
// a subclient, the storage policies of a cloud, a backup job's content-indexing
// state, the minable jobs of a mining job and the aged archive files of a
// cloud. Reply numbers are 64-bit words holding the sign-extended catalogue
// value; every record starts zeroed.
#include <cstdint>
#include <string>
#include <vector>

// ---- content-indexing clouds of a subclient (0x0D00010E) ----
struct ZKA_GetContentIndexEnginesReq_t {
    uint64_t clientId = 0;
    uint64_t appType = 0;
    uint64_t appId = 0;
};

struct ZKA_GetContentIndexEnginesResp_t {
    uint32_t count = 0;
    int64_t* cloudIds = nullptr;
    int64_t status = 0;
};
static_assert(sizeof(ZKA_GetContentIndexEnginesResp_t) == 24);

struct GetContentIndexEngineListArgs_t {
    int32_t clientId = 0;
    int32_t appType = 0;
    int32_t appId = 0;
};

struct GetContentIndexEngineListRet_t {
    std::vector<int32_t> cloudIds;
};

// ---- storage policies of a cloud (in-process) ----
struct GetArchGroupListByCloudIdArgs_t {
    int32_t cloudId = 0;
};

struct GetArchGroupListByCloudIdRet_t {
    std::vector<int32_t> archGroupIds;
};

// ---- content-indexing state of a backup job (in-process) ----
struct GetBackupContentIndexInfoArgs_t {
    int32_t jobId = 0;
    int32_t quadrelId = 0;
};

struct GetBackupContentIndexInfoRet_t {
    int32_t CIFlags = 0;
    int64_t CITime = 0;
    int32_t cloudId = 0;
    std::string cloudName;
};

// ---- minable jobs of a mining job (0x0D000150) ----
struct ZKA_GetMinableJobListReq_t {
    int32_t jobId = 0;
    int32_t miningAppId = 0;
};

struct MinableJobMsg_t {
    int64_t jobId = 0;
    int64_t quadrelId = 0;
};
static_assert(sizeof(MinableJobMsg_t) == 16);

struct ZKA_GetMinableJobListResp_t {
    uint32_t count = 0;
    MinableJobMsg_t* jobs = nullptr;
    int32_t status = 0;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
};

// ---- aged archive files of a cloud (0x0D000189) ----
struct ZKA_GetContentIndexingAgedFilesReq_t {
    uint64_t cloudId = 0;
    uint64_t lastArchiveFileId = 0;
    uint64_t maxRows = 0;
};

struct ZKA_ContentIndexingAgedFileInfo_t {
    int64_t archFileId = 0;
    int64_t quadrelNum = 0;
    int64_t cloudId = 0;
    int64_t clientId = 0;
    int64_t appId = 0;
    int64_t pruneType = 0;
};
static_assert(sizeof(ZKA_ContentIndexingAgedFileInfo_t) == 48);

// The status comes first in this reply.
struct ZKA_GetContentIndexingAgedFilesResp_t {
    int64_t status = 0;
    uint32_t count = 0;
    ZKA_ContentIndexingAgedFileInfo_t* agedFiles = nullptr;
};
static_assert(sizeof(ZKA_GetContentIndexingAgedFilesResp_t) == 24);
