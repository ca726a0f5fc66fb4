// Bodies of the procedures through which verification jobs report to the
// archive-check tables (schema/archiveCheck.sql): UpdateArchCheckStatus,
// UpdateArchCheckStatusForRunningJobs and SelectJobForArchCheck.
//
// A verification job's status on a copy is kept as given: 12 comes from each
// completion check while an attempt runs, 106 at the end of an attempt, so a
// row at 12 belongs to a running attempt.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

constexpr const char* kStatusSql =
    "INSERT INTO archCheckJobStatus (verifyJobId, archGrpCopyId, archGrpId, status, modifiedTime)"
    " VALUES (?, ?, ?, ?, ?) ON CONFLICT (verifyJobId, archGrpCopyId) DO UPDATE SET"
    " archGrpId = excluded.archGrpId, status = excluded.status, modifiedTime = excluded.modifiedTime";

// Rows of running attempts whose job is still in the job table.
constexpr const char* kRunningSql =
    "UPDATE archCheckJobStatus SET modifiedTime = ? WHERE status = 12"
    " AND EXISTS (SELECT 1 FROM JMJobInfo J WHERE J.jobId = archCheckJobStatus.verifyJobId)";

constexpr const char* kSelectSql =
    "INSERT INTO archCheckSelectedJob (verifyJobId, archGrpCopyId, jobId, selectedTime) VALUES (?, ?, ?, ?)"
    " ON CONFLICT (verifyJobId, archGrpCopyId, jobId) DO UPDATE SET selectedTime = excluded.selectedTime";

int yieldDone(ProcCall& call, int rc) {
    if (rc != DB_OK) return rc;
    call.yield({0LL});
    return DB_OK;
}

// Inputs: storage policy id, copy id, verification job id, status, now.
// Output: retVal 0.
int updateArchCheckStatusBody(ProcCall& call) {
    return yieldDone(call, call.exec(kStatusSql, {call.input(2), call.input(1), call.input(0), call.input(3),
                                                  call.input(4)}));
}

// Input: now. Output: retVal 0.
int updateArchCheckStatusForRunningJobsBody(ProcCall& call) {
    return yieldDone(call, call.exec(kRunningSql, {call.input(0)}));
}

// Inputs: verification job id, job id, copy id, now. Output: retVal 0.
int selectJobForArchCheckBody(ProcCall& call) {
    return yieldDone(call, call.exec(kSelectSql, {call.input(0), call.input(2), call.input(1), call.input(3)}));
}

const ProcRegistrar statusRegistrar("UpdateArchCheckStatus", &updateArchCheckStatusBody, {kStatusSql});
const ProcRegistrar runningRegistrar("UpdateArchCheckStatusForRunningJobs", &updateArchCheckStatusForRunningJobsBody,
                                     {kRunningSql});
const ProcRegistrar selectRegistrar("SelectJobForArchCheck", &selectJobForArchCheckBody, {kSelectSql});

}  // namespace
}  // namespace archmgr::catalog
