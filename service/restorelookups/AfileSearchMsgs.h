/*
 * Lays out the requests and replies of the searches as plain structs, built mostly of 64-bit
 * fields, next to string and vector forms for use inside the process. A list reply pairs a 32-bit
 * count with a raw pointer to its entries and has no destructor, so the code that fills it must
 * keep the array until the reply is sent and then free it. The assertions at the end stop the
 * build when one of three layouts changes size.
 */
#pragma once
// Records of the archive file searches by time, cycle and name that media
// agents and restore components send, and of their in-process forms.
#include <cstdint>
#include <string>
#include <vector>

#include "frame/records/SharedMsgs.h"

// Request of 0x0D0000BE; 0x0D000078 has the same fields.
struct ZKA_GetAfileIdByTimeDSReq_t {
    uint64_t appId = 0;
    uint64_t unread = 0;
    uint64_t filetype = 0;
    int64_t beforetime = 0;
    int64_t copy = 0;  // copy precedence
    // getArchFileByTime reads 0x1 as the selection flag, 0x20 to include replaced index files,
    // 0x80 to search the type unchanged and 0x100 to let block-level rows answer an index request,
    // besides the aged-data bits.
    uint64_t flags = 0;
};

// Reply of 0x0D0000BF and 0x0D000079.
struct ZKA_GetAfileIdByTimeDSResp_t {
    ArchiveFileIdMsg_t afile;
    uint64_t archCopyId = 0;
    uint64_t cTime = 0;
    int64_t logicalSize = 0;
    int64_t physicalSize = 0;
    // The other fields describe a file only on success; the searches by time leave them 0
    // otherwise.
    int64_t status = 0;
};
using ZKA_GetAfileIdByTimeCycleResp_t = ZKA_GetAfileIdByTimeDSResp_t;

struct ZKA_GetLastAfileForEachCycleReq_t {
    uint64_t appId = 0;
    uint64_t filetype = 0;
    int64_t timeFrom = 0;
    int64_t timeTo = 0;
    uint64_t copyPrecedence = 0;
    uint64_t flags = 0;
};

// Has no default values, so an entry is indeterminate until it is zeroed or each field is set.
struct LastAfileOfCycleMsg_t {
    uint64_t quadrelId;
    uint64_t archGroupId;
    uint64_t archFileId;
    uint64_t dataType;
    uint64_t cTime;
    uint64_t backupLevel;
    uint64_t jobId;
    uint64_t archCopyId;
    uint64_t physicalSize;
    uint64_t logicalSize;
};

struct ZKA_GetLastAfileForEachCycleResp_t {
    uint32_t count = 0;
    LastAfileOfCycleMsg_t* entries = nullptr;
    int64_t status = 0;
};

struct ZKA_GetAfileListReq_t {
    uint64_t appId = 0;
    uint64_t filetype = 0;
    uint64_t beforeDate = 0;
    uint64_t afterDate = 0;
    uint64_t copyPrecedence = 0;
    uint64_t flags = 0;
};

// The leading backupSetId moves each later field 8 bytes on from its place in
// ZKA_GetAfileListReq_t, so the two requests cannot be read as one another.
struct ZKA_GetAfileList110Req_t {
    uint64_t backupSetId = 0;
    uint64_t appId = 0;
    uint64_t filetype = 0;
    uint64_t beforeDate = 0;
    uint64_t afterDate = 0;
    uint64_t copyPrecedence = 0;
    uint64_t flags = 0;
};

struct ZKA_GetAfileListResp_t {
    uint32_t count = 0;
    ArchiveFileIdMsg_t* entries = nullptr;
    int64_t status = 0;
};

struct ZKA_GetOldestAfileReq_t {
    uint64_t appId = 0;
};

struct ZKA_GetOldestAfileResp_t {
    int64_t cTime = 0;
    int64_t status = 0;
};

// Not read.
struct ZKA_GetOldestAfileAppIdListReq_t {};

struct OldestAfileAppIdMsg_t {
    uint64_t appId;
    int64_t cTime;
    uint64_t number;  // always 0
    char* text;       // always empty
};

struct ZKA_GetOldestAfileAppIdListResp_t {
    uint32_t count = 0;
    OldestAfileAppIdMsg_t* entries = nullptr;
    uint64_t number = 0;       // always 0
    // Points to a literal by default and must not be freed.
    const char* text = "";     // always empty
    // Starts at -1, where the other replies start at 0, so success has to be set explicitly.
    int64_t status = -1;
};

struct ZKA_ListAfileInfoResp_t {
    uint32_t count = 0;
    AfileInfoListMsg_t* entries = nullptr;
    int64_t status = 0;
};

// One archive file of a name for in-process callers.
struct AfileInfoListEl_t {
    uint64_t archFileId = 0;
    uint64_t archGroupId = 0;
    uint64_t quadrelId = 0;
    std::string name;
    std::string objName1;
    uint64_t appId = 0;
    uint64_t fileType = 0;
    uint64_t cTime = 0;
    uint64_t flags = 0;
    uint64_t jobId = 0;
    uint64_t backupLevel = 0;
    uint64_t isValid = 0;
};

struct ListAfileInfoRetHX_t {
    std::vector<AfileInfoListEl_t> afiles;
};

struct ZKA_DataToIndexTimeStampReq_t {
    uint64_t jobId = 0;  // names the job in the log lines
    uint64_t quadrelId = 0;
    uint64_t appId = 0;
    int64_t dataTimeStamp = 0;
};

struct ZKA_DataToIndexTimeStampResp_t {
    int64_t indexTimeStamp = 0;
    int64_t status = 0;
};

struct ZKA_WasEraseMigratedDataDoneReq_t {
    uint64_t jobId = 0;  // names the job in the log lines
    uint64_t quadrelId = 0;
    uint64_t appId = 0;
};

struct ZKA_WasEraseMigratedDataDoneResp_t {
    int64_t wasDone = 0;
    int64_t status = 0;
};

// Five 8-byte fields follow afile, which leaves 24 bytes for ArchiveFileIdMsg_t.
static_assert(sizeof(ZKA_GetAfileIdByTimeDSResp_t) == 8 * 8);
static_assert(sizeof(LastAfileOfCycleMsg_t) == 10 * 8);
// The 4-byte count is padded to 8, then come two pointers and two 64-bit fields: 40 bytes, which
// holds only with 8-byte pointers.
static_assert(sizeof(ZKA_GetOldestAfileAppIdListResp_t) == 5 * 8);
