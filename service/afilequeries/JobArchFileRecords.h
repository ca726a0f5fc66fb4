#pragma once
// Argument and result records of the questions about one job's archive files
// and about one archive file, for in-process callers.
#include <cstdint>
#include <string>
#include <vector>

#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/archFile.h"
#include "frame/records/InProcessArgs.h"

class DBtran;

// One archive file of a job, from its catalogue row.
struct ArchFilePruneListEl_t {
    int64_t archFileId = 0;
    int64_t archGroupId = 0;
    int64_t quadrelId = 0;
    std::string name;
    int64_t cTime = 0;
    int64_t fileType = 0;
    int64_t backupLevel = 0;
    int64_t flags = 0;
    int64_t unused = 0;  // not filled by the job's list
    int64_t appId = 0;
    int64_t jobId = 0;
    int64_t isValid = 0;
    int64_t last = 0;  // not filled by the job's list
};

struct GetAfileListByJobArgsHX_t {
    uint64_t quadrelId = 0;
    uint64_t jobId = 0;
    DBtran* tran = nullptr;
};

struct GetAfileListByJobRetHX_t {
    std::vector<ArchFilePruneListEl_t> list;  // appended to, never cleared
};

struct JobAfileCountArgs {
    uint64_t jobId = 0;
    uint64_t quadrelId = 0;
    DBtran* tran = nullptr;
};
struct GetNumValidAfilesByJobArgs_t : JobAfileCountArgs {};
struct GetNumAfilesByJobArgs_t : JobAfileCountArgs {};

struct GetNumValidAfilesByJobRet_t {
    int64_t count = 0;
};
struct GetNumAfilesByJobRet_t {
    int64_t count = 0;
};

// One (policy, copy, file type) that holds a job's data.
struct JobCopyFileType_t {
    int64_t policyId = 0;
    int64_t copyId = 0;
    int64_t isInlineCopy = 0;
    int64_t fileType = 0;
    int64_t isValid = 0;
    int64_t physicalSize = 0;
};

struct GetCopyFileTypeByJobArgs_t {
    uint64_t jobId = 0;
    uint64_t quadrelId = 0;
};

// Room for the (policy, copy, file type) triples of one job; a job with more
// fails the query rather than losing some.
constexpr int kMaxJobCopyFileTypes = 128;

struct GetCopyFileTypeByJobRet_t {
    int32_t count = 0;
    JobCopyFileType_t entries[kMaxJobCopyFileTypes];
};

// One archive-file copy of a job with its sizes.
struct ArchFileCopyByJobEl_t {
    int64_t archFileId = 0;
    int64_t quadrelId = 0;
    int64_t copyId = 0;
    int64_t archGroupId = 0;
    int64_t drivePoolId = 0;
    int64_t mediaType = 0;
    int64_t dataType = 0;
    int64_t createTime = 0;
    int64_t modifiedTime = 0;
    int64_t physicalSize = 0;
    int64_t logicalSize = 0;
    int64_t dedupSize = 0;  // physical size net of deduplicated secondary objects
};

struct GetArchFileCopyByJobArgs_t {
    uint64_t quadrelId = 0;
    uint64_t jobId = 0;
};

struct GetArchFileCopyByJobRet_t {
    std::vector<ArchFileCopyByJobEl_t> list;  // appended to, never cleared
};

struct GetAfileCopySizeRet_t {
    int64_t physicalSize = 0;
    int64_t logicalSize = 0;
};

struct GetArchFileInfoArgs_t {
    uint64_t archFileId = 0;
    uint64_t unread = 0;  // carried by callers, not read
    uint64_t quadrelId = 0;
    DBtran* tran = nullptr;
};

struct GetArchFileInfoRet_t {
    ArchFile_t afile;
    APP_Application_t app;
};

struct GetArchFileByNameHXArgs_t {
    std::string name;
    uint64_t appId = 0;
    uint64_t instanceId = 0;
    uint64_t clientId = 0;
    int64_t copyPrecedence = -1;                           // -1: not given, read as 0
    int32_t includeAgedData = kIncludeAgedDataFromOption;  // -1: the deployment's option
};

struct GetArchFileByNameHXRet_t {
    int32_t quadrelId = 0;
    int32_t archGroupId = 0;
    int32_t archFileId = 0;
    int64_t appId = 0;
    int64_t appType = 0;
    int64_t createTime = 0;
    int64_t copyId = 0;
    int64_t streamNum = 0;
    int64_t mediaGroupId = 0;
};
