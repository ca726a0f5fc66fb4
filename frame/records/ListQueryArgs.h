#pragma once
// The argument and result records of the archive-file list queries that other
// server components call in-process. Every caller sets the members it uses;
// the others keep these defaults. Records own only their containers and strings.
#include <cstdint>
#include <list>
#include <string>

#include "frame/records/InProcessArgs.h"

struct GetChunkListByJobArgs_t {
    std::list<ArchiveJobId_t> jobs;
    int32_t copyPrecedence = 0;
    int32_t includeAgedData = kIncludeAgedDataFromOption;
    int32_t dataType = 0;
    int32_t excludeSystemState = 0;
    int32_t excludeInvalidAF = 0;
};

struct GetArchFileListByTimeArgsHX_t {
    int32_t appId = 0;
    int32_t backupSetId = 0;
    int32_t instanceId = 0;
    int32_t appTypeId = 0;  // also selects the list rules
    int32_t clientId = 0;
    int32_t dataType = 0;
    int64_t beforeTime = 0;  // 0 or less means now
    int32_t input8 = 0;      // passed through to the procedure
    int32_t maxNumOfAfiles = 0;
    int32_t copyPrecedence = 0;
    int32_t includeAgedData = kIncludeAgedDataFromOption;
    int32_t includeReplacedIndexFiles = 0;
    int32_t input13 = 0;  // passed through to the procedure
};

struct GetDB2BackupListArgs_t {
    uint64_t client = 0;
    uint64_t appType = 0;
    uint64_t instance = 0;
    uint64_t backupSet = 0;
    uint64_t copyPrec = 0;
    uint64_t firstTime = 0;  // 0: no lower bound
    uint64_t lastTime = 0;   // 0: no upper bound
    int32_t includeAgedData = kIncludeAgedDataFromOption;
    uint64_t flags = 0;  // 0x1: the bounds apply to the image times; 0x2: to the procedure
};

struct ListDB2LogsByLogNumberHXArgs_t {
    uint32_t quadrelId = 0;
    uint64_t clientId = 0;
    uint64_t instanceId = 0;
    uint64_t backupsetId = 0;
    uint64_t logNumber = 0;
    uint64_t copyPrecedence = 0;
    std::string archiveName;
    uint64_t flags = 0;  // 0x8: the include-aged value is given in 0x10
};

struct GetMySQLLogArchFileListByTimeArgsHX_t {
    int32_t jobId = 0;  // tags the log lines
    std::list<int32_t> appIds;
    int32_t beforeTime = 0;
    int32_t includeAged = 0;
    int32_t unread = 0;
};

struct GetMySQLLogArchFileListByTimeRetItem_t {
    int32_t archFileId = 0;
    std::string name;
    int32_t quadrelId = 0;
    int32_t jobId = 0;
    int32_t appId = 0;
    int32_t createTime = 0;
    int32_t archGroupId = 0;
    int32_t fileType = 0;
    int32_t backupLevel = 0;
};

struct GetMySQLLogArchFileListByTimeRetHX_t {
    std::list<GetMySQLLogArchFileListByTimeRetItem_t> items;
};

struct GetAfileCopySizeArgs_t {
    uint64_t archFileId = 0;
    uint64_t unread = 0;  // carried from the request, not read by the query
    uint64_t quadrelId = 0;
    uint64_t archCopyId = 0;
    const void* reserved = nullptr;  // not read
};
