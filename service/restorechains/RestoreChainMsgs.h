#pragma once
// Records of the restore-chain, Exchange and system-state listings that
// application agents ask before a restore. Every request field is a 64-bit
// word; the numbers in reply entries are 64-bit words holding the
// sign-extended 32-bit catalogue values.
#include <cstddef>
#include <cstdint>

#include "frame/records/SharedMsgs.h"

// Request of 0x0D0000D3: the restore chain of a subclient.
struct ZKA_List60Req_t {
    uint64_t appNumber = 0;
    uint64_t backupSetId = 0;
    uint64_t instanceId = 0;
    uint64_t clientId = 0;
    uint64_t unread4 = 0;
    const char* archFileName = nullptr;  // empty when not used
    int64_t beforeDate = 0;              // 0: now
    uint64_t unread7 = 0;
    int64_t copy = 0;  // copy precedence
    uint64_t flags = 0;
};

// Request of 0x0D0000D0: an Exchange database's newest full and the logs after it.
struct ZKA_ListFullAndLogsForE2K60Req_t {
    uint64_t appId = 0;
    uint64_t unread1 = 0;
    const char* archFileName = nullptr;  // backslash-separated path of the database
    int64_t beforeDate = 0;
    int64_t copyPrecedence = 0;
    uint64_t flags = 0;
};

// Request of 0x0D0000D1: Exchange archive files between two times.
struct ZKA_ListByTimeForE2K60Req_t {
    uint64_t appId = 0;
    const char* archFileName = nullptr;
    int64_t afterDate = 0;
    int64_t beforeDate = 0;  // written back as 0x7FFFFFFF when either date is 0
    int64_t copyPrecedence = 0;
    uint64_t flags = 0;
};

// Request of 0x0D0000D2: the archive files of the newest system-state job.
struct ZKA_ListSystemStateAfiles60Req_t {
    uint64_t backupsetId = 0;
    int64_t beforeDate = 0;      // written back as 0x7FFFFFFF when 0
    int64_t copyPrecedence = 0;  // -1 the default copy, 0 any non-transitive copy; below -1 written back as 0
    uint64_t appId = 0;          // 0: every subclient of the backup set
    uint64_t flags = 0;
};

// Request of 0x0D0000A7: the size of the Exchange archive files a restore reads.
struct ZKA_GetBackupSizeReq_t {
    const char* archFileName = nullptr;
    uint64_t appId = 0;
    uint64_t appType = 0;  // served only for 9, 15 and 53
    uint64_t unread3 = 0;
    uint64_t unread4 = 0;
    int64_t copyPrecedence = 0;
    int64_t afterDate = 0;
    int64_t beforeDate = 0;  // written back as 0x7FFFFFFF when either date is 0
};

struct AfileList37Msg_t {
    uint64_t quadrelId;
    uint64_t archGroupId;
    uint64_t archFileId;
    uint64_t unused;  // always 0
    uint64_t createTime;
    uint64_t copyId;
};

struct AfileListForE2KMsg_t {
    uint64_t quadrelId;
    uint64_t archGroupId;
    uint64_t archFileId;
    uint64_t unused;  // always 0
    uint64_t createTime;
    uint64_t backupLevel;
    uint64_t copyId;
};

// Reply of 0x0D0000D3 and 0x0D0000D0 (0x0D00006C).
struct ZKA_List37Resp_t {
    uint32_t count = 0;
    AfileList37Msg_t* entries = nullptr;
    uint64_t status = 0;
};

// Reply of 0x0D0000D1 (0x0D000086).
struct ZKA_ListForE2KResp_t {
    uint32_t count = 0;
    AfileListForE2KMsg_t* entries = nullptr;
    uint64_t status = 0;
};

// Reply of 0x0D0000D2 (0x0D00008C).
struct ZKA_ListSystemStateAfilesResp_t {
    uint32_t count = 0;
    SystemStateAfileListMsg_t* entries = nullptr;
    uint64_t status = 0;
};

// Reply of 0x0D0000A7 (0x0D0000A8).
struct ZKA_GetBackupSizeResp_t {
    int64_t backupSize = 0;
    uint64_t status = 0;
};

static_assert(sizeof(ZKA_List60Req_t) == 10 * 8);
static_assert(offsetof(ZKA_List60Req_t, archFileName) == 5 * 8 && offsetof(ZKA_List60Req_t, flags) == 9 * 8);
static_assert(sizeof(ZKA_ListFullAndLogsForE2K60Req_t) == 6 * 8);
static_assert(offsetof(ZKA_ListFullAndLogsForE2K60Req_t, archFileName) == 2 * 8);
static_assert(sizeof(ZKA_ListByTimeForE2K60Req_t) == 6 * 8);
static_assert(sizeof(ZKA_ListSystemStateAfiles60Req_t) == 5 * 8);
static_assert(offsetof(ZKA_ListSystemStateAfiles60Req_t, appId) == 3 * 8);
static_assert(sizeof(ZKA_GetBackupSizeReq_t) == 8 * 8);
static_assert(offsetof(ZKA_GetBackupSizeReq_t, appType) == 2 * 8 && offsetof(ZKA_GetBackupSizeReq_t, afterDate) == 6 * 8);
static_assert(sizeof(AfileList37Msg_t) == 48);
static_assert(sizeof(AfileListForE2KMsg_t) == 56 && offsetof(AfileListForE2KMsg_t, backupLevel) == 5 * 8);
static_assert(sizeof(ZKA_List37Resp_t) == 24 && offsetof(ZKA_List37Resp_t, entries) == 8);
static_assert(sizeof(ZKA_ListForE2KResp_t) == 24 && offsetof(ZKA_ListForE2KResp_t, status) == 16);
static_assert(sizeof(ZKA_ListSystemStateAfilesResp_t) == 24);
static_assert(sizeof(ZKA_GetBackupSizeResp_t) == 16);
