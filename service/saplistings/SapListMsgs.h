#pragma once
// Records of the SAP archive-file lists: the archive files a SAP agent knows
// by name and job, with the medium of each one's first chunk. Every record is
// zeroed when constructed; every number is a 64-bit word (entries: the 32-bit
// catalogue value widened with its sign).
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/records/AgedDataFlags.h"

// Bits of the requests' flags.
constexpr uint64_t kSapFirstRowOnly = 0x1;         // at most one archive file per query entry (61, 110, 110V2)
constexpr uint64_t kSapNoMedia = 0x1000;           // no media look-up (61, 110, 110V2)

// One archive file asked for by versions 60 and 61.
struct AfileQueryForSAP61Msg_t {
    const char* afileName = nullptr;  // null reads as ""
    uint64_t quadrelId = 0;
    uint64_t appId = 0;
    uint64_t jobId = 0;
};

// Request 0x0D0000DC.
struct ZKA_GetAfileListForSAP61Req_t {
    uint32_t count = 0;
    AfileQueryForSAP61Msg_t* entries = nullptr;
    uint64_t copyPrecedence = 0;
    uint64_t flags = 0;  // kSap* bits
};

// The version-60 request of in-process callers (bits 0x8 and 0x10 only).
struct ZKA_GetAfileListForSAP60Req_t : ZKA_GetAfileListForSAP61Req_t {};

// One archive file asked for by versions 110 and 110V2.
struct AfileQueryForSAP110Msg_t {
    const char* afileName = nullptr;
    uint64_t quadrelId = 0;
    uint64_t appId = 0;
    uint64_t jobId = 0;
    uint64_t clientId = 0;
    uint64_t afileId = 0;
    uint64_t instance = 0;
    uint64_t unread[2] = {};
};

// Request 0x0D0001FD.
struct ZKA_GetAfileListForSAP110V2Req_t {
    uint32_t count = 0;
    AfileQueryForSAP110Msg_t* entries = nullptr;
    uint64_t copyPrecedence = 0;
    uint64_t flags = 0;
    uint64_t fromTime = 0;  // bounds of the creation time, passed as 64-bit numbers
    uint64_t toTime = 0;
};

// Request 0x0D0001C1: version 110V2's request, answered in version 61's reply.
struct ZKA_GetAfileListForSAP110Req_t : ZKA_GetAfileListForSAP110V2Req_t {};

// The argument form's one query.
struct GetAfileListForSAPArgsHX_t {
    uint64_t appId = 0;
    uint64_t quadrelId = 0;
    uint64_t jobId = 0;
    std::string afileName;
    uint64_t copyPrecedence = 0;
    uint64_t flags = 0;  // bits 0x8 and 0x10 only
};

// Entry of the argument form.
struct AfileListForSAPMsg_t {
    int64_t quadrelId = 0;
    int64_t archGroupId = 0;
    int64_t archFileId = 0;
    uint64_t afileFlags = 0;  // 0x2 archive file flag 0x1; 0x1, 0x4, 0x10 the copy flags of those values
    int64_t streamNum = 0;
    int64_t backupJobId = 0;
};

// Entry of version 60, and the common part of the later entries.
struct AfileListForSAP60Msg_t {
    int64_t quadrelId = 0;
    int64_t archGroupId = 0;
    int64_t archFileId = 0;
    uint64_t afileFlags = 0;
    int64_t streamNum = 0;
    int64_t archCopyId = 0;
    int64_t mediaId = 0;  // mediaId to chunkId: the archive file's chunk 1 on the copy
    int64_t mediaTypeId = 0;
    int64_t volumeId = 0;
    int64_t fileMarkerNo = 0;
    int64_t chunkNumber = 0;
    int64_t chunkId = 0;
    int64_t backupJobId = 0;
};

// Entry of versions 61 and 110.
struct AfileListForSAP61Msg_t {
    AfileListForSAP60Msg_t afile;
    char* barcode = nullptr;  // the media label (disk media: the volume name), owned by the handler
};

// Entry of version 110V2.
struct AfileListForSAP110V2Msg_t {
    AfileListForSAP60Msg_t afile;
    char* barcode = nullptr;
    int64_t chunkQuadrelId = 0;
    int64_t cTime = 0;
};

// Replies: 0x0D00007B (argument form), 0x0D0000CD (60), 0x0D0000DD (61 and
// 110), 0x0D0001FE (110V2). Status 0 listed (also nothing asked), 1 nothing
// found, 2 database error or a missing chunk 1, 0x1000000A out of memory.
struct ZKA_GetAfileListForSAPResp_t {
    uint32_t count = 0;
    AfileListForSAPMsg_t* entries = nullptr;
    uint64_t status = 0;
};
struct ZKA_GetAfileListForSAP60Resp_t {
    uint32_t count = 0;
    AfileListForSAP60Msg_t* entries = nullptr;
    uint64_t status = 0;
};
struct ZKA_GetAfileListForSAP61Resp_t {
    uint32_t count = 0;
    AfileListForSAP61Msg_t* entries = nullptr;
    uint64_t status = 0;
};
struct ZKA_GetAfileListForSAP110V2Resp_t {
    uint32_t count = 0;
    AfileListForSAP110V2Msg_t* entries = nullptr;
    uint64_t status = 0;
};

static_assert(sizeof(AfileQueryForSAP61Msg_t) == 32);
static_assert(sizeof(ZKA_GetAfileListForSAP61Req_t) == 32 && sizeof(ZKA_GetAfileListForSAP60Req_t) == 32);
static_assert(sizeof(AfileQueryForSAP110Msg_t) == 72 && offsetof(AfileQueryForSAP110Msg_t, instance) == 48);
static_assert(sizeof(ZKA_GetAfileListForSAP110V2Req_t) == 48 && sizeof(ZKA_GetAfileListForSAP110Req_t) == 48);
static_assert(offsetof(ZKA_GetAfileListForSAP110V2Req_t, fromTime) == 32);
static_assert(sizeof(AfileListForSAPMsg_t) == 48 && offsetof(AfileListForSAPMsg_t, backupJobId) == 40);
static_assert(sizeof(AfileListForSAP60Msg_t) == 104 && offsetof(AfileListForSAP60Msg_t, mediaId) == 48 &&
              offsetof(AfileListForSAP60Msg_t, chunkId) == 88 && offsetof(AfileListForSAP60Msg_t, backupJobId) == 96);
static_assert(sizeof(AfileListForSAP61Msg_t) == 112 && offsetof(AfileListForSAP61Msg_t, barcode) == 104);
static_assert(sizeof(AfileListForSAP110V2Msg_t) == 128 && offsetof(AfileListForSAP110V2Msg_t, chunkQuadrelId) == 112 &&
              offsetof(AfileListForSAP110V2Msg_t, cTime) == 120);
static_assert(sizeof(ZKA_GetAfileListForSAPResp_t) == 24 && offsetof(ZKA_GetAfileListForSAPResp_t, status) == 16);
static_assert(sizeof(ZKA_GetAfileListForSAP60Resp_t) == 24 && sizeof(ZKA_GetAfileListForSAP61Resp_t) == 24);
static_assert(sizeof(ZKA_GetAfileListForSAP110V2Resp_t) == 24 &&
              offsetof(ZKA_GetAfileListForSAP110V2Resp_t, status) == 16);
