#pragma once
// The jobs of a backup cycle as the job views list them: each job with its
// level, dates, sizes and state, and of the cycle the subclient, its type and
// whether it is the subclient's last full cycle.
#include <cstdint>
#include <list>

// A job on a copy whose cycle is asked for.
struct GetFullCycleByJobArgs_t {
    uint64_t jobId = 0;
    uint64_t quadrelId = 2;  // the local deployment
    uint64_t copyId = 0;
    uint64_t cycleType = 0;  // 10: the jobs retained with the job; else its full cycle
};

struct BackupCycleJobListEl_t {
    int64_t jobId = 0;
    int64_t quadrelId = 0;
    int64_t opType = 0;
    int64_t backupLevel = 0;
    int64_t attributes = 0;
    int64_t startDate = 0;
    int64_t endDate = 0;
    int64_t sizeOfApp = 0;
    int64_t sizeOnMedia = 0;
    int64_t status = 0;
    int64_t disabled = 0;
    int64_t flags = 0;
    int64_t retentionEndTime = 0;  // only in the jobs retained with a job
};

struct GetFullCycleByJobRet_t {
    std::list<BackupCycleJobListEl_t> jobs;  // appended to: callers pass it empty
    uint64_t appId = 0;
    uint64_t appTypeId = 0;
    bool lastFullCycle = false;
};
