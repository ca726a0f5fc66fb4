#pragma once
// Records of the medium of an archive file on a copy.
#include <cstdint>

struct ZKA_GetArchFileMedia61Req_t {
    uint64_t quadrelId = 0;
    uint64_t copyId = 0;  // 0: not given
    uint64_t archFileId = 0;
};

struct ZKA_GetArchFileMedia61Resp_t {
    int32_t mediaId = 0;
    int32_t mediaType = 0;
    int32_t mediaLocation = 0;
    int64_t status = 0;
};
static_assert(sizeof(ZKA_GetArchFileMedia61Resp_t) == 24);
