#pragma once
// Records of the release and reset of allocated streams and of the free of a
// pipe use. Each reply is one status word.
#include <cstdint>

struct ReleaseStreamRet_t {};

struct ZKA_ReleaseStreamResp_t {
    int64_t status = 0;
};

struct ZKA_ResetAllocatedStreamReq_t {
    uint64_t jobId = 0;
    uint64_t mediaGroupId = 0;
    uint64_t RCID = 0;
};

struct ZKA_ResetAllocatedStreamResp_t {
    int64_t status = 0;
};

struct ZKA_FreePipelineCountReq_t {
    const char* srcInterface = nullptr;
    const char* destInterface = nullptr;
    uint64_t jobId = 0;
};

struct ZKA_FreePipelineCountResp_t {
    int64_t status = 0;
};
