#pragma once
// Records of what media agents ask about a job: the media agent that serves
// it, the data mover type of an archive file copy, the server's time and the
// storage policy switch of a subclient. Every reply starts zeroed.
#include <cstdint>

struct ZKA_GetMediaAgentNameByJobIdReq_t {
    uint64_t jobId = 0;    // with option bit 1 in the list look-up also an archive file id
    uint64_t options = 0;  // bit 0: ask the catalogue, not the list; bit 1: match archive file ids too
};

struct ZKA_GetMediaAgentNameByJobIdResp_t {
    const char* mediaAgentName = nullptr;  // "" when none was found
    int64_t status = 0;
};

struct ZKA_GetDatamoverTypeReq_t {
    uint64_t quadrelId = 0;
    uint64_t archCopyId = 0;
    uint64_t archFileId = 0;
    uint64_t jobId = 0;  // only for the log lines
};

struct ZKA_GetDatamoverTypeResp_t {
    uint32_t dataMoverType = 0;
    int64_t status = 0;  // 0, 2, 34 or the media manager's error code
};

struct ZKA_GetHubrixTimeResp_t {
    int64_t currentTime = 0;  // seconds since 1 January 1970 (UTC)
};

struct ZKA_SetArchGroupBySubClientPropertyReq_t {
    int32_t quadrelId = 0;
    int32_t clientId = 0;
    int32_t unused1 = 0;
    int32_t unused2 = 0;
    int32_t appId = 0;
    int32_t jobId = 0;
    int32_t policyKind = 0;  // 0 the data policy, 4 the log policy
};

struct ZKA_SetArchGroupBySubClientPropertyResp_t {
    uint32_t archGroupId = 0;  // the policy recorded for the job, else 0
    int64_t status = 0;
};
