#pragma once
// Records of the in-process copy-by-precedence look-up.
#include <cstdint>

struct GetCopyIdByAfileCopyPrecArgs_t {
    uint64_t archFileId = 0;
    uint64_t archGroupId = 0;  // not read by the look-up
    uint64_t quadrelId = 0;
    uint64_t copyPrecedence = 0;
};

// The procedure's 32-bit columns, sign-extended.
struct GetCopyIdByAfileCopyPrecRet_t {
    int64_t copyId = 0;
    int64_t afcFlags = 0;
    int64_t afcIsValid = 0;
    int64_t fileType = 0;
    int64_t appId = 0;
    int64_t appType = 0;
    int64_t clientId = 0;
};
