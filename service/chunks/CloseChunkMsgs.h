#pragma once
// Records of the chunk close (versions 80, 100 and 110), which the close-chunk
// information requests of the same versions carry too. Every record is zeroed
// when constructed.
#include <cstddef>
#include <cstdint>

// One silo volume that holds data of a piece.
struct CloseChunkSiloVolumeMsg_t {
    uint64_t siloVolumeId = 0;
    int64_t lastSiloChunkId = 0;
    uint64_t flags = 0;
};

// A piece's statistics in one dedup sub-store.
struct CloseChunkSubStoreMsg_t {
    uint64_t SIDBSubStoreId = 0;
    int64_t primaryObjects = 0;
    int64_t secondaryObjects = 0;
    uint64_t flags = 0;
};

// One piece of an archive file in a version-80 close.
struct CloseChunkArchFile80Msg_t {
    uint64_t archFileId = 0;
    uint64_t reserved1 = 0;
    int64_t physicalOffset = 0;
    int64_t logicalOffset = 0;
    int64_t physicalSize = 0;
    int64_t logicalSize = 0;
    uint64_t flags = 0;
    uint64_t reserved2[2] = {};
    int64_t isLastChunk = 0;
    uint64_t primaryObjects = 0;
    uint64_t secondaryObjects = 0;
    int64_t primaryObjSize = 0;
    int64_t secondaryObjSize = 0;
    int64_t primaryMetaDataSize = 0;
    int64_t secondaryMetaDataSize = 0;
    uint32_t siloVolumeCount = 0;
    CloseChunkSiloVolumeMsg_t* siloVolumes = nullptr;
};

// One piece in a version-100 close: the version-80 piece and its sub-stores.
struct CloseChunkArchFile100Msg_t : CloseChunkArchFile80Msg_t {
    uint32_t subStoreCount = 0;
    CloseChunkSubStoreMsg_t* subStores = nullptr;
};

// One piece of an archive file in the chunk.
struct CloseChunkArchFile110Msg_t {
    uint64_t archFileId = 0;
    int64_t chunkNumber = 0;
    int64_t physicalOffset = 0;
    int64_t logicalOffset = 0;
    int64_t physicalSize = 0;
    int64_t logicalSize = 0;
    uint64_t flags = 0;
    int64_t unCompSize = 0;
    uint64_t reserved[2] = {};
    int64_t isLastChunk = 0;
    uint64_t primaryObjects = 0;
    uint64_t secondaryObjects = 0;
    int64_t primaryObjSize = 0;
    int64_t secondaryObjSize = 0;
    int64_t primaryMetaDataSize = 0;
    int64_t secondaryMetaDataSize = 0;
    uint32_t siloVolumeCount = 0;
    CloseChunkSiloVolumeMsg_t* siloVolumes = nullptr;
    uint32_t subStoreCount = 0;
    CloseChunkSubStoreMsg_t* subStores = nullptr;
    uint64_t jobId = 0;
    char* token = nullptr;  // the job token that vouches for the job; null for none
};

// Request 0x0D000197.
struct ZKA_CloseChunk110Req_t {
    uint64_t jobId = 0;
    uint64_t quadrelId = 0;
    uint64_t archCopyId = 0;
    int64_t archChunkId = 0;
    uint32_t nextChunkIdMode = 0;  // 0 none, 2 a committed next chunk, else a plain next id
    uint64_t volumeId = 0;
    uint64_t fileMarkerNo = 0;
    uint64_t version = 0;
    uint64_t writeTime = 0;
    uint64_t flags = 0;
    char* hwEncKey = nullptr;
    uint32_t archFileCount = 0;
    CloseChunkArchFile110Msg_t* archFiles = nullptr;
    uint64_t mediaAgentId = 0;
    char* mediaAgentHostName = nullptr;
    uint64_t reserved[8] = {};
};

// Requests 0x0D000121 (version 80) and 0x0D00017F (version 100): the first
// fifteen fields of the version-110 request, with the version's pieces.
template <class Piece>
struct ZKA_CloseChunkEarlierReq_t {
    uint64_t jobId = 0;
    uint64_t quadrelId = 0;
    uint64_t archCopyId = 0;
    int64_t archChunkId = 0;
    uint32_t nextChunkIdMode = 0;  // 0 none, else a plain next id
    uint64_t volumeId = 0;
    uint64_t fileMarkerNo = 0;
    uint64_t version = 0;
    uint64_t writeTime = 0;
    uint64_t flags = 0;
    char* hwEncKey = nullptr;
    uint32_t archFileCount = 0;
    Piece* archFiles = nullptr;
    uint64_t mediaAgentId = 0;
    char* mediaAgentHostName = nullptr;
};
struct ZKA_CloseChunk80Req_t : ZKA_CloseChunkEarlierReq_t<CloseChunkArchFile80Msg_t> {};
struct ZKA_CloseChunk100Req_t : ZKA_CloseChunkEarlierReq_t<CloseChunkArchFile100Msg_t> {};

// Reply 0x0D00001A, also the in-process close's result.
struct ZKA_CloseChunkResp_t {
    int64_t nextChunkId = 0;
    int64_t status = 0;
};

static_assert(sizeof(CloseChunkArchFile110Msg_t) == 184);
static_assert(offsetof(CloseChunkArchFile110Msg_t, jobId) == 168);
static_assert(sizeof(ZKA_CloseChunk110Req_t) == 184);
static_assert(offsetof(ZKA_CloseChunk110Req_t, mediaAgentId) == 104);
static_assert(sizeof(ZKA_CloseChunkResp_t) == 16);
static_assert(sizeof(CloseChunkSiloVolumeMsg_t) == 24);
static_assert(sizeof(CloseChunkSubStoreMsg_t) == 32);
static_assert(sizeof(CloseChunkArchFile80Msg_t) == 144);
static_assert(sizeof(CloseChunkArchFile100Msg_t) == 160);
static_assert(sizeof(ZKA_CloseChunk80Req_t) == 120);
static_assert(offsetof(ZKA_CloseChunk100Req_t, mediaAgentHostName) == 112);
