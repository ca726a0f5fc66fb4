#pragma once
// Argument and result records of the snapshot workflows' job lists. The caller
// owns a result record; its vector owns the elements.
#include <vector>

#include "Db/Proc/ArchGetJobsToMaterialize.h"
#include "Db/Proc/archGetJobsToDeferredCatalog.h"

// The three inputs of the deferred catalog's job list, in order.
struct GetJobsToDeferredCatalogArgs_t {
    int archGroupId = 0;
    int maxJobs = 14;
    int catalogJobId = 0;
};

struct GetJobsToDeferredCatalogRet_t {
    std::vector<ArchGetJobsToDeferredCatalog_t> jobs;
};

// A job key, the job id first (the reverse of ArchiveJobId_t).
struct JobId {
    int jobId = 0;
    int quadrelId = 0;
};

// The three inputs of the backup copy's job list, in order (for the deferred
// catalog workflow, those of its job list).
struct GetJobsToMaterializeArgs_t {
    int archGroupId = 0;
    int maxJobs = 0;
    int jobId = 0;
};

struct GetJobsToMaterializeRet_t {
    std::vector<ArchGetJobsToMaterialize_t> jobs;
};

// Whether a subclient's snapshot jobs waiting for backup copy are done with:
// the step that decided (1 none waits, 2 none still has good snapshot data,
// 3 one has) and that job (-1 when none).
struct CycleSnapDataRet_t {
    bool allMaterialized = false;
    int whereReturned = 0;
    int problemJobId = 0;
};
