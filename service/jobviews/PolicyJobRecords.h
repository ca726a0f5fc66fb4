#pragma once
// The records of the job lists of a storage policy: the request, one job per
// element and the result. The lists append to the caller's result and never
// clear it.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "frame/records/InProcessArgs.h"

// The filter values reach the views as their low 32 bits; the views give them
// their meaning.
struct GetJobListByPolicyArgs_t {
    int64_t reservedValue = 0;  // read by neither list
    int64_t archGroupId = 0;    // the storage policy
    int64_t viewInput2 = 0;
    int64_t viewInput3 = 0;
    int64_t viewInput4 = 0;
    int64_t viewInput5 = 0;
    int64_t viewInput6 = 0;
    std::vector<int32_t> clientIds;  // client filter of a policy's own list; empty for all clients
    int64_t viewInput7 = 0;
    int64_t viewInput8 = 0;
    int64_t viewInput9 = 0;   // the policy's own list only
    int64_t viewInput12 = 0;  // the policy's own list only
};

// One job row of a policy view. Fields marked (policy) are filled only by the
// list of a policy's own copies, (global) only by that of a global policy;
// the others by both.
struct BkpInfoListEl_t {
    ArchiveJobId_t jobKey;
    std::string quadrelName;
    int64_t clientId = 0;
    std::string clientName;
    int64_t appTypeId = 0;
    std::string appTypeName;
    int64_t backupSetId = 0;
    std::string backupSetName;
    int64_t subClientId = 0;
    std::string subClientName;
    int64_t instanceId = 0;
    std::string instanceName;
    int64_t startTime = 0;  // seconds since 1970
    int64_t endTime = 0;
    int64_t status = 0;  // the job's status
    int64_t opType = 0;
    int64_t level = 0;
    int64_t fullCycleNum = 0;
    int64_t seqNumInCycle = 0;
    int64_t duration = 0;
    int64_t streamNum = 0;
    int64_t initFrom = 0;
    int64_t attributes = 0;
    int64_t attributesEx = 0;  // (policy)
    int64_t totalWriteTime = 0;
    std::string failReason;
    int64_t sizeOfApplication = 0;
    int64_t sizeOfAppCompressed = 0;
    int64_t sizeOnMedia = 0;
    int64_t sizeOfNWTransfer = 0;
    std::string userName;
    int64_t scanFileFailures = 0;
    int64_t scanFolderFailures = 0;
    int64_t bkpFileFailures = 0;
    int64_t bkpFolderFailures = 0;
    int64_t numObjects = 0;
    int64_t dataState = 0;
    int64_t extRetentionFlags = 0;
    int64_t retentionEndTime = 0;
    int64_t agedTime = 0;
    int64_t flagsCI = 0;     // (policy)
    int64_t spareValue = 0;  // reserved, always 0
    int64_t contentIndexTime = 0;            // (policy)
    int32_t snapToTapeStatus = 0;            // (policy)
    int32_t snapDeferredCatalogStatus = 0;   // (policy)
    std::string jobDescription;
    std::string policyName;  // (global) the policy of the copy that holds the job
    std::string copyName;    // (global)
    int32_t retainedBy = 0;
    int64_t stubDataSize = 0;  // (policy)
    int64_t flagsFLA = 0;      // (policy)
    std::string searchEngine;  // (policy)
    int32_t indexBackupJob = 0;  // (policy)
    int32_t encrypted = 0;       // (policy)
    std::string clientDisplayName;
};

struct GetJobListByPolicyRet_t {
    std::list<BkpInfoListEl_t> jobs;  // one per view row, in row order
    std::string policyName;           // set by the list of a policy's own copies
};
