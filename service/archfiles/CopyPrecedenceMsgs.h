#pragma once
// Records of the copy precedence look-ups.
#include <cstdint>

#include "frame/records/SharedMsgs.h"

struct GetCopyIdByAfileCopyPrecArgs_t {
    uint64_t archFileId = 0;
    uint64_t archGroupId = 0;  // not read by the look-up
    uint64_t quadrelId = 0;
    uint64_t copyPrecedence = 0;
};

// The procedure's 32-bit columns, sign-extended.
struct GetCopyIdByAfileCopyPrecRet_t {
    int64_t copyId = 0;
    int64_t afcFlags = 0;
    int64_t afcIsValid = 0;
    int64_t fileType = 0;
    int64_t appId = 0;
    int64_t appType = 0;
    int64_t clientId = 0;
};

struct ZKA_GetCopyIdByAfileCopyPrec50Req_t {
    uint64_t archFileId = 0;
    uint64_t unread = 0;
    uint64_t quadrelId = 0;
    uint64_t copyPrecedence = 0;
};

// The version-50 reply: the procedure's error code where the in-process
// result has the copy's validity.
struct ZKA_GetCopyIdByAfileCopyPrec50Resp_t {
    int64_t copyId = 0;
    int64_t afcFlags = 0;
    int64_t errorCode = 0;
    int64_t fileType = 0;
    int64_t appId = 0;
    int64_t appType = 0;
    int64_t clientId = 0;
    int64_t status = 0;  // 0 found, 1 not found, 2 database failure
};

// An archive file found by name for a client and instance, and the copy to
// read it from; the name procedure's 32-bit columns, sign-extended.
struct GetAfileIdByNameDBCopyPrecRet_t {
    ArchiveFileIdMsg_t afile;
    int64_t appId = 0;
    int64_t streamNum = 0;
    int64_t appType = 0;
    int64_t archCopyId = 0;
};

struct ZKA_GetAfileIdByNameDBCopyPrecResp_t {
    GetAfileIdByNameDBCopyPrecRet_t found;
    uint64_t unused = 0;
    int64_t status = 0;
};

static_assert(sizeof(ZKA_GetCopyIdByAfileCopyPrec50Req_t) == 32);
static_assert(sizeof(ZKA_GetCopyIdByAfileCopyPrec50Resp_t) == 64);
static_assert(sizeof(ZKA_GetAfileIdByNameDBCopyPrecResp_t) == 72);
