#pragma once
// Records of the request for the clip texts of an archive file's chunks.
// Every record is zeroed when constructed.
#include <cstdint>

// Request 0x0D000089.
struct ZKA_GetAfileCClipReq_t {
    uint64_t archFileId = 0;
    uint64_t quadrelId = 0;
    uint64_t archCopyId = 0;
};

// One chunk that holds part of the archive file on the copy.
struct ChunkClipMsg_t {
    int64_t chunkId = 0;
    int64_t volumeId = 0;  // a 32-bit column widened with its sign
    char* clip = nullptr;  // allocated by the handler, freed after the send
};

// Reply 0x0D00008A: the chunks in ascending chunk id.
struct ZKA_GetAfileCClipResp_t {
    uint32_t count = 0;
    ChunkClipMsg_t* entries = nullptr;  // allocated by the handler, freed after the send; null without entries
    uint64_t status = 0;  // 0, 2 database error, 0x1000000A out of memory
};

static_assert(sizeof(ZKA_GetAfileCClipReq_t) == 24);
static_assert(sizeof(ChunkClipMsg_t) == 24);
static_assert(sizeof(ZKA_GetAfileCClipResp_t) == 24);
