#pragma once
// Records of the small questions about archive files and their copies: the
// sizes of one copy, the owner of an archive file, the archive files of a job
// with their sizes, the transferred dedup sizes of a copy, and the mark that
// makes a copy valid. The medium of a copy and the archive file ids of a
// subclient by dedup store are in service/afilequeries/.
#include <cstddef>
#include <cstdint>

#include "frame/records/SharedMsgs.h"

class DBtran;

struct ZKA_GetAfileCopySizeReq_t {
    uint64_t quadrelId = 0;
    uint64_t unread = 0;  // handed on in the argument record, not read by the query
    uint64_t archFileId = 0;
    uint64_t copyId = 0;
};

struct ZKA_GetAfileCopySizeResp_t {
    int64_t physicalSize = 0;
    int64_t logicalSize = 0;
    uint64_t status = 0;
};
static_assert(sizeof(ZKA_GetAfileCopySizeResp_t) == 24);

struct ZKA_AfileToClientIdReq_t {
    uint64_t quadrelId = 0;
    uint64_t archFileId = 0;
};

struct ZKA_AfileToClientIdResp_t {
    const char* clientName = nullptr;
    uint64_t clientId = 0;
    uint64_t subclientId = 0;
    uint64_t status = 0;
};
static_assert(sizeof(ZKA_AfileToClientIdResp_t) == 32);

struct ZKA_LoadArchFileSizesReq_t {
    uint32_t jobId = 0;
    uint32_t archFileId = 0;
    uint32_t quadrelId = 0;
};

struct ZKA_LoadArchFileSizesResp_t {
    uint32_t count = 0;
    ArchFileInfoMsg_t* entries = nullptr;
    uint32_t jobId = 0;  // of the archive file named in the request
    uint32_t quadrelId = 0;
    uint32_t status = 0;
    uint32_t unused1 = 0;
    uint32_t unused2 = 0;
};
static_assert(sizeof(ZKA_LoadArchFileSizesResp_t) == 40);
static_assert(sizeof(ArchFileInfoMsg_t) == 32);

struct ZKA_SetTransDedupDataSizeReq_t {
    uint32_t jobId = 0;
    uint32_t archFileId = 0;
    uint32_t quadrelId = 0;
    uint32_t copyId = 0;
    uint64_t unread = 0;
    int64_t transDataSize = 0;
    int64_t savedDataSize = 0;
};

struct ZKA_SetTransDedupDataSizeResp_t {
    uint32_t status = 0;
    uint32_t unused1 = 0;
    uint32_t unused2 = 0;
};
static_assert(sizeof(ZKA_SetTransDedupDataSizeResp_t) == 12);

struct MarkAfileCopyValidArgs_t {
    uint64_t archFileId = 0;
    uint64_t unread = 0;
    uint64_t quadrelId = 0;
    uint64_t copyId = 0;
    DBtran* tran = nullptr;  // the caller's transaction, or none
};

struct MarkAfileCopyValidRet_t {};

struct ZKA_MarkAfileCopyValidResp_t {
    uint64_t status = 0;
};
static_assert(sizeof(ZKA_MarkAfileCopyValidResp_t) == 8);
