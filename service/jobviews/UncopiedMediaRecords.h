#pragma once
// The records of the uncopied-media and source-media queries and of the count
// of a copy's jobs still to be copied. The queries append to the caller's
// lists and never clear them.
#include <cstdint>
#include <list>

#include "frame/records/GetMediaListByJobCopyEl.h"

// The uncopied bytes of one run of result rows of one media group, with the
// copy and stream of the run's last row.
struct UncopiedBytesPerStreamEl_t {
    int64_t copyId = 0;
    int64_t streamNumber = 0;
    int64_t uncopiedBytes = 0;
};

struct GetUncopiedMediaListRet_t {
    std::list<UncopiedBytesPerStreamEl_t> streamBytes;  // one per run of rows of one media group above 0
    std::list<GetMediaListByJobCopyEl_t> media;         // one per result row, in row order
};

struct GetUncopiedJobsByCopyArgs_t {
    int64_t copyId = 0;
};

struct GetUncopiedJobsByCopyRet_t {
    int64_t numUncopiedJobs = 0;  // one per job row of the copy still to be copied
};
