#pragma once
// Requests and replies of the archive file, policy, copy and chunk-map
// look-ups. Replies are zeroed when constructed; their texts and arrays belong
// to the handler that filled them and live until the reply is sent.
#include <cstddef>
#include <cstdint>

#include "frame/records/SharedMsgs.h"

struct ZKA_GetAfileDataTypeResp_t {
    int64_t dataType = 0;  // the archive file's fileType
    int64_t status = 0;
};

struct ZKA_GetAfileInfoReq_t {
    uint64_t archFileId = 0;
    uint64_t archGroupId = 0;  // not read
    uint64_t quadrelId = 0;
};

struct ZKA_GetAfileInfoResp_t {
    AfileInfoListMsg_t entry;
    int64_t status = 0;
};

struct ZKA_GetArchGroupResp_t {
    uint64_t quadrelId = 0;
    uint64_t archGroupId = 0;
    char* policyText = nullptr;  // 257 bytes: empty, or the failure's text
    uint64_t defaultCopy = 0;
    uint64_t copyCount = 0;
    uint64_t* copyIds = nullptr;  // the default copy first, then the others
    int64_t status = 0;
};

struct ZKA_GetAgroupCopyInfoReq_t {
    uint64_t archCopyId = 0;
};

struct ZKA_GetAgroupCopyInfoResp_t {
    char* copyName = nullptr;
    char* policyName = nullptr;
    uint64_t unused = 0;
    int64_t drivePoolId = 0;
    int64_t status = 0;
};

// One chunk of an archive file copy.
struct ChunkMapMsg_t {
    int64_t chunkNumber = 0;
    int64_t volumeId = 0;
    uint64_t unused3 = 0;
    int64_t fileMarkerNo = 0;
    uint64_t unused5 = 0;
    int64_t physicalOffset = 0;
    int64_t logicalOffset = 0;
    int64_t physicalSize = 0;
    int64_t logicalSize = 0;
};

struct ZKA_GetChunkMapResp_t {
    uint32_t chunkCount = 0;
    ChunkMapMsg_t* chunks = nullptr;
    int64_t status = 0;
};

struct ZKA_GetDefaultAgroupCopyResp_t {
    int64_t copy = 0;  // the default copy's number within its policy
    int64_t defaultCopy = 0;
    int64_t status = 0;
};

// In-process result of the default-copy look-up.
struct GetDefaultCopyRetHX_t {
    int64_t defaultCopy = 0;
};

static_assert(sizeof(ZKA_GetAfileDataTypeResp_t) == 16);
static_assert(sizeof(ZKA_GetAfileInfoResp_t) == 144);
static_assert(sizeof(ZKA_GetArchGroupResp_t) == 56);
static_assert(sizeof(ZKA_GetAgroupCopyInfoResp_t) == 40);
static_assert(sizeof(ChunkMapMsg_t) == 72);
static_assert(sizeof(ZKA_GetChunkMapResp_t) == 24 && offsetof(ZKA_GetChunkMapResp_t, chunks) == 8);
static_assert(sizeof(ZKA_GetDefaultAgroupCopyResp_t) == 24);
