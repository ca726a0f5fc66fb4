#pragma once
// The auxiliary-copy settings of a policy copy, and a job's sizes per copy and
// drive pool.
#include <cstdint>
#include <string>
#include <vector>

#include "Db/Tbl/archSelectiveCopy.h"

class DBtran;

struct GetAuxCopyInfoArgs_t {
    int64_t copyId = 0;
    DBtran* dbTran = nullptr;  // the start-time write's transaction; null: one of the call's own
};

struct GetAuxCopyInfoRet_t {
    std::string name;
    int64_t type = 0;
    ArchSelectiveCopy_t selectiveCopy;  // the selection calendar of a selective copy (type 2), else all 0
    int64_t startTime = 0;               // seconds since 1970, kept on a local midnight
    bool isActive = false;
    int64_t flags = 0;
    int64_t maxMultiplex = 0;
    int64_t endTime = 0;
};

struct GetJobCopySizePerDrivePoolArgs_t {
    int64_t quadrelId = 0;  // the job's deployment
    int64_t jobId = 0;
};

struct JobCopySizePerDrivePoolEl_t {
    int64_t drivePoolId = 0;
    int64_t copyId = 0;
    int64_t archGroupId = 0;
    int64_t physicalSize = 0;
    int64_t logicalSize = 0;
};

struct GetJobCopySizePerDrivePoolRet_t {
    std::vector<JobCopySizePerDrivePoolEl_t> sizes;  // appended to: callers pass it empty
};
