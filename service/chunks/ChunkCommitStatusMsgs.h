#pragma once
// Records of the commit-status request of a job's chunks. Every record is
// zeroed when constructed.
#include <cstddef>
#include <cstdint>

// One chunk: in the request as the media agent sees it, in the reply as the
// catalogue holds it.
struct ChunkCommitStatusMsg_t {
    int64_t chunkId = 0;
    int64_t volumeId = 0;  // the low 32 bits are the volume
    int64_t status = 0;
    uint64_t unused = 0;
};

// Request 0x0D0001AF.
struct ZKA_ChunkCommitStatus110Req_t {
    uint64_t jobId = 0;
    uint64_t quadrelId = 0;
    uint64_t flags = 0;
    uint32_t count = 0;
    ChunkCommitStatusMsg_t* chunks = nullptr;
};

// Reply 0x0D0001B0: count entries in the order the catalogue gives them (not
// matched to the request's), null when count is 0.
struct ZKA_ChunkCommitStatus110Resp_t {
    uint64_t jobId = 0;
    uint64_t quadrelId = 0;
    uint64_t flags = 0;
    uint32_t count = 0;
    ChunkCommitStatusMsg_t* chunks = nullptr;
    int64_t status = 0;  // 0, or 2 when not every chunk got its row
    uint64_t unused[3] = {};
};

static_assert(sizeof(ChunkCommitStatusMsg_t) == 32);
static_assert(sizeof(ZKA_ChunkCommitStatus110Req_t) == 40 && offsetof(ZKA_ChunkCommitStatus110Req_t, chunks) == 32);
static_assert(sizeof(ZKA_ChunkCommitStatus110Resp_t) == 72 && offsetof(ZKA_ChunkCommitStatus110Resp_t, status) == 40);
