#pragma once
// Argument and result records of the storage-policy and copy look-ups.
#include <cstdint>
#include <string>
#include <vector>

#include "Db/Cursor/archAppListByAGC.h"
#include "Db/Cursor/archGroupByMediaAgent.h"
#include "frame/records/ArchGroupCopyListEl.h"
#include "frame/records/ArchGroupListEl.h"

class DBtran;

// ---- policy of an application or job ----
struct GetTargetCopyForBackupArgs_t {
    int32_t appId = 0;
    int32_t archGroupId = 0;  // used unchanged when above 1
    int32_t backupLevel = 0;
    int32_t opType = 0;
    int32_t policyKind = 0;  // 4 asks for the index policy
    bool withInlineCopies = false;
    DBtran* tran = nullptr;
};

struct GetTargetCopyForBackupRet_t {
    int32_t archGroupId = 0;
    int32_t defaultCopy = 0;
    std::vector<int32_t> copyIds;  // appended to, never cleared
};

struct GetArchGroupIdListArgsHX_t {
    DBtran* tran = nullptr;
};

struct GetArchGroupIdListRetHX_t {
    std::vector<uint64_t> archGroupIds;
    std::string errorText;
};

// ---- copy information ----
struct GetAGCInfoArgs_t {
    uint64_t archGroupCopyId = 0;
    DBtran* tran = nullptr;
};

struct GetAGCInfoRet_t {
    int64_t archGroupId = 0;
    std::string copyName;
    std::string archGroupName;
    int64_t drivePoolId = 0;
};

// ---- policy information ----
struct GetAgroupInfoArgs_t {
    uint64_t archGroupId = 0;
    DBtran* tran = nullptr;
};

struct GetAgroupInfoRet_t {
    int64_t archGroupId = 0;
    int64_t defaultCopy = 0;
    int64_t maxStreams = 0;
    int64_t numDeDupCopies = 0;
    int64_t numStreams = 0;  // streams of the default copy
    std::vector<uint64_t> activeCopies;
    std::vector<uint64_t> allCopies;
    std::string archGroupName;
    std::string defaultCopyName;
    std::string description;
    std::string mediaPassword;  // deciphered; only getArchGroupInfoWithoutMM fills it
    int32_t drivePoolType = 0;
    int64_t type = 0;
    int64_t osId = 0;
    int64_t isNDMPRemoteServerInstalled = 0;
    int64_t numApplications = 0;
    int64_t incrSP = 0;
    std::string incrSPName;
    int64_t SIBlockSizeKB = 0;
    int64_t AuxCopyAlertGB = 0;
    int64_t AuxCopyAlertDays = 0;
    int64_t flags = 0;
    std::vector<uint64_t> fullSPs;  // policies whose incremental policy this one is
    int64_t timeZoneType = 0;
    int64_t timeZoneId = 0;
    std::string timeZone;
    int32_t SubclientExtensionTimeStamp = 0;
    int64_t logSP = 0;
    std::string logSPName;
    int64_t SPCountIsLogSPFor = 0;
};

// ---- subclients and streams of a policy ----
struct GetAppNumsInAgroupArgs_t {
    uint64_t archGroupId = 0;
    DBtran* tran = nullptr;
};

struct GetAppNumsInAgroupRet_t {
    std::vector<uint64_t> appIds;
};

struct GetAppListByAGCArgs_t {
    uint64_t archGroupId = 0;
    uint64_t archGroupCopyId = 0;
};

struct GetAppListByAGCRet_t {
    std::vector<ArchAppListByAGC_t> apps;
};

struct GetAGCByMedGrpArgs_t {
    uint64_t mediaGroupId = 0;
    DBtran* tran = nullptr;
};

struct GetAGCByMedGrpRet_t {
    int64_t archGroupId = 0;
    int64_t archGroupCopyId = 0;
};

// ---- policy lists ----
struct GetAgroupListByQuadrelArgsHX_t {
    uint64_t quadrelId = 0;  // not read by the lists
    DBtran* tran = nullptr;
};

struct GetAgroupListByQuadrelRetHX_t {
    std::vector<ArchGroupListEl_t> list;
    std::string errorText;
    int count = 0;
};

struct GetArchGroupListByMediaAgentArgs_t {
    int mediaAgentId = 0;
    int drivePoolType = 0;  // 0 for any
    DBtran* tran = nullptr;
};

struct GetArchGroupListByMediaAgentRet_t {
    std::vector<ArchGroupByMediaAgent_t> list;
};

// ---- copy list ----
struct GetAgroupCopyListArgsHX_t {
    uint64_t archGroupId = 0;
    uint64_t copyId = 0;  // 0 lists all copies
    uint64_t withInterfacePairs = 0;
    DBtran* tran = nullptr;
};

struct GetAgroupCopyListRetHX_t {
    int64_t defaultCopy = 0;
    int64_t defaultSnapCopy = 0;
    int64_t flags = 0;
    int64_t SIBlockSizeKB = 0;
    std::vector<ArchGroupCopyListEl_t> list;  // appended to, never cleared
};
