#pragma once
// Records of the chunk look-ups that a media agent makes while it restores an
// archive file: the chunk holding an offset, and the chunk after a given one,
// in the layouts of versions 70 and 100. Every record is zeroed when
// constructed.
#include <cstdint>

#include "platform/mm/MMDataMoverInfo.h"
#include "service/restorelookups/MediaInfo70.h"

// Request 0x20000368. The first listed archive file is the one whose chunk is
// sought; the whole list chooses which pieces of the chunk the reply lists.
struct ZKA_GetChunkReq70_t {
    uint64_t jobId = 0;  // the restore job, for the log lines
    uint64_t quadrelId = 0;
    uint32_t count = 0;  // archive file ids listed
    uint64_t* archFileIds = nullptr;
    uint64_t archCopyId = 0;
    uint64_t usePhysOrLog = 0;  // 0 by physical offset, else by logical offset
    int64_t maxPhysicalOffSet = 0;
    int64_t maxLogicalOffSet = 0;
    char* callerNetHostName = nullptr;  // the asking media agent's network host name
};

// Request 0x20000445: the same fields; only the first listed id is read.
struct ZKA_GetChunkReq100_t : ZKA_GetChunkReq70_t {};

// Request 0x2000036A: the chunk after currentChunkId (0: the first chunk).
struct ZKA_GetNextChunkReq70_t {
    uint64_t jobId = 0;
    uint64_t quadrelId = 0;
    uint64_t archCopyId = 0;
    int64_t currentChunkId = 0;
    uint32_t count = 0;
    uint64_t* archFileIds = nullptr;
    char* callerNetHostName = nullptr;
};

// Request 0x20000454. Flag bit 0: a failed media-manager look-up leaves the
// remaining media details out and the answer is still a success; the handler
// sets it itself for a caller whose client is of release 15.
struct ZKA_GetNextChunkReq100_t : ZKA_GetNextChunkReq70_t {
    uint64_t flags = 0;
};

// One piece of an archive file in the chunk.
struct ChunkMappingMsg_t {
    int64_t archFileId = 0;
    int64_t chunkNumber = 0;  // the chunk's place among the archive file's chunks on the copy
    int64_t physicalOffset = 0;
    int64_t logicalOffset = 0;
    int64_t physicalSize = 0;  // how much of the archive file the chunk holds
    int64_t logicalSize = 0;
    uint64_t reserved[4] = {};
};

// The chunk found, where it lies, and the key to read it. The key text is the
// chunk's hardware key under the caller's network password (empty when the
// chunk has none); entries has room for exactly count pieces (none on a failure).
template <class MediaInfo>
struct ChunkReplyHead {
    int64_t archChunkId = 0;
    int64_t volumeId = 0;
    int64_t fileMarkerNo = 0;
    int64_t chunkVersion = 0;
    int64_t physicalSize = 0;
    int64_t logicalSize = 0;
    char* encKey = nullptr;
    uint32_t count = 0;
    ChunkMappingMsg_t* entries = nullptr;
    MediaInfo mediaInfo;
    MMDriveInfoForDM driveInfo;  // never filled by these look-ups
    MMLibInfoForDM libInfo;
    uint64_t status = 0;
};

// Reply 0x20000369 of both version-70 requests.
struct ZKA_GetChunkResp70_t : ChunkReplyHead<MMMediaInfoForDM> {};

// Reply 0x20000453 of both version-100 requests. Flag bit 0: the archive file
// belongs to a client that backs up straight to cloud storage (set by the
// chunk-by-offset look-up only).
struct ZKA_GetChunkResp100_t : ChunkReplyHead<REL100MMMediaInfoForDM> {
    uint64_t flags = 0;
    uint64_t reserved[5] = {};
};

// The size of the key text a reply points at, its ending zero included.
constexpr size_t kChunkKeyTextSize = 1025;

static_assert(sizeof(ZKA_GetChunkReq70_t) == 72);
static_assert(sizeof(ZKA_GetChunkReq100_t) == 72);
static_assert(sizeof(ZKA_GetNextChunkReq70_t) == 56);
static_assert(sizeof(ZKA_GetNextChunkReq100_t) == 64);
static_assert(sizeof(ChunkMappingMsg_t) == 80);
