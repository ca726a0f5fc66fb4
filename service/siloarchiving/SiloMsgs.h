#pragma once
// Requests and replies of silo archiving: the chunks to archive grouped by
// mount path and volume (two versions), a volume reported archived, and the
// dedup databases to archive with the access path of each sub-store.
#include <cstddef>
#include <cstdint>

// ---- Chunk listings ----

struct SiloChunkListFields {
    uint64_t jobId = 0;              // tags the log lines
    uint64_t copyId = 0;             // 0 is refused
    const char* hostClient = nullptr;  // the media agent whose chunks are wanted; null: any
};
struct ZKA_ListSiloChunk80Req_t : SiloChunkListFields {};
struct ZKA_ListSiloChunkReq_t : SiloChunkListFields {};

struct SiloChunkMsg_t {
    int64_t chunkId = 0;
    int64_t chunkToSiloFlags = 0;
};
static_assert(sizeof(SiloChunkMsg_t) == 16);

// Chunk is the chunk entry of the version: a chunk id, or SiloChunkMsg_t.
template <class Chunk>
struct SiloVolumeMsg {
    int64_t SIDBStoreId = 0;
    int64_t volumeId = 0;
    int32_t numOfChunks = 0;
    Chunk* chunks = nullptr;  // the first chunk entry of this volume
};
static_assert(sizeof(SiloVolumeMsg<int64_t>) == 32);

template <class Chunk>
struct SiloMountPathMsg {
    int64_t mountPathId = 0;
    char* mountPathName = nullptr;
    char* userName = nullptr;
    char* password = nullptr;  // as the catalogue keeps it
    int32_t numOfVolumes = 0;
    SiloVolumeMsg<Chunk>* volumes = nullptr;  // the first volume entry of this mount path
};
static_assert(sizeof(SiloMountPathMsg<int64_t>) == 48);

template <class Chunk>
struct ZKA_ListSiloChunkResp {
    int64_t quadrelNumber = 0;
    const char* qdGUID = "";
    uint32_t numOfMountPaths = 0;
    SiloMountPathMsg<Chunk>* mountPaths = nullptr;
    int64_t status = 0;
    unsigned char reserved[32] = {};
};
static_assert(sizeof(ZKA_ListSiloChunkResp<int64_t>) == 72);
static_assert(offsetof(ZKA_ListSiloChunkResp<int64_t>, status) == 32);

using SiloVolumeMsg_t = SiloVolumeMsg<SiloChunkMsg_t>;
using SiloMountPathMsg_t = SiloMountPathMsg<SiloChunkMsg_t>;
using ZKA_ListSiloChunk80Resp_t = ZKA_ListSiloChunkResp<int64_t>;
using ZKA_ListSiloChunkResp_t = ZKA_ListSiloChunkResp<SiloChunkMsg_t>;

// ---- Volume done ----

struct ZKA_SetSiloVolumeDoneReq_t {
    uint64_t jobId = 0;  // tags the log lines
    uint64_t unread = 0;
    uint64_t siloVolumeId = 0;
};

struct ZKA_SetSiloVolumeDoneResp_t {
    int32_t status = 0;
    int32_t reserved = 0;
};
static_assert(sizeof(ZKA_SetSiloVolumeDoneResp_t) == 8);

// ---- Dedup databases to archive ----

struct ZKA_ListDDBForArchiveReq_t {
    uint64_t jobId = 0;   // written into the marked stores
    uint64_t copyId = 0;  // the silo copy
};

struct DDBPathMsgs_t {
    int64_t quadrelId = 0;
    int64_t SIDBStoreId = 0;
    int64_t subStoreId = 0;
    const char* path = "";
    const char* userName = "";
    const char* password = "";  // as the catalogue keeps it
    int64_t accessPathId = 0;
    int64_t unused = 0;
    const char* text1 = "";
    const char* text2 = "";
};
static_assert(sizeof(DDBPathMsgs_t) == 80);

struct ZKA_ListDDBForArchiveResp_t {
    uint32_t numOfEntries = 0;
    DDBPathMsgs_t* entries = nullptr;
    int64_t status = 0;
    int64_t unused1 = 0;
    int64_t unused2 = 0;
    const char* text1 = "";
    const char* text2 = "";
};
static_assert(sizeof(ZKA_ListDDBForArchiveResp_t) == 56);
