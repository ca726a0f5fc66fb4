#pragma once
// Records of the retention and library threshold requests of media agents.
// Every reply record starts zeroed.
#include <cstdint>

struct ZKA_GetArchGroupInfoForMediaAgentReq_t {
    const char* mediaAgentName = nullptr;  // the asking media agent's network host name
};

// One storage policy whose default copy the media agent serves.
struct ArchGroupInfoForMediaAgentMsg_t {
    int64_t archGroupId = 0;
    int64_t archGroupCopyId = 0;
    int64_t retentionDays = 0;
    int64_t retentionCycles = 0;
    int64_t retentionFlags = 0;
    int64_t libraryId = 0;
    int64_t libraryType = 0;
    int64_t thresholdPercentage = 0;
    const char* archGroupName = nullptr;
    const char* libraryName = nullptr;
    const char* libraryAliasName = nullptr;
};

struct ZKA_GetArchGroupInfoForMediaAgentResp_t {
    uint32_t count = 0;
    ArchGroupInfoForMediaAgentMsg_t* entries = nullptr;
    int64_t status = 0;  // 0, 2 (database error) or 0x1000000A
};

struct ZKA_GetAgingRule70Req_t {
    uint64_t copyId = 0;
};

struct ZKA_GetAgingRule70Resp_t {
    int64_t retentionDays = 0;          // 2147483647 for a negative stored value
    int64_t archiverRetentionDays = 0;  // 0 where the archiver retention does not apply
    int64_t status = 0;                 // 0, or 2: no rule or a database error
};

struct ZKA_SetAgingRuleAndThresholdReq_t {
    uint64_t archGroupId = 0;  // the policy whose default copy's rule is set
    int64_t retentionDays = 0;
    int64_t fullCycles = 0;
    int64_t flags = 0;
    int64_t libraryId = 0;
    int64_t thresholdPercentage = 0;
};

struct ZKA_SetAgingRuleAndThresholdResp_t {
    int64_t status = 0;  // 0, or 2 (nothing changed)
};
