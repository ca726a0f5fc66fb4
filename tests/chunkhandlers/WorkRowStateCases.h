#pragma once
// The states of a work row of verification or dedup-database recovery, as the
// work table keeps them by number between calls and between the processes of
// a job. Each state, and the reason of a skipped row, plays its own part:
// whether work remains, whether the row counts as aged, and how its data
// count in the totals of the job.
#include <vector>

namespace chunkhandlertest {

// One row of the job, of 100 bytes, alone in the table.
struct WorkRowState {
    const char* what;
    int status;
    int skippedReason;
    long long jobStatus;  // 3 work remains, 4 done
    long long aged;       // rows skipped as aged
    long long total;      // bytes to process
    long long processed;  // bytes done
};

inline const std::vector<WorkRowState> kWorkRowStates = {
    {"waiting", 0, 0, 3, 0, 100, 0},
    {"held by a reader", 1, 0, 3, 0, 100, 0},
    {"done (verified, read back)", 2, 0, 4, 0, 100, 100},
    {"failed, waiting again", 3, 0, 3, 0, 100, 0},
    {"skipped as its data aged", 4, 1, 4, 1, 0, 0},
    {"skipped for another reason", 4, 2, 4, 0, 0, 0},
};

}  // namespace chunkhandlertest
