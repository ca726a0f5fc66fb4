#pragma once
// Argument and result records of the snapshot workflows' job lists. The caller
// owns a result record; its vector owns the elements.
#include <vector>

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
