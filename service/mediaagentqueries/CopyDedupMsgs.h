#pragma once
// Records of a copy's dedup properties as a job sees them and of the client
// cache flag of a copy: 32-bit fields throughout, every reply zeroed first.
#include <cstdint>

struct ZKA_GetCopyPropertiesReq_t {
    int32_t jobId = 0;
    int32_t copyId = 0;   // the copy, for jobs whose operation type is not 14
    int32_t storeId = 0;  // 0 or less: the handler finds the dedup store
};

struct ZKA_GetCopyPropertiesResp_t {
    uint32_t status = 0;  // 0 or 2
    int32_t archGroupId = 0;
    int32_t flags = 0;
    int32_t maxMultiplex = 0;
    int32_t isActive = 0;
    int32_t type = 0;
    int32_t sourceCopyId = 0;
    int32_t maxStreamNum = 0;
    int32_t NWWriteSpeed = 0;
    int32_t encType = 0;
    int32_t encKeyLen = 0;
    int32_t isSnapCopy = 0;
    int32_t isMirrorCopy = 0;
    uint32_t dedupeFlags = 0;  // the copy's, adjusted for the job
    int32_t storeId = 0;
    int32_t siloAppId = 0;
    int32_t nDataInstance = 0;
    int32_t nSiloStreams = 0;
    int32_t blockCacheValidDays = 0;
    int32_t siloRestoreMAClientId = 0;
    int32_t SIDBSnapIntervalHours = 0;
    int32_t id = 0;
    int32_t reserved = 0;
};
static_assert(sizeof(ZKA_GetCopyPropertiesResp_t) == 23 * 4);

struct ZKA_SetCopyClientCacheDBFlagsReq_t {
    int32_t jobId = 0;
    int32_t srcCopyId = 0;
    int32_t dstCopyId = 0;
    int32_t flags = 0;  // bit 0: set the cache bit, else clear it
};

struct ZKA_SetCopyClientCacheDBFlagsResp_t {
    uint32_t status = 0;  // 0 or 2
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
};
