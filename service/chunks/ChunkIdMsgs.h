#pragma once
// Records of the new-chunk-id and chunk-registration requests. Every record
// is zeroed when constructed.
#include <cstddef>
#include <cstdint>

// Reply 0x0D00009C (the plain request 0x0D00009B carries no record).
struct ZKA_GetNewChunkIdResp_t {
    int64_t archChunkId = 0;  // 0 or less when the counter gave none
    int64_t status = 0;       // 0, or 2 without an id
};

// Request 0x0D0001AD.
struct ZKA_GetNewChunkId110Req_t {
    uint64_t jobId = 0;
    uint64_t archFileId = 0;
    uint64_t quadrelId = 0;
    uint64_t archCopyId = 0;
    uint64_t volumeId = 0;
};

// Reply 0x0D0001AE: a chunk to continue (isNewChunk 0, with its offsets and
// sizes so far) or a new id from the counter (isNewChunk 1).
struct ZKA_GetNewChunkId110Resp_t {
    int64_t archChunkId = 0;
    int64_t chunkQuadrelId = 0;
    int32_t isNewChunk = 0;
    int64_t status = 0;
    int64_t physicalOffset = 0;
    int64_t logicalOffset = 0;
    int64_t physicalSize = 0;
    int64_t logicalSize = 0;
    int64_t unCompSize = 0;
    int64_t afPhysicalSize = 0;
    int64_t afLogicalSize = 0;
    int64_t reserved[3] = {};
};

// Request 0x0D0000BA.
struct ZKA_SetVolumeIdForChunkReq_t {
    int64_t archChunkId = 0;
    uint64_t quadrelId = 0;
    uint64_t volumeId = 0;
};

// Reply 0x0D0000BB.
struct ZKA_SetVolumeIdForChunkResp_t {
    int64_t status = 0;
};

// Request 0x0D000144, also the in-process registration's argument.
struct ZKA_SetVolumeIdForChunk80Req_t {
    int64_t archChunkId = 0;
    uint64_t archFileId = 0;
    uint64_t quadrelId = 0;
    uint64_t archCopyId = 0;
    uint64_t volumeId = 0;
    uint64_t reserved[2] = {};
};

// Reply 0x0D000145, also the in-process registration's result.
struct ZKA_SetVolumeIdForChunk80Resp_t {
    uint64_t reserved[2] = {};
    int64_t status = 0;
};

static_assert(sizeof(ZKA_GetNewChunkIdResp_t) == 16);
static_assert(sizeof(ZKA_GetNewChunkId110Req_t) == 40);
static_assert(sizeof(ZKA_GetNewChunkId110Resp_t) == 112);
static_assert(offsetof(ZKA_GetNewChunkId110Resp_t, status) == 24);
static_assert(offsetof(ZKA_GetNewChunkId110Resp_t, physicalOffset) == 32);
static_assert(sizeof(ZKA_SetVolumeIdForChunkReq_t) == 24);
static_assert(sizeof(ZKA_SetVolumeIdForChunkResp_t) == 8);
static_assert(sizeof(ZKA_SetVolumeIdForChunk80Req_t) == 56);
static_assert(sizeof(ZKA_SetVolumeIdForChunk80Resp_t) == 24);
