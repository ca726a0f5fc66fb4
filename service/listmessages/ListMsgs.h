/*
 * Defines the records that peers and the list queries exchange: each request carries filters, and
 * its reply carries a count, a pointer to that many entries and a status. The pointers are
 * borrowed: the replying method keeps the entries and their names in local vectors until the reply
 * is sent. The asserts pin sizes and chosen offsets, so a field added, moved or widened stops the
 * build instead of silently changing the layout. Fields named reserved or unused hold their place
 * and stay zero.
 */
#pragma once
// Requests and replies that put the in-process list queries on the wire: the
// archive files of a backup cycle up to a time, the chunks of a set of jobs,
// and the log archive files of MySQL subclients up to a time.
#include <cstddef>
#include <cstdint>

struct ZKA_GetArchFileListByTimeReq_t {
    int32_t jobId = 0;  // tags the log lines
    int32_t appId = 0;
    int32_t backupSetId = 0;
    int32_t instanceId = 0;
    int32_t appTypeId = 0;
    int32_t clientId = 0;
    int32_t dataType = 0;
    int32_t beforeTime = 0;
    int32_t input8 = 0;
    int32_t maxNumOfAfiles = 0;
    int32_t copyPrecedence = 0;
    int32_t includeAgedData = -1;  // -1: the deployment's option
    int32_t includeReplacedIndexFiles = 0;
    int32_t input13 = 0;
};

// One archive file of the reply. The 4-byte archFileId is followed by 4 bytes of padding, since
// the pointer after it must start at a multiple of 8.
struct ArchFileListByTimeMsg_t {
    int32_t archFileId = 0;
    char* name = nullptr;
    int32_t quadrelId = 0;
    int32_t archGroupId = 0;
    int32_t copyId = 0;
    int32_t appId = 0;
    int32_t fileType = 0;
    int32_t createTime = 0;
    int32_t jobId = 0;
    int32_t backupLevel = 0;
    int64_t physicalSize = 0;
    int64_t logicalSize = 0;
    int32_t isSnapData = 0;
    int32_t isSnapCopy = 0;
    int32_t wasOriginalJobSnapBackup = 0;
    int32_t AFFlags = 0;
    int32_t reserved = 0;
};
// Ten 4-byte fields and the pointer, with its padding, fill the first 48 bytes; two 8-byte sizes
// end at 64; five more 4-byte fields end at 84, which is padded to 88.
static_assert(sizeof(ArchFileListByTimeMsg_t) == 88);
static_assert(offsetof(ArchFileListByTimeMsg_t, name) == 8);
static_assert(offsetof(ArchFileListByTimeMsg_t, physicalSize) == 48);
static_assert(offsetof(ArchFileListByTimeMsg_t, isSnapData) == 64);
static_assert(offsetof(ArchFileListByTimeMsg_t, reserved) == 80);

// On failure only the status is set, so count stays 0 and entries null.
struct ZKA_GetArchFileListByTimeResp_t {
    uint32_t count = 0;
    ArchFileListByTimeMsg_t* entries = nullptr;
    int32_t status = 0;
    int32_t unused1 = 0;
    int32_t unused2 = 0;
};
static_assert(sizeof(ZKA_GetArchFileListByTimeResp_t) == 32);

// Both ids are 64 bits wide here although the query takes 32-bit ones; the receiving side checks
// that they fit and skips a pair that does not.
struct ChunkListJobMsg_t {
    uint64_t jobId = 0;
    uint64_t quadrelId = 0;
};
static_assert(sizeof(ChunkListJobMsg_t) == 16);

struct ZKA_GetChunkListByJobReq_t {
    uint32_t jobCount = 0;
    ChunkListJobMsg_t* jobs = nullptr;
    // Not passed to the query, but it has to stay: without it copyPrecedence would move from
    // offset 20 to 16, and the fields after it would move too.
    int32_t unread = 0;
    int32_t copyPrecedence = 0;
    int32_t includeAgedData = -1;  // -1: the deployment's option
    int32_t dataType = 0;
    int32_t excludeSystemState = 0;
    int32_t excludeInvalidAF = 0;
};

// One chunk together with one archive file's part in it: the chunk sizes describe the whole chunk,
// the offsets and sizes near the end the archive file's part.
struct ChunkListMsg_t {
    int32_t archGroupId = 0;
    int32_t archCopyId = 0;
    int32_t streamNum = 0;
    int32_t mediaGroupId = 0;
    int32_t mediaId = 0;
    int32_t volumeId = 0;
    int64_t archChunkId = 0;
    int32_t fileMarkerNo = 0;
    int32_t version = 0;
    int64_t chunkPhysicalSize = 0;
    int64_t chunkLogicalSize = 0;
    int32_t jobId = 0;
    int32_t quadrelId = 0;
    int32_t appId = 0;
    int32_t appType = 0;
    int32_t dataType = 0;
    int32_t archFileId = 0;
    int32_t chunkNumber = 0;
    int64_t physicalOffset = 0;
    int64_t logicalOffset = 0;
    int64_t physicalSize = 0;
    int64_t logicalSize = 0;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    int64_t reserved3 = 0;
    int64_t reserved4 = 0;
};
// Seven 4-byte fields from jobId at 56 end at 84, so 4 bytes of padding put physicalOffset at 88.
static_assert(sizeof(ChunkListMsg_t) == 144);
static_assert(offsetof(ChunkListMsg_t, archChunkId) == 24);
static_assert(offsetof(ChunkListMsg_t, jobId) == 56);
static_assert(offsetof(ChunkListMsg_t, physicalOffset) == 88);
static_assert(offsetof(ChunkListMsg_t, reserved1) == 120);
static_assert(offsetof(ChunkListMsg_t, reserved4) == 136);

struct ZKA_GetChunkListByJobResp_t {
    uint32_t count = 0;
    ChunkListMsg_t* entries = nullptr;
    int32_t status = 0;
    int32_t unused1 = 0;
    int32_t unused2 = 0;
    const char* text1 = nullptr;  // always empty
    const char* text2 = nullptr;  // always empty
};
static_assert(sizeof(ZKA_GetChunkListByJobResp_t) == 48);

struct ZKA_GetMySQLLogArchFileListByTimeReq_t {
    int32_t jobId = 0;
    // The number of ids that subclientIds must point to; with 0 the pointer is not read.
    uint32_t subclientCount = 0;
    int32_t* subclientIds = nullptr;
    int32_t beforeTime = 0;
    // Bit 1 is the mask 0x2, so a value of 1 does not ask for aged data while 2 and 3 do.
    uint64_t flags = 0;  // bit 1: include aged data
};

struct MySQLLogArchFileListByTimeItem_t {
    int32_t archFileId = 0;
    char* name = nullptr;
    int32_t quadrelId = 0;
    int32_t jobId = 0;
    int32_t appId = 0;
    int32_t createTime = 0;
    int32_t archGroupId = 0;
    int32_t fileType = 0;
    int32_t backupLevel = 0;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
};
static_assert(sizeof(MySQLLogArchFileListByTimeItem_t) == 56);

struct ZKA_GetMySQLLogArchFileListByTimeResp_t {
    uint32_t count = 0;
    MySQLLogArchFileListByTimeItem_t* entries = nullptr;
    // Carries the query's own result unchanged, in 64 bits where the other two list replies use
    // 32.
    int64_t status = 0;
    int64_t unused1 = 0;
    int64_t unused2 = 0;
    const char* text = nullptr;  // always empty
};
static_assert(sizeof(ZKA_GetMySQLLogArchFileListByTimeResp_t) == 48);
