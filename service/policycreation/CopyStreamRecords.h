#pragma once
// Argument and result records of the creation of a policy copy's streams.
#include <cstdint>

class DBtran;

struct CreateArchStreamArgs_t {
    int32_t archGroupId = 0;
    int32_t copyId = 0;
    int32_t isDefaultCopy = 0;  // 1 for the policy's primary copy
    int32_t maxStream = 0;      // number of streams the copy has
    // The copy's data path.
    int32_t drivePoolId = 0;
    int32_t spareMediaGroupId = 0;
    int32_t desiredMediaTypeId = 0;
    int32_t recordingFormatId = 0;
    uint64_t flags = 0;
    int32_t gacpCopyId = 0;  // the global dedup policy's copy whose streams bound this copy's, 0 for none
    DBtran* tran = nullptr;  // the caller's transaction, or null for one of the creation's own
};

// Carries nothing; callers pass null.
struct CreateArchStreamRet_t {};
