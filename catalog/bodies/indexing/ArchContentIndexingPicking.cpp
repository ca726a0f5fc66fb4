// Bodies of the content-indexing picking procedures. A job is picked for
// content indexing when its data archive files (file type 1) carry flag 16.
//
// archContentIndexingPickJobs: the full backups (level 1 or 64) of a storage
// policy started before the given time, one row per job. Per subclient they
// start at its newest picked job (r_selected 1), so that in ascending order a
// subclient's first row tells the walk which periods are covered already;
// subclients come one after the other, their jobs ascending by start for mode
// 0 (first full) and descending for mode 1 (last full). Inputs: storage
// policy, time, mode.
//
// archContentIndexingSetFlag: sets the flag on the job's data archive files.
// Inputs: job, deployment, flag.
//
// archContentIndexingNewJob: a new full backup of a subclient whose policy
// picks the first full backup of each period is picked at once when it is
// the first of the current period. Inputs: job, subclient, application type,
// start, backup level, full cycle, next scheduled full, today.
//
// Each of the last two answers retVal 0.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// ?1 storage policy, ?2 time.
#define CANDIDATES                                                                                               \
    "WITH J AS (SELECT appId, jobId, quadrelId, MIN(cTime) AS startDate, MAX((flags & 16) <> 0) AS picked"      \
    " FROM archFile WHERE archGroupId = ?1 AND fileType = 1 AND backupLevel IN (1, 64) AND cTime < ?2"         \
    " GROUP BY appId, jobId, quadrelId)"                                                                        \
    " SELECT J.appId, J.jobId, J.quadrelId, J.startDate, J.picked FROM J"                                       \
    " WHERE J.startDate >= COALESCE((SELECT MAX(P.startDate) FROM J P WHERE P.appId = J.appId AND P.picked = 1), 0)"

constexpr const char* kAscendingSql = CANDIDATES " ORDER BY J.appId, J.startDate, J.jobId";
constexpr const char* kDescendingSql = CANDIDATES " ORDER BY J.appId, J.startDate DESC, J.jobId DESC";

#undef CANDIDATES

// ?1 job, ?2 deployment, ?3 flag.
constexpr const char* kSetFlagSql =
    "UPDATE archFile SET flags = (flags | ?3) WHERE jobId = ?1 AND quadrelId = ?2 AND fileType = 1";

// ?1 job, ?2 subclient, ?4 start, ?5 backup level.
constexpr const char* kNewJobSql =
    "UPDATE archFile SET flags = (flags | 16) WHERE jobId = ?1 AND appId = ?2 AND fileType = 1 AND ?5 IN (1, 64)"
    " AND EXISTS (SELECT 1 FROM APP_Application A JOIN archContentIndexingRules R"
    " ON R.archGroupId = A.dataArchGrpID WHERE A.id = ?2 AND R.enabled = 1 AND (R.flags & 4096) = 0"
    " AND R.type IN (2, 3, 4, 6) AND R.startPeriod <= ?4 AND ?4 < R.nextPeriod"
    " AND NOT EXISTS (SELECT 1 FROM archFile F WHERE F.appId = ?2 AND F.cTime >= R.startPeriod"
    " AND F.jobId <> ?1 AND (F.flags & 16) <> 0))";

int answer(ProcCall& call, int rc) {
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    call.yield({DBValue(0LL)});
    return DB_OK;
}

int archContentIndexingPickJobsBody(ProcCall& call) {
    return call.yieldQuery(call.intInput(2) != 0 ? kDescendingSql : kAscendingSql, {call.input(0), call.input(1)});
}

int archContentIndexingSetFlagBody(ProcCall& call) {
    return answer(call, call.exec(kSetFlagSql, {call.input(0), call.input(1), call.input(2)}));
}

int archContentIndexingNewJobBody(ProcCall& call) {
    return answer(call, call.exec(kNewJobSql, {call.input(0), call.input(1), call.input(2), call.input(3),
                                               call.input(4)}));
}

const ProcRegistrar pickJobs("archContentIndexingPickJobs", &archContentIndexingPickJobsBody,
                             {kAscendingSql, kDescendingSql});
const ProcRegistrar setFlag("archContentIndexingSetFlag", &archContentIndexingSetFlagBody, {kSetFlagSql});
const ProcRegistrar newJob("archContentIndexingNewJob", &archContentIndexingNewJobBody, {kNewJobSql});

}  // namespace
}  // namespace archmgr::catalog
