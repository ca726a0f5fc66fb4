#pragma once
// Requests and replies of archive file creation: the version-110 creation
// with its in-process form, the version-100 and first-version creations, and
// the oldest form, the archive file id allocation. Every field 0 and every
// pointer null when constructed.
#include <cstddef>
#include <cstdint>

#include "frame/records/SharedMsgs.h"

// The first sixteen fields, which every creation request begins with.
struct ArchiveFileCreationFields_t {
    ArchiveGroupIdMsg_t head;
    uint64_t flags = 0;
    uint64_t appId = 0;
    int32_t keyQuadrelId = 0;  // the deployment named to the media-management process
    int32_t padding = 0;
    uint64_t archCopyId = 0;
    int64_t jobId = 0;
    uint64_t copyFlags = 0;
    char* name = nullptr;
    uint64_t fileType = 0;
    uint64_t backupLevel = 0;
    uint64_t isValid = 0;
    uint64_t clientId = 0;
    uint64_t appTypeId = 0;
    uint64_t instanceId = 0;
};

struct ZKA_CreateArchiveFileReq_t {
    ArchiveFileCreationFields_t fields;
};

struct ZKA_CreateArchiveFileReq100_t {
    ArchiveFileCreationFields_t fields;
    uint64_t cTime = 0;  // seconds since 1970; 0 the current time
};

struct ZKA_CreateArchiveFileReq110_t {
    ArchiveFileCreationFields_t fields;
    uint64_t cTime = 0;
    uint64_t rcId = 0;        // the stream's allocated resource
    uint64_t extraValue = 0;  // handed to the creating procedure unchanged
    uint64_t unread[3] = {};
};

// The reply of the version-100 and first-version creations.
struct ZKA_CreateArchiveFileResp_t {
    ArchiveFileIdMsg_t head;
    uint64_t cTime = 0;
    int64_t status = 0;
};

struct ZKA_CreateArchiveFileResp110_t {
    ArchiveFileIdMsg_t head;
    uint64_t cTime = 0;
    int64_t status = 0;
    uint64_t currPhysicalSize = 0;
    uint64_t currLogicalSize = 0;
    uint64_t flags = 0;  // kVolumeExchanged
    uint64_t unused[2] = {};
};

constexpr uint64_t kVolumeExchanged = 0x1;

struct ZKA_AllocAfileIdReq_t {
    ArchiveGroupIdMsg_t head;
    uint64_t flags = 0;
    uint64_t appId = 0;
    uint64_t unread6 = 0;
    uint64_t archCopyId = 0;
    int64_t jobId = 0;
    uint64_t unread9 = 0;
    char* name = nullptr;
    uint64_t clientId = 0;
    uint64_t fileType = 0;
    uint64_t backupLevel = 0;
    uint64_t isValid = 0;
};

struct ZKA_AllocAfileIdResp_t {
    ArchiveFileIdMsg_t head;
    uint64_t cTime = 0;
    int64_t status = 0;
};

static_assert(sizeof(ZKA_CreateArchiveFileReq_t) == 16 * 8);
static_assert(sizeof(ZKA_CreateArchiveFileReq100_t) == 17 * 8);
static_assert(sizeof(ZKA_CreateArchiveFileReq110_t) == 22 * 8);
static_assert(offsetof(ArchiveFileCreationFields_t, keyQuadrelId) == 5 * 8);
static_assert(offsetof(ZKA_CreateArchiveFileReq110_t, rcId) == 17 * 8);
static_assert(sizeof(ZKA_CreateArchiveFileResp_t) == 40);
static_assert(sizeof(ZKA_CreateArchiveFileResp110_t) == 80);
static_assert(sizeof(ZKA_AllocAfileIdReq_t) == 14 * 8);
static_assert(offsetof(ZKA_AllocAfileIdReq_t, fileType) == 11 * 8);
static_assert(sizeof(ZKA_AllocAfileIdResp_t) == 40);
