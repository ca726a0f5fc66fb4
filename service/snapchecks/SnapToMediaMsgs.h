#pragma once
// Records of the request whether a snapshot job may still be copied to media.
// Every record is zeroed when constructed.
#include <cstdint>

// Request 0x0D0001C9.
struct ZKA_CheckJobIsValidForSnapToTapeReq_t {
    uint64_t jobId = 0;
    int64_t quadrelId = 0;
    uint64_t archGroupId = 0;
    uint64_t srcCopyId = 0;  // takes no part in the check
};

// Reply 0x0D0001CA.
struct ZKA_CheckJobIsValidForSnapToTapeResp_t {
    int64_t status = 0;       // the check's return value
    int64_t validStatus = 0;  // the procedure's status; 1 valid; 0 when the procedure failed
};

static_assert(sizeof(ZKA_CheckJobIsValidForSnapToTapeReq_t) == 32);
static_assert(sizeof(ZKA_CheckJobIsValidForSnapToTapeResp_t) == 16);
