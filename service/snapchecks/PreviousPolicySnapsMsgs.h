#pragma once
// Records of the request whether a subclient's snapshot jobs kept in other
// storage policies are all on media. Every record is zeroed when constructed.
#include <cstdint>

// Request 0x0D0001CB.
struct ZKA_AreAllSnapsInPreviousSPMaterializedReq_t {
    uint64_t appId = 0;
    uint64_t archGroupId = 0;
};

// Reply 0x0D0001F4.
struct ZKA_AreAllSnapsInPreviousSPMaterializedResp_t {
    int64_t status = 0;
    int32_t allMaterialized = 0;  // 1 or 0
    int64_t pendingJobId = 0;     // 0 when none
    char* pendingArchGroup = nullptr;  // the waiting job's policy; never null in a reply, empty when none
};
