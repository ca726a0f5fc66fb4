#pragma once
// The chunk close that every close request runs (versions 80, 100 and 110 and
// the in-process form), on the request's header and a view of its pieces.
#include <cstdint>

#include "service/chunks/CloseChunkMsgs.h"

class ArchiveManagerHX;

namespace amhx::chunks {

// Where the forms differ.
enum class Form { Version80, Version100, Version110, InProcess };

// One piece of an archive file in the chunk, whatever the request's version.
struct Piece {
    uint64_t archFileId;
    int64_t physicalOffset;
    int64_t logicalOffset;
    int64_t physicalSize;
    int64_t logicalSize;
    uint64_t flags;
    int64_t unCompSize;  // -1 when the request does not say
    int64_t isLastChunk;
    uint64_t primaryObjects;
    uint64_t secondaryObjects;
    int64_t primaryObjSize;
    int64_t secondaryObjSize;
    int64_t primaryMetaDataSize;
    int64_t secondaryMetaDataSize;
    uint32_t siloVolumeCount;
    const CloseChunkSiloVolumeMsg_t* siloVolumes;
    uint32_t subStoreCount;
    const CloseChunkSubStoreMsg_t* subStores;
    uint64_t jobId;     // 0 and
    const char* token;  // null for a request that carries no job tokens
};

// The pieces of a request, read in place.
struct Pieces {
    const void* entries;
    uint32_t count;
    Piece (*at)(const void* entries, uint32_t index);

    Piece operator[](uint32_t index) const { return at(entries, index); }
};

// The request's header (the fifteen fields the versions share) and its pieces.
struct Request {
    Form form;
    bool validate;  // false: an empty chunk is committed like any other
    uint64_t jobId;
    uint64_t quadrelId;
    uint64_t archCopyId;
    int64_t archChunkId;
    uint32_t nextChunkIdMode;
    uint64_t volumeId;
    uint64_t fileMarkerNo;
    uint64_t version;
    uint64_t writeTime;
    uint64_t flags;
    const char* hwEncKey;
    uint64_t mediaAgentId;
    const char* mediaAgentHostName;
    Pieces pieces;
};

// Closes and commits the chunk: the reply's status and next chunk id.
ZKA_CloseChunkResp_t close(ArchiveManagerHX& hx, const Request& request);

}  // namespace amhx::chunks
