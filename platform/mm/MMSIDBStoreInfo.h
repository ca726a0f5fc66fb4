#pragma once
// The media manager's answers about a dedup store and its sub-stores.
// Fields the library does not read are named by their place in the record,
// counted from 1 (after the head, where there is one). Constructors zero every field.
#include <cstdint>

#include "platform/mm/MMSHeaders.h"

// The dedup store block of the answers. The library reads only the store id
// and otherwise copies the block whole.
struct MMSIDBStoreInfo {
    int32_t SIDBStoreId = 0;
};

struct MMGetSIDBStoreInfoResp {
    MMSResponseHdr hdr;
    MMSIDBStoreInfo storeInfo;
};

struct MMGetSIDBSubStoreListReq {
    MMSRequestHdr hdr;
    int32_t SIDBStoreId = 0;
    int32_t quadrelId = 0;
    int32_t field3 = 0;
    int32_t field4 = 0;
    int32_t field5 = 0;
    int32_t field6 = 0;
    int32_t field7 = 0;
    int32_t field8 = 0;
    int32_t field9 = 0;
    int32_t field10 = 0;
    int32_t field11 = 0;
};

struct MMGetSIDBSubStoreListResp {
    MMSResponseHdr hdr;
    MMSIDBStoreInfo storeInfo;
    int32_t field2 = 0;
    int64_t field3 = 0;
    int32_t field4 = 0;
    int32_t field5 = 0;
    int32_t field6 = 0;
    int32_t field7 = 0;
    int32_t field8 = 0;
    int64_t field9 = 0;
    int64_t field10 = 0;
};
