#pragma once
// How the job lists of a copy turn the rows of their views and side-list
// cursors into their records: one fill per record.
#include <cstdint>

#include "service/jobviews/CopyJobListRecords.h"

struct ArchViewJobsByCopy_t;
struct ArchViewDRJobsByCopy_t;
struct ArchMediaPerJobByCopy_t;
struct ArchCopyByToBeCopiedJob_t;
struct ArchCheckHistoryByCopy_t;

namespace amhx::jobviews {

// What the rows of a copy's views are judged by.
struct CopyViewRules {
    bool isSnapCopy = false;
    bool copyIsType2 = false;    // a selective copy other than the primary: every finished complete job is full
    int64_t delayCutoff = -1;    // jobs that started after it are still inside the copy's delay
    int64_t windowStart = -1;    // archive checks that ended before it no longer count
    int32_t eventTextParam = 0;  // last argument of the error-text look-ups
};

// A row of the copy's own view: a row out of play with nothing on media (on a
// copy that is not a snapshot copy) counts as state 0; the full-job bit, the
// delay, the archive-check status and the error text follow the rules.
void fillJobInfo(JobInfoListEl_t& job, const ArchViewJobsByCopy_t& row, const CopyViewRules& rules);
// A row of the extended-retention view: the state as stored, a full job by
// level 1 alone, an archive check of status 4 or 5 that ended before the window
// reported as 1, and the retention end from the days and the pinned end.
void fillERJobInfo(ERJobInfoEl_t& job, const ArchViewDRJobsByCopy_t& row, const CopyViewRules& rules);

JobMedia_t jobMediaOfRow(const ArchMediaPerJobByCopy_t& row);
JobDestCopy_t jobDestCopyOfRow(const ArchCopyByToBeCopiedJob_t& row);
JobArchCheck_t jobArchCheckOfRow(const ArchCheckHistoryByCopy_t& row);

}  // namespace amhx::jobviews
