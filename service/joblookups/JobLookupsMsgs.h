#pragma once
// Records of the job and cycle look-ups: the archive file names of a job, the
// jobs of a subclient or an instance, the last archive file of a cycle, a
// client's backup times, the oldest archive file of a subclient and the last
// successful backup job of an instance on a copy. Numbers in the entries are
// 64-bit words holding the sign-extended catalogue value; every reply starts
// zeroed.
#include <cstddef>
#include <cstdint>

#include "frame/records/SharedMsgs.h"

// ---- archive file names of a job (0x0D0000C1; the arguments in InProcessArgs.h) ----
struct ZKA_GetAfileNameListByJobResp_t {
    uint32_t count = 0;
    NameStringMsg_t* entries = nullptr;
    uint64_t status = 0;
};
static_assert(sizeof(ZKA_GetAfileNameListByJobResp_t) == 24);

// ---- backup jobs of a subclient (0x0D0000D8) ----
struct ZKA_GetJobListByAppId60Req_t {
    uint64_t appId = 0;
};

struct JobOfAppMsg_t {
    uint64_t jobId = 0;
    uint64_t quadrelId = 0;
};
static_assert(sizeof(JobOfAppMsg_t) == 16);

struct ZKA_GetJobListByAppId60Resp_t {
    uint32_t count = 0;
    JobOfAppMsg_t* entries = nullptr;
    uint64_t status = 0;
};
static_assert(sizeof(ZKA_GetJobListByAppId60Resp_t) == 24);

// ---- last archive file of a cycle (0x0D0000D6) ----
struct ZKA_GetLastAfileOfCycleReq_t {
    uint64_t archFileId = 0;
    uint64_t unused = 0;
    uint64_t quadrelId = 0;
    uint64_t retFileType = 0;
};

struct ZKA_GetLastAfileOfCycleResp_t {
    uint64_t archFileId = 0;
    uint64_t archGroupId = 0;
    uint64_t quadrelId = 0;
    const char* archFileName = nullptr;  // valid while the reply is sent
    uint64_t jobId = 0;
    uint64_t appId = 0;
    uint64_t fileType = 0;
    uint64_t cTime = 0;
    uint64_t bkpLevel = 0;
    uint64_t status = 0;
};
static_assert(sizeof(ZKA_GetLastAfileOfCycleResp_t) == 80);

// ---- backup jobs of an instance (0x0D00012D) ----
struct ZKA_GetJobListByInstanceId80Req_t {
    uint64_t instanceId = 0;
    uint64_t showNonSnapshotBackupsOnly = 0;  // 1 drops snapshot jobs not materialised, 2 keeps only snapshot jobs
    uint64_t includeAgedData = 0;
    uint64_t quadrelNumber = 0;
    uint64_t quadrelId = 0;
    uint64_t jobId = 0;
    uint64_t includeRunningJobs = 0;
};

struct JobOfInstanceMsg_t {
    uint64_t quadrelId = 0;
    uint64_t jobId = 0;
    uint64_t appId = 0;
    uint64_t jobReferenceTime = 0;
    uint64_t isSnapBackup = 0;
    uint64_t snapStatus = 0;  // hasIndexAF for a job that is no snapshot backup
    uint64_t matStatus = 0;
};
static_assert(sizeof(JobOfInstanceMsg_t) == 56);

struct ZKA_GetJobListByInstanceId80Resp_t {
    uint32_t count = 0;
    JobOfInstanceMsg_t* entries = nullptr;
    uint64_t status = 0;
};
static_assert(sizeof(ZKA_GetJobListByInstanceId80Resp_t) == 24);

// ---- backup times of a client (0x0D00015C) ----
struct ZKA_GetWBABackupTimeByClientIdReq_t {
    int32_t jobId = 0;  // only tags the log lines
    int32_t clientId = 0;
};

struct BackupTimeMsg_t {
    int32_t jobId = 0;
    int32_t quadrelId = 0;
    int32_t appId = 0;
    int32_t startTime = 0;
    int32_t endTime = 0;
    int32_t status = 0;  // the job's state
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
};
static_assert(sizeof(BackupTimeMsg_t) == 32);

struct ZKA_GetWBABackupTimeByClientIdResp_t {
    int32_t status = 0;
    uint32_t alignment1 = 0;
    uint32_t count = 0;
    uint32_t alignment2 = 0;
    BackupTimeMsg_t* entries = nullptr;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    uint64_t reserved3 = 0;
};
static_assert(sizeof(ZKA_GetWBABackupTimeByClientIdResp_t) == 40);
static_assert(offsetof(ZKA_GetWBABackupTimeByClientIdResp_t, count) == 8);
static_assert(offsetof(ZKA_GetWBABackupTimeByClientIdResp_t, entries) == 16);

// ---- oldest archive file of a subclient (0x0D00015E) ----
struct ZKA_GetOldestAfileByAppReq_t {
    int32_t jobId = 0;  // only tags the log lines
    int32_t clientId = 0;
    int32_t appTypeId = 0;
    int32_t appId = 0;  // above 0: this subclient, valid or not; else the client's subclients of the type
};

struct ZKA_GetOldestAfileByAppResp_t {
    int32_t status = 0;
    int32_t archFileId = 0;
    int32_t quadrelId = 0;
    int32_t archGroupId = 0;
    int32_t fileType = 0;
    int32_t cTime = 0;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
};
static_assert(sizeof(ZKA_GetOldestAfileByAppResp_t) == 32);

// ---- last successful backup job of an instance and copy (0x0D000199) ----
struct ZKA_GetBackupForInstanceAndCopyReq_t {
    uint64_t key1 = 0;  // the three keys of the look-up, passed on in order
    uint64_t key2 = 0;
    uint64_t key3 = 0;
};

struct ZKA_GetBackupForInstanceAndCopyResp_t {
    int64_t jobId = 0;
    uint64_t bkpLevel = 0;
    uint64_t opType = 0;
    uint64_t servStartDate = 0;
    uint64_t jobStatus = 0;
    uint64_t status = 0;
    uint64_t quadrelId = 0;
    uint64_t reserved1 = 0;
    uint64_t reserved2 = 0;
    const char* text = nullptr;  // ""
};
static_assert(sizeof(ZKA_GetBackupForInstanceAndCopyResp_t) == 80);
