#pragma once
// Reply of the close-chunk information requests of secondary copies: where
// each archive file of a copied chunk stands on the destination copy and
// whether the chunk completes it. Every record is zeroed when constructed.
#include <cstddef>
#include <cstdint>

// One archive file of the request, at the request entry's position.
struct CloseChunkInfoArchFileMsg_t {
    uint64_t archFileId = 0;     // 0 when no row came for it
    int64_t physicalOffset = 0;  // its physical size on the destination copy so far
    int64_t logicalOffset = 0;   // its logical size there so far
    uint64_t isLastChunk = 0;    // 1 when this chunk completes it
};

// Reply 0x0D0000A2 to 0x0D000124, 0x0D000184 and 0x0D000198.
struct ZKA_CloseChunkInfoResp_t {
    int64_t archChunkId = 0;
    uint32_t archFileCount = 0;
    CloseChunkInfoArchFileMsg_t* archFiles = nullptr;  // null without entries
    int64_t status = 0;  // 0 every archive file had its two rows, 2 failed, 0x1000000A no memory
};

static_assert(sizeof(CloseChunkInfoArchFileMsg_t) == 32);
static_assert(sizeof(ZKA_CloseChunkInfoResp_t) == 32);
static_assert(offsetof(ZKA_CloseChunkInfoResp_t, status) == 24);
