#pragma once
// Records of the requests that read where an archive file ends on a copy and
// cut it back to its valid bytes. Every record is zeroed when constructed.
#include <cstdint>

// Request 0x0D0000EE.
struct ZKA_GetLastChunkOfAfileReq_t {
    uint64_t archFileId = 0;
    uint64_t quadrelId = 0;
    uint64_t archCopyId = 0;
};

// Reply 0x0D0000EF: the last piece of the archive file copy, taken from the
// source copy for a transitive copy without pieces of its own (archCopyId is
// then the source copy's). The 32-bit columns arrive widened with their sign.
struct ZKA_GetLastChunkOfAfileResp_t {
    uint64_t archFileId = 0;
    uint64_t quadrelId = 0;
    uint64_t archCopyId = 0;
    int64_t chunkNumber = 0;
    int64_t archChunkId = 0;
    int64_t physicalOffset = 0;
    int64_t logicalOffset = 0;
    int64_t physicalSize = 0;
    int64_t logicalSize = 0;
    int64_t status = 0;  // 0 found, 1 no chunk, 2 database error
};

// Request 0x0D0000F0.
struct ZKA_SetLastChunkOfAfileReq_t {
    uint64_t archFileId = 0;
    uint64_t quadrelId = 0;
    int64_t validBytes = 0;  // the bytes of the archive file that remain
};

// Reply 0x0D0000F1: 0 cut back, 2 failed, or the catalogue's refusal: -1 the
// size does not end on a chunk boundary, -2 the last chunk's number does not
// match the number of chunks, -1000 data aging is disabled.
struct ZKA_SetLastChunkOfAfileResp_t {
    int64_t status = 0;
};

static_assert(sizeof(ZKA_GetLastChunkOfAfileReq_t) == 24);
static_assert(sizeof(ZKA_GetLastChunkOfAfileResp_t) == 80);
static_assert(sizeof(ZKA_SetLastChunkOfAfileReq_t) == 24);
static_assert(sizeof(ZKA_SetLastChunkOfAfileResp_t) == 8);
