#pragma once
// Requests and replies of the look-ups by archive file name and name pattern.
// Replies are zeroed when constructed; their arrays and texts belong to the
// handler that filled them and live until the reply is sent.
#include <cstddef>
#include <cstdint>

#include "frame/records/SharedMsgs.h"

// The four requests share one layout; the version tells them apart.
template <int Version>
struct ZKA_GetAfileByNameReq {
    const char* fileName = nullptr;  // the name, or the pattern of the version-100 list
    int64_t jobId = 0;               // tags log lines only
    uint64_t unread = 0;
    uint64_t appId = 0;
    uint64_t instanceId = 0;
    uint64_t clientId = 0;
    int64_t copyPrecedence = 0;  // -1 is stored back as 0
    uint64_t flags = 0;
};
using ZKA_GetAfileByName61Req_t = ZKA_GetAfileByNameReq<61>;
using ZKA_GetAfileByName80Req_t = ZKA_GetAfileByNameReq<80>;
using ZKA_GetAFileListByNamePattern100Req_t = ZKA_GetAfileByNameReq<100>;
using ZKA_GetAfileChunksByNameReq_t = ZKA_GetAfileByNameReq<0>;

struct ZKA_GetAfileByName61Resp_t {
    ArchiveFileIdMsg_t afile;
    uint64_t unused = 0;
    int64_t appId = 0;
    int64_t appType = 0;
    int64_t archCopyId = 0;
    int64_t streamNum = 0;
    int64_t mediaGroupId = 0;
    uint32_t volumeCount = 0;
    VolumeInfoMsg_t* volumes = nullptr;
    int64_t status = 0;
};

// One matched archive file of the pattern list; the version-80 reply up to its status.
struct AfileByNameMsg_t {
    ArchiveFileIdMsg_t afile;
    uint64_t unused = 0;
    int64_t appId = 0;
    int64_t appType = 0;
    int64_t creationTime = 0;
    int64_t archCopyId = 0;
    int64_t streamNum = 0;
    int64_t mediaGroupId = 0;
    uint32_t volumeCount = 0;
    VolumeInfoMsg_t* volumes = nullptr;
    int64_t status = 0;
};

struct ZKA_GetAfileByName80Resp_t {
    AfileByNameMsg_t found;
    int64_t offSet = 0;
    int64_t offSetHigh = 0;  // offSet shifted right by 32, sign kept
};

struct ZKA_GetAFileListByNamePattern100Resp_t {
    uint32_t afileCount = 0;
    AfileByNameMsg_t* afiles = nullptr;
    int64_t status = 0;
    int64_t unused4 = 0;
    int64_t unused5 = 0;
};

struct ZKA_GetAfileChunksByNameResp_t {
    ArchiveFileIdMsg_t afile;
    int64_t jobId = 0;
    int64_t appId = 0;
    int64_t appType = 0;
    int64_t archCopyId = 0;
    int64_t streamNum = 0;
    int64_t mediaGroupId = 0;
    uint32_t chunkCount = 0;
    ArchFileChunkMsg_t* chunks = nullptr;
    uint32_t volumeCount = 0;
    VolumeInfoMsg_t* volumes = nullptr;
    int64_t status = 0;
};

static_assert(sizeof(ZKA_GetAfileByName61Req_t) == 64);
static_assert(sizeof(ZKA_GetAfileByName61Resp_t) == 96 && offsetof(ZKA_GetAfileByName61Resp_t, volumes) == 80);
static_assert(sizeof(AfileByNameMsg_t) == 104);
static_assert(sizeof(ZKA_GetAfileByName80Resp_t) == 120 && offsetof(ZKA_GetAfileByName80Resp_t, offSet) == 104);
static_assert(sizeof(ZKA_GetAFileListByNamePattern100Resp_t) == 40);
static_assert(sizeof(ZKA_GetAfileChunksByNameResp_t) == 112 &&
              offsetof(ZKA_GetAfileChunksByNameResp_t, volumes) == 96);
static_assert(sizeof(VolumeInfoMsg_t) == 32);
