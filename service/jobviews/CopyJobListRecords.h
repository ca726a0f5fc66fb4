#pragma once
// The job lists of a policy copy: what the caller asks, the job of each list
// (the copy's own view and the extended-retention view), the three side lists
// keyed by job, and the results that hold them.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "frame/records/InProcessArgs.h"

struct GetJobListByAGCArgs_t {
    int64_t eventTextParam = 0;  // last argument of the error-text look-ups
    int64_t copyId = 0;
    int64_t isAged = 0;          // 0 jobs in play, 1 aged jobs, 2 both
    bool includeDestCopies = false;
    bool includeArchCheckHistory = false;
    bool includeMedia = false;
    int64_t backupLevel = 0;     // 0 any, 1 the full levels, 2 levels 2 and 256
    int64_t timeBegin = 0;       // when positive, jobs that started before it are left out
    int64_t timeEnd = 0;         // when positive, jobs that started after it are left out
    int64_t viewInput7 = 0;      // passed through to the copy's job view
    std::vector<int32_t> clientIds;  // empty: every client
    int64_t viewInput8 = 0;
    int64_t viewInput9 = 0;
    int32_t viewInput10 = 0;
};

struct JobInfoListEl_t {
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
    int64_t startTime = 0;
    int64_t endTime = 0;
    int64_t status = 0;  // the job's state on the copy: 100 complete, 101 to 103 to be copied
    int64_t opType = 0;
    int64_t level = 0;
    int64_t fullCycleNum = 0;
    int64_t seqNumInCycle = 0;
    int64_t duration = 0;
    int64_t numStreams = 0;
    int64_t disabled = 0;  // bits 1, 2 and 256 as stored; 4 marks a full job
    int64_t toBeCopied = 0;
    bool insideCopyDelay = false;  // the job is newer than the copy's delay allows
    int64_t initFrom = 0;
    int64_t attributes = 0;
    int64_t attributesEx = 0;
    int64_t totalWriteTime = 0;
    int64_t archCheckEndTime = 0;
    int64_t archCheckStatus = 0;
    std::string errorText;
    int64_t jobCopyAttributes = 0;
    int64_t sizeOfApplication = 0;
    int64_t sizeOfAppCompressed = 0;
    int64_t sizeOfBackup = 0;
    int64_t sizeOnMedia = 0;
    int64_t sizeOfNWTransfer = 0;
    std::string userName;
    int64_t scanFileFailures = 0;
    int64_t scanFolderFailures = 0;
    int64_t bkpFileFailures = 0;
    int64_t bkpFolderFailures = 0;
    int64_t numObjects = 0;
    int64_t extRetentionFlags = 0;
    int64_t retentionEndTime = 0;
    int64_t copiedTime = 0;
    int64_t agedTime = 0;
    std::string jobDescription;
    int32_t retainedBy = 0;
    int32_t jobCopyStatus = 0;
    int64_t jobDisplayFlags = 0;
    int32_t indexBackupJob = 0;
    std::string clientOwnerList;
    int32_t lastRefreshTime = 0;
    std::string requiredByJobIds;
    std::string reserved;  // always empty
};

struct ERJobInfoEl_t {
    ArchiveJobId_t jobKey;
    int64_t startTime = 0;
    int64_t endTime = 0;
    int64_t status = 0;
    int64_t opType = 0;
    int64_t level = 0;
    int64_t sendCount = 0;
    int64_t storagePolicyId = 0;
    std::string storagePolicy;
    std::string DB;
    std::string destination;
    std::string usedMedia;
    int64_t disabled = 0;  // as stored; 4 marks a full job
    int64_t toBeCopied = 0;
    int64_t initFrom = 0;
    std::string errorText;
    int64_t jobCopyAttributes = 0;
    int64_t sizeOfApplication = 0;
    int64_t sizeOfBackup = 0;
    int64_t sizeOnMedia = 0;
    std::string userName;
    int64_t archCheckEndTime = 0;
    int64_t archCheckStatus = 0;
    int64_t extRetentionFlags = 0;
    int64_t retentionEndTime = 0;  // -1: kept for good
    int64_t copiedTime = 0;
    int64_t agedTime = 0;
    int64_t jobDisplayFlags = 0;
};

// A medium (for disk media its mount path) that holds the job's data on the copy.
struct JobMedia_t {
    ArchiveJobId_t jobKey;
    std::string barcode;
};

// A copy that still waits for the job.
struct JobDestCopy_t {
    ArchiveJobId_t jobKey;
    std::string destCopyName;
};

// One archive check of the job on the copy.
struct JobArchCheck_t {
    ArchiveJobId_t jobKey;
    int32_t archCheckEndTime = 0;
    int32_t archCheckStatus = 0;
};

// The operations append to the four containers and never clear them.
template <class Job>
struct CopyJobListRet {
    std::list<Job> jobs;
    std::vector<JobMedia_t> media;
    std::vector<JobDestCopy_t> destCopies;
    std::vector<JobArchCheck_t> archChecks;
    std::string copyName;
    std::string policyName;
    int32_t primaryCopyId = 0;
    int64_t totalSizeOnMedia = 0;
    int64_t sizeToCopy = 0;  // backup size not yet on a copy other than the primary
};

struct GetJobListByAGCRet_t : CopyJobListRet<JobInfoListEl_t> {};
struct GetERJobsByAGCRet_t : CopyJobListRet<ERJobInfoEl_t> {};
