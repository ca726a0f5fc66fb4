#pragma once
// A whole road: the catalogue opened and prepared, the backup streams run on
// their threads (each its own sessions), then the restore of what each wrote,
// with a progress line on standard error once the run passes a few seconds
// (programs/road/RoadProgress.h).
#include <cstdint>
#include <functional>
#include <string>

#include "programs/road/RoadCatalog.h"
#include "programs/road/RoadRequests.h"

namespace road {

struct Plan {
    std::string catalogPath;
    int streams = 1;
    int archiveFiles = 2;  // per stream
    int chunks = 4;        // per archive file
    int64_t chunkBytes = 64LL << 20;
    bool encrypted = false;
    bool progress = true;
    std::function<void(const std::string& line)> journal;  // see StreamShape::journal
};

struct Outcome {
    Jobs jobs;
    uint64_t archiveFiles = 0;
    uint64_t chunks = 0;
    uint64_t bytes = 0;
    uint64_t chunksRestored = 0;
    uint64_t keysMatched = 0;
    double seconds = 0;
    Stats stats;
    bool started = false;  // the streams began (a run that failed before has nothing to sum up)
    std::string failure;   // "" when every reply succeeded
};

// 0 when every step succeeded; otherwise a failure code with outcome.failure
// naming what failed.
int runRoad(const Plan& plan, Outcome& outcome);

}  // namespace road
