#pragma once
// The argument records that the dispatcher fills from a request before it
// calls the handler (in-process callers build them too). Every caller sets the
// members it uses; the others keep these defaults. Records own only their strings.
#include <cstdint>
#include <string>

#include "frame/records/SharedMsgs.h"

class DBtran;

// The include-aged-data switches: -1 takes the deployment's option when the
// call begins; 0 and 1 are used as they are.
constexpr int32_t kIncludeAgedDataFromOption = -1;

struct DeleteAfileArgsHX_t : ArchiveFileIdMsg_t {
    DeleteAfileArgsHX_t() { quadrelId = 2; }
};

struct GetChunkMapArgsHX_t {
    ArchiveFileIdMsg_t afile;
    uint64_t archCopyId = 0;
    uint64_t unread = 0;  // passed on, not read by the handler
};

struct GetAfileDataTypeArgs_t {
    ArchiveFileIdMsg_t afile;
};

struct CheckAfileCopyExistsArgs_t {
    uint64_t archFileId = 0;
    uint64_t unread = 0;
    uint64_t quadrelId = 0;
    uint64_t archCopyId = 0;
};

struct CheckVolumeForAfilesArgsHX_t {
    uint64_t volumeId = 0;
};

struct GetArchGroupArgsHX_t {
    uint64_t jobId = 0;
    uint64_t opType = 0;
    uint64_t backupLevel = 0;
    uint64_t appId = 0;
    uint64_t archGroupId = 0;
    uint64_t policyKind = 0;  // 4 asks for the index policy
    uint64_t withCopies = 0;
    DBtran* tran = nullptr;
};

struct GetDefaultCopyArgsHX_t {
    uint64_t archGroupId = 0;
    DBtran* tran = nullptr;
};

struct GetPipelineConfigArgsHX_t {
    uint64_t appId = 0;
    uint64_t requestWord2 = 0;  // the request's second word, carried, not read
    uint64_t requestWord4 = 0;  // the request's fourth word, carried, not read
    std::string srcClientName;
    std::string dstClientName;
    DBtran* tran = nullptr;
};

struct GetPipeConfigByClientsArgs_t {
    std::string srcClientName;
    std::string dstClientName;
    uint64_t value = 0;  // carried from the request, not read
    DBtran* tran = nullptr;
};

struct ReleaseStreamArgs_t {
    int64_t jobId = 0;
    uint64_t mediaGroupId = 0;
};

struct ListAfileInfoArgsHX_t {
    uint64_t appId = 0;
    int32_t number = 0;  // carried from the request, not read by the search
    uint64_t fileType = 0;
    uint64_t beforeDate = 0;
    uint64_t jobId = 0;
    std::string name = "";
};

struct SetAfileObjNameArgs_t {
    uint64_t archFileId = 0;
    uint64_t archGroupId = 0;
    uint64_t quadrelId = 0;
    std::string objName{""};
    std::string secondText{""};  // not used
    DBtran* tran = nullptr;
};

struct GetLastAfileByAppArgsHX_t {
    uint64_t appId = 0;
    uint64_t beforeTime = 0;
    uint64_t fileType = 0;  // 0 for any type
    uint64_t flags = 0;     // bit 0x1: valid archive files only
    uint64_t unread = 0;    // passed on, not read
    DBtran* tran = nullptr;
};

struct GetAfileIdByNameDBCopyPrecArgs_t {
    uint64_t clientId = 0;
    uint64_t instanceId = 0;
    std::string fileName;
    int64_t quadrelId = 2;        // not read by the look-up
    int64_t copyPrecedence = 0;   // -1 is read as 0
    int32_t includeAgedData = kIncludeAgedDataFromOption;
};

struct GetAfileByTimeArgsHX_t {
    uint64_t backupSetId = 0;
    uint64_t appId = 0;
    int64_t dataType = 0;
    int64_t time = 0;  // 0 means now
    uint64_t copyPrecedence = 0;
    int32_t includeAgedData = kIncludeAgedDataFromOption;
    int32_t includeReplacedIndex = 0;
    int32_t countBCDForIndex = 1;
    int32_t firstAfileOfCycle = 0;
    int32_t searchDirection = 0;
};

struct GetAfileNameListByJobArgsHX_t {
    int64_t jobId = 0;
    int64_t quadrelId = 2;
};

// The key of a job in copy selection, pickers, chunk lists and job views.
struct ArchiveJobId_t {
    int32_t quadrelId = 2;
    int32_t jobId = 0;

    bool operator==(const ArchiveJobId_t&) const = default;
};
