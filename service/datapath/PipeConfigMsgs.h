#pragma once
// Records of the pipe configuration of an application and of the interface
// pairs between clients, plain and mangled. Texts of a reply are heap copies
// released after the send; the in-process pair list hands its texts (strdup)
// and its entry array (malloc) to the caller, who frees them.
#include <cstdint>
#include <string>

#include "frame/records/SharedMsgs.h"

// What the pipe configuration handlers also give an in-process caller.
struct GetPipelineConfigRetHX_t {
    std::string srcInterface;
    std::string destInterface;
    int32_t compressWhere = 0;
    int32_t numNWAgents = 0;
};

struct GetPipeConfigByClientsRet_t {
    std::string srcInterface;
    std::string destInterface;
};

// The reply of both pipe configuration requests.
struct ZKA_GetPipeConfigResp_t {
    char* srcInterface = nullptr;
    char* destInterface = nullptr;
    uint64_t numNWAgents = 0;
    uint64_t compressWhere = 0;
    uint64_t status = 0;
};

struct ZKA_GetCompressionSettingReq_t {
    uint64_t unread = 0;
    uint64_t appId = 0;
};

struct ZKA_GetCompressionSettingResp_t {
    uint64_t numNWAgents = 0;
    uint64_t compressWhere = 0;
    uint64_t status = 0;
};

struct ZKA_GetDataPipeConfigInfoReq_t {
    uint64_t appId = 0;
};

struct ZKA_GetDataPipeConfigInfoResp_t {
    uint64_t numNWAgents = 0;
    uint64_t compressWhere = 0;
    uint64_t writeSpeed = 0;  // -1 when the application has no speed limit
    uint64_t status = 0;
};

struct ZKA_GetMangledInterfacePairReq_t {
    uint64_t jobId = 0;  // tags the log lines only
    char* srcClientName = nullptr;
    char* dstClientName = nullptr;
};

struct ZKA_GetMangledInterfacePairResp_t {
    char* mangledSrcHostName = nullptr;
    char* mangledDstHostName = nullptr;
    uint64_t status = 0;
};

struct ZKA_GetMangledDIPListReq_t {
    uint64_t jobId = 0;  // tags the log lines only
    char* srcClientName = nullptr;
};

struct ZKA_GetMangledDIPListResp_t {
    uint32_t count = 0;
    DIP_MSG_t* entries = nullptr;  // count entries, null when there are none
    uint64_t status = 0;
};
