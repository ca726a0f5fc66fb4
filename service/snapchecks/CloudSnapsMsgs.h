#pragma once
// Records of the cloud database snapshot listing (0x0D0001FB). Every record
// starts zeroed.
#include <cstdint>

struct ZKA_ArchViewCloudSnapsReq_t {
    uint32_t clientId = 0;  // procedure input 2
    uint32_t appId = 0;     // procedure input 1
    uint32_t copyId = 0;
    uint32_t status = 0;
    uint64_t fromTime = 0;  // low 32 bits used
    uint64_t toTime = 0;    // low 32 bits used
    uint32_t quadrelId = 0;
    const char* dbName = nullptr;
    const char* regionName = nullptr;
};

struct ZKA_ArchViewCloudSnapsRespUnit_t {
    const char* snapShotName = nullptr;
    const char* dbName = nullptr;
    const char* dbType = nullptr;
    const char* regionName = nullptr;
    int64_t createTime = 0;
    uint64_t reserved = 0;
    uint32_t archFileId = 0;
    uint32_t quadrelId = 0;
    uint32_t copyId = 0;
    uint32_t status = 0;
    const char* rdsAttribute1 = nullptr;
    const char* rdsAttribute2 = nullptr;
};
static_assert(sizeof(ZKA_ArchViewCloudSnapsRespUnit_t) == 80);

struct ZKA_ArchViewCloudSnapsResp_t {
    uint32_t count = 0;
    ZKA_ArchViewCloudSnapsRespUnit_t* entries = nullptr;
    int64_t status = 0;
};
static_assert(sizeof(ZKA_ArchViewCloudSnapsResp_t) == 24);

