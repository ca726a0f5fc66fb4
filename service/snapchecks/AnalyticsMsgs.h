#pragma once
// Records of the analytics exchange (0x0D0001B5, 0x0D0001B7, 0x0D0001B9).
// Every record starts zeroed.
#include <cstdint>

struct ZKNewAnalyticsDataReq_t {
    uint64_t jobId = 0;
};

// One virtual machine; the name is null when empty.
struct ZKNewAnalyticsDataSet_t {
    uint32_t quadrelId = 0;
    uint32_t clientId = 0;
    uint32_t appType = 0;
    uint32_t backupSetId = 0;
    uint32_t appId = 0;
    uint32_t pseudoClientId = 0;
    uint32_t flags = 0;
    uint64_t jobId = 0;
    char* vmName = nullptr;
    uint32_t reserved1 = 0;
    uint64_t reserved2 = 0;
};
static_assert(sizeof(ZKNewAnalyticsDataSet_t) == 64);

// The reply of 0x0D0001B5 and the request of 0x0D0001B7; no status word.
struct ZKNewAnalyticsDataResp_t {
    uint32_t count = 0;
    ZKNewAnalyticsDataSet_t* entries = nullptr;
};
static_assert(sizeof(ZKNewAnalyticsDataResp_t) == 16);

struct ZKNewAnalyticsDataStatus_t {
    int64_t status = 0;
    uint64_t reserved1 = 0;
    uint64_t reserved2 = 0;
};

struct ZKNewAnalyticsReportStatus_t {
    uint64_t jobId = 0;
    uint64_t unused = 0;
    uint64_t reportKind = 0;  // the third word; low 32 bits used
    uint64_t appId = 0;
    uint64_t pseudoClientId = 0;
    uint64_t archFileId = 0;
    int32_t status = 0;
    uint64_t noDocs = 0;
};
