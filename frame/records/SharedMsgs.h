#pragma once
// Sub-records that several requests and replies share. Every field is zero and
// every pointer null when constructed; texts belong to whoever filled them.
#include <cstdint>

struct ArchiveFileIdMsg_t {
    uint64_t quadrelId = 0;
    uint64_t archGroupId = 0;
    uint64_t archFileId = 0;
};

// One archive file of a list (deletion, space reclamation).
struct ArchFileKeyMsg_t {
    uint64_t archFileId = 0;
    uint64_t quadrelId = 0;
};

struct ArchiveGroupIdMsg_t {
    uint64_t quadrelId = 0;
    uint64_t archGroupId = 0;
    char* name = nullptr;
};

// One archive file with its properties; note archFileId first and quadrelId
// third, the reverse of ArchiveFileIdMsg_t.
struct AfileInfoListMsg_t {
    uint64_t archFileId = 0;
    uint64_t archGroupId = 0;
    uint64_t quadrelId = 0;
    char* name = nullptr;
    char* objName = nullptr;
    char* thirdText = nullptr;
    uint64_t field7 = 0;
    uint64_t appId = 0;
    uint64_t fileType = 0;
    uint64_t cTime = 0;
    uint64_t field11 = 0;
    uint64_t flags = 0;
    uint64_t jobId = 0;
    uint64_t field14 = 0;
    uint64_t backupLevel = 0;
    uint64_t isValid = 0;
    uint64_t field17 = 0;
};

struct AfileListMsg_t {
    uint64_t quadrelId = 0;
    uint64_t archGroupId = 0;
    uint64_t archFileId = 0;
    uint64_t flags = 0;
    uint64_t cTime = 0;
};

// One piece of an archive file in one chunk.
struct ArchFileChunkMsg_t {
    uint64_t archFileId = 0;
    char* archFileName = nullptr;
    uint64_t fileType = 0;
    uint64_t chunkNumber = 0;
    uint64_t chunkId = 0;
    uint64_t physicalOffset = 0;
    uint64_t logicalOffset = 0;
    uint64_t physicalSize = 0;
    uint64_t logicalSize = 0;
    uint64_t fileMarkerNumber = 0;
    uint64_t chunkVersion = 0;
    uint64_t chunkPhysicalSize = 0;
    uint64_t chunkLogicalSize = 0;
    uint64_t volumeId = 0;
    uint64_t mediaGroupId = 0;
};

struct VolumeInfoMsg_t {
    uint64_t volumeId = 0;
    uint64_t mediaId = 0;
    uint64_t mediaType = 0;
    char* barcode = nullptr;
};

// The sizes of one archive file copy.
struct ArchFileInfoMsg_t {
    uint64_t archFileId = 0;
    uint64_t cTime = 0;
    uint64_t physicalSize = 0;
    uint64_t logicalSize = 0;
};

struct NameStringMsg_t {
    char* name = nullptr;
};

// One data interface pair as mangled host names: the asking client's side
// first, then the peer's.
struct DIP_MSG_t {
    char* mangledSrcHostName = nullptr;
    char* mangledDstHostName = nullptr;
};

struct SystemStateAfileListMsg_t {
    ArchiveFileIdMsg_t afile;
    char* afileName = nullptr;  // the sender's allocated copy of the archive file's name
};

static_assert(sizeof(ArchiveFileIdMsg_t) == 24);
static_assert(sizeof(ArchFileKeyMsg_t) == 16);
static_assert(sizeof(AfileInfoListMsg_t) == 17 * 8);
static_assert(sizeof(ArchFileChunkMsg_t) == 15 * 8);
static_assert(sizeof(SystemStateAfileListMsg_t) == 32);
