#pragma once
// The two copy conversions that are answered straight from the look-ups: a copy
// precedence to a copy id (0x0D000043) and a copy id to its precedence
// (0x0D000180).
#include <cstddef>
#include <cstdint>

struct ZKA_ConvertPrecToCopyIdReq_t {
    uint64_t archGroupId = 0;
    uint64_t copyPrecedence = 0;
};

struct ZKA_ConvertCopyIdToPrecReq_t {
    uint64_t archGroupId = 0;
    uint64_t archCopyId = 0;
};

struct ZKA_ConvertPrecToCopyIdResp_t {
    uint64_t copyId = 0;
    int64_t status = 0;
};

struct ZKA_ConvertCopyIdToPrecResp_t {
    uint64_t precedence = 0;
    int64_t status = 0;
};

static_assert(sizeof(ZKA_ConvertPrecToCopyIdReq_t) == 16 && sizeof(ZKA_ConvertCopyIdToPrecReq_t) == 16);
static_assert(sizeof(ZKA_ConvertPrecToCopyIdResp_t) == 16);
static_assert(offsetof(ZKA_ConvertPrecToCopyIdResp_t, status) == 8);
static_assert(sizeof(ZKA_ConvertCopyIdToPrecResp_t) == 16);
static_assert(offsetof(ZKA_ConvertCopyIdToPrecResp_t, status) == 8);
