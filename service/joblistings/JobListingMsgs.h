#pragma once
// Records of the archive-file lists of jobs and instances: of one job, of a
// snapshot job with the media agent that reads its index, of a job list with
// version marks, across instances, and by name with the named file's volumes.
// Every reply starts zeroed; its texts are empty rather than null.
#include <cstddef>
#include <cstdint>

#include "frame/records/SharedMsgs.h"

// One archive file of a job. Numbers are the catalogue's 32-bit values,
// sign-extended.
struct JobAfileListMsg_t {
    uint64_t quadrelId = 0;
    uint64_t archFileId = 0;
    uint64_t archGroupId = 0;
    const char* name = nullptr;
    uint64_t jobId = 0;
    uint64_t appId = 0;
    uint64_t fileType = 0;
    uint64_t createTime = 0;
    uint64_t backupLevel = 0;
    uint64_t flags = 0;
    int32_t versionMark = 0;  // written after the server passed release 12 (1) or before (0)
    uint64_t chunkCloseTime = 0;
    uint64_t unused[3] = {};
};

struct ZKA_GetArchFileListForJobReq_t {
    uint64_t quadrelId = 0;
    uint64_t jobId = 0;
    uint32_t fileTypeCount = 0;
    const uint32_t* fileTypes = nullptr;
    uint64_t options = 0;  // handed to the procedure
};

// Also the reply of the job list.
struct ZKA_GetArchFileListForJobResp_t {
    uint32_t status = 0;
    uint32_t zero = 0;
    uint32_t count = 0;
    JobAfileListMsg_t* entries = nullptr;
};
using ZKA_GetArchFileListForJobListResp_t = ZKA_GetArchFileListForJobResp_t;

struct ZKA_GetArchFileInfoForSnapJob_Req_t {
    int32_t callerJobId = 0;  // only tags the log lines
    int32_t destClientId = 0;
    int32_t quadrelId = 0;
    int32_t jobId = 0;  // the snapshot backup job
    int32_t copyPrecedence = 0;
    int32_t flags = 0;  // bit 0: strict media-agent choice, named by its mangled host name
};

// The three status values come from the procedure's status row; the status
// words are event ids.
struct ZKA_GetArchFileInfoForSnapJob_Resp_t {
    int32_t firstValue = 0;
    int32_t secondValue = 0;
    int32_t thirdValue = 0;
    const char* mediaAgentHostName = nullptr;
    uint32_t count = 0;
    JobAfileListMsg_t* entries = nullptr;
    uint32_t status = 0;
    uint32_t zero = 0;
};

struct ZKA_GetArchFileListForJobListReq_t {
    uint64_t quadrelId = 0;
    uint32_t jobCount = 0;
    const int64_t* jobIds = nullptr;
    uint32_t fileTypeCount = 0;
    const uint32_t* fileTypes = nullptr;
    uint64_t options = 0;  // bit 0: leave out archive files without data on any copy
};

struct ZKA_GetAfileListForInstanceReq_t {
    uint64_t archFileId = 0;
    uint64_t quadrelId = 0;
    uint64_t flags = 0;  // handed to the procedure
};

struct ZKA_GetAfileListForInstanceResp_t {
    uint32_t count = 0;
    AfileInfoListMsg_t* entries = nullptr;
    int64_t status = 0;
};


struct ZKA_GetAfileListforJobByAFNameResp_t {
    uint32_t count = 0;
    AfileInfoListMsg_t* entries = nullptr;
    uint64_t zero = 0;
    uint64_t appId = 0;  // this and the next five describe the named archive file
    uint64_t appType = 0;
    uint64_t creationTime = 0;
    uint64_t archCopyId = 0;
    uint64_t streamNum = 0;
    uint64_t mediaGroupId = 0;
    uint32_t volumeCount = 0;
    VolumeInfoMsg_t* volumes = nullptr;
    int64_t status = 0;
    uint64_t zeros[2] = {};
};

static_assert(sizeof(JobAfileListMsg_t) == 120);
static_assert(offsetof(JobAfileListMsg_t, versionMark) == 80 && offsetof(JobAfileListMsg_t, chunkCloseTime) == 88);
static_assert(sizeof(VolumeInfoMsg_t) == 32);
static_assert(sizeof(ZKA_GetArchFileListForJobReq_t) == 40);
static_assert(sizeof(ZKA_GetArchFileListForJobResp_t) == 24);
static_assert(offsetof(ZKA_GetArchFileListForJobResp_t, entries) == 16);
static_assert(sizeof(ZKA_GetArchFileInfoForSnapJob_Req_t) == 24);
static_assert(sizeof(ZKA_GetArchFileInfoForSnapJob_Resp_t) == 48);
static_assert(offsetof(ZKA_GetArchFileInfoForSnapJob_Resp_t, mediaAgentHostName) == 16);
static_assert(offsetof(ZKA_GetArchFileInfoForSnapJob_Resp_t, status) == 40);
static_assert(sizeof(ZKA_GetArchFileListForJobListReq_t) == 48);
static_assert(sizeof(ZKA_GetAfileListForInstanceReq_t) == 24);
static_assert(sizeof(ZKA_GetAfileListForInstanceResp_t) == 24);
static_assert(sizeof(ZKA_GetAfileListforJobByAFNameResp_t) == 112);
static_assert(offsetof(ZKA_GetAfileListforJobByAFNameResp_t, volumeCount) == 72);
static_assert(offsetof(ZKA_GetAfileListforJobByAFNameResp_t, status) == 88);
