#pragma once
// Records of the chunk's clip text and the archive file's object name. Every
// record is zeroed when constructed.
#include <cstdint>

// Request 0x0D000087.
struct ZKA_SetChunkCClipReq_t {
    int64_t archChunkId = 0;
    char* cclip = nullptr;  // null stores an empty clip
};

// Reply 0x0D000088.
struct ZKA_SetChunkCClipResp_t {
    int64_t status = 0;  // 0, or 2
};

// Request 0x0D000054, copied into SetAfileObjNameArgs_t by the dispatcher.
struct ZKA_SetAfileObjNameReq_t {
    uint64_t archFileId = 0;
    uint64_t archGroupId = 0;
    uint64_t quadrelId = 0;
    char* objName = nullptr;
    char* secondText = nullptr;  // not used
};

struct SetAfileObjNameRet_t {};

// Reply 0x0D000055.
struct ZKA_SetAfileObjNameResp_t {
    int64_t status = 0;  // 0, or 2
};

static_assert(sizeof(ZKA_SetChunkCClipReq_t) == 16);
static_assert(sizeof(ZKA_SetChunkCClipResp_t) == 8);
static_assert(sizeof(ZKA_SetAfileObjNameReq_t) == 40);
static_assert(sizeof(ZKA_SetAfileObjNameResp_t) == 8);
