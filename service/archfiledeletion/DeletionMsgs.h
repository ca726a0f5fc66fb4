#pragma once
// Requests and replies of the archive file deletion and invalidation. Replies
// are zeroed when constructed; their texts are the handler's own and live
// until the reply is sent.
#include <cstddef>
#include <cstdint>

#include "frame/records/SharedMsgs.h"

struct DeleteAfileRetHX_t {};

struct ZKA_DeleteAfileResp_t {
    int64_t status = 0;
};

struct ZKA_DeleteArchiveFilesReq_t {
    uint32_t count = 0;
    ArchFileKeyMsg_t* afiles = nullptr;
};

struct ZKA_DeleteArchiveFilesForOracleReq_t {
    uint32_t count = 0;
    ArchFileKeyMsg_t* afiles = nullptr;
    uint64_t instanceId = 0;
    uint64_t clientId = 0;
    uint64_t entityType4Id = 0;
    char* token = nullptr;  // the enciphered login token; null or empty: none
};

struct ZKA_DeleteAfileByCrossCheckReq_t {
    uint64_t archFileId = 0;
    uint64_t quadrelId = 0;
};

struct ZKA_InvalidateArchFilesByJobReq_t {
    uint64_t jobId = 0;
    uint64_t quadrelId = 0;
    uint32_t count = 0;
    uint64_t* afiles = nullptr;  // archive file ids
};

// The reply of the three list and cross-check deletions.
struct ZKA_DeleteArchiveFilesResp_t {
    int64_t status = 0;
    uint64_t unused2 = 0;
    uint64_t unused3 = 0;
    const char* resultText = "";
};
using ZKA_DeleteArchiveFilesForOracleResp_t = ZKA_DeleteArchiveFilesResp_t;
using ZKA_DeleteAfileByCrossCheckResp_t = ZKA_DeleteArchiveFilesResp_t;

struct ZKA_InvalidateArchFilesByJobResp_t {
    int64_t status = 0;
    uint64_t unused2 = 0;
    uint64_t unused3 = 0;
    uint64_t unused4 = 0;
};

static_assert(sizeof(ZKA_DeleteAfileResp_t) == 8);
static_assert(sizeof(ZKA_DeleteArchiveFilesReq_t) == 16 && offsetof(ZKA_DeleteArchiveFilesReq_t, afiles) == 8);
static_assert(sizeof(ZKA_DeleteArchiveFilesForOracleReq_t) == 48 &&
              offsetof(ZKA_DeleteArchiveFilesForOracleReq_t, token) == 40);
static_assert(sizeof(ZKA_DeleteAfileByCrossCheckReq_t) == 16);
static_assert(sizeof(ZKA_InvalidateArchFilesByJobReq_t) == 32 && offsetof(ZKA_InvalidateArchFilesByJobReq_t, afiles) == 24);
static_assert(sizeof(ZKA_DeleteArchiveFilesResp_t) == 32);
static_assert(sizeof(ZKA_InvalidateArchFilesByJobResp_t) == 32);
