#pragma once
// Records of the creation (0x0D0000C6) and finalisation (0x0D000009) of an
// archive file on one copy. Every record is zeroed when constructed.
#include <cstddef>
#include <cstdint>

// Request 0x0D0000C6; its first three words are an ArchiveFileIdMsg_t.
struct ZKA_CreateAfileCopyReq_t {
    uint64_t quadrelId = 0;
    uint64_t archGroupId = 0;
    uint64_t archFileId = 0;
    uint64_t archCopyId = 0;
};

// Reply 0x0D0000C7: the creation's status.
struct ZKA_CreateAfileCopyResp_t {
    int64_t status = 0;
};

// Request 0x0D000009.
struct ZKA_AfileFinalizeCopyReq_t {
    uint64_t quadrelId = 0;
    uint64_t archGroupId = 0;
    uint64_t archFileId = 0;
    uint64_t unread[2] = {};
    uint64_t archCopyId = 0;
    uint64_t flags = 0;  // 0x4, 0x10 and 0x2000 are passed on to the close
};

// Reply 0x0D00000A: 0 closed, 2 not.
struct ZKA_AfileFinalizeCopyResp_t {
    int64_t status = 0;
};

static_assert(sizeof(ZKA_CreateAfileCopyReq_t) == 32);
static_assert(sizeof(ZKA_CreateAfileCopyResp_t) == 8);
static_assert(sizeof(ZKA_AfileFinalizeCopyReq_t) == 56);
static_assert(offsetof(ZKA_AfileFinalizeCopyReq_t, archCopyId) == 40);
static_assert(sizeof(ZKA_AfileFinalizeCopyResp_t) == 8);
