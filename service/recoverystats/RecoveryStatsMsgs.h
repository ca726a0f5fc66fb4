#pragma once
// Records of the entry counts that dedup-database recovery jobs report: for
// one store and sub-store, or for a list of sub-stores. Both replies are three
// 32-bit words, zeroed first.
#include <cstdint>

struct ZKA_SetDDBRecoveryStatsReq_t {
    int32_t SIDBStoreId = 0;
    int32_t jobId = 0;  // names the log lines written before the recovery job is found
    int32_t quadrelId = 0;
    int64_t allPrimaryEntries = 0;
    int64_t allSecondaryEntries = 0;
    int64_t newPrimaryEntries = 0;
    int64_t newSecondaryEntries = 0;
    int32_t subStoreId = 0;  // of a new row; 0 or less: the store's only sub-store
};

struct DDBSubStoreStatsMsg_t {
    int32_t subStoreId = 0;
    int64_t allPrimaryEntries = 0;
    int64_t allSecondaryEntries = 0;
    int64_t newPrimaryEntries = 0;
    int64_t newSecondaryEntries = 0;
    int64_t reserved = 0;  // the sender's; not read
};

struct ZKA_SetDDBRecoverySubStoreStatsReq_t {
    int32_t SIDBStoreId = 0;
    int32_t adminJobId = 0;  // 0 or less: the store's running recovery job
    int32_t quadrelId = 0;
    int32_t reserved = 0;  // the sender's; not read
    int32_t numOfSubStores = 0;
    DDBSubStoreStatsMsg_t* subStores = nullptr;
};

struct ZKA_SetDDBRecoveryStatsResp_t {
    uint32_t status = 0;  // 0 or 2
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
};

struct ZKA_SetDDBRecoverySubStoreStatsResp_t {
    uint32_t status = 0;  // 0 or 2
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
};
