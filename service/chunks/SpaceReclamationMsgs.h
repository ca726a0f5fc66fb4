#pragma once
// Records of the request that hands a space-reclamation job's archive files
// to the catalogue. Every record is zeroed when constructed.
#include <cstddef>
#include <cstdint>

#include "frame/records/SharedMsgs.h"

// Request 0x0D0001B3. The two job words identify the space-reclamation job;
// they are passed on in this order.
struct ZKA_SpaceReclamationAFPopulateReq_t {
    uint32_t count = 0;
    ArchFileKeyMsg_t* afiles = nullptr;
    int32_t reclamationJobWord1 = 0;
    int32_t reclamationJobWord2 = 0;
    int64_t flags = 0;
};

// Reply 0x0D0001B4.
struct ZKA_SpaceReclamationAFPopulateResp_t {
    int64_t status = 0;  // 0, or 2
    uint64_t unused[2] = {};
};

static_assert(sizeof(ZKA_SpaceReclamationAFPopulateReq_t) == 32 &&
              offsetof(ZKA_SpaceReclamationAFPopulateReq_t, reclamationJobWord1) == 16);
static_assert(sizeof(ZKA_SpaceReclamationAFPopulateResp_t) == 24);
