// Bodies of the procedures that answer the backup-copy workflow of snapshot
// jobs ("waiting": status 101 to 104 in the job snapshot statistics, not
// withdrawn by disabled bit 1):
//
// - archAreAllPreviousSnapsInOtherSPMaterialized (inputs: subclient, storage
//   policy): r_allMaterialized 1 when none of the subclient's jobs waits in
//   another policy; else 0 with the oldest such job, its deployment and its
//   policy's name. r_errCode 0.
// - ArchGetJobsToMaterialize (inputs: storage policy, the most jobs to list,
//   0 or fewer for all; the backup-copy job, 0 for any): the policy's waiting
//   jobs, oldest first, with the policy's source copy (0: its default
//   snapshot copy); errorCode 0.
// - archWillMoveSnapJobToMedia (inputs: job, subclient, application type,
//   option, start date, backup level, full cycle, next full, today's
//   midnight): moveToMedia 1 when the job waits, with its policy's deferred
//   days; else 0 and 0.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kPendingElsewhereSql =
    "SELECT S.jobId, S.quadrelId, COALESCE(G.name, '') FROM JMJobSnapshotStats S"
    " LEFT JOIN archGroup G ON G.id = S.archGrpId"
    " WHERE S.appId = ?1 AND S.archGrpId <> ?2 AND S.materializationStatus IN (101, 102, 103, 104)"
    " AND (S.disabled & 1) = 0 ORDER BY S.jobId LIMIT 1";

constexpr const char* kJobsToMaterializeSql =
    "SELECT 0, S.quadrelId, S.jobId, S.archGrpId, COALESCE(P.sourceCopyId, 0), S.appId, S.materializationStatus,"
    " S.materializationJobId FROM JMJobSnapshotStats S"
    " LEFT JOIN archMaterializeSnapshotProp P ON P.archGroupId = S.archGrpId"
    " WHERE S.archGrpId = ?1 AND S.materializationStatus IN (101, 102, 103, 104) AND (S.disabled & 1) = 0"
    " AND (?3 = 0 OR S.materializationJobId = ?3)"
    " ORDER BY S.jobId, S.quadrelId LIMIT CASE WHEN ?2 > 0 THEN ?2 ELSE -1 END";

constexpr const char* kWillMoveSql =
    "SELECT 1, COALESCE(P.deferredDays, 0) FROM JMJobSnapshotStats S"
    " LEFT JOIN archMaterializeSnapshotProp P ON P.archGroupId = S.archGrpId"
    " WHERE S.appId = ?2 AND S.jobId = ?1 AND S.materializationStatus IN (101, 102, 103, 104)"
    " AND (S.disabled & 1) = 0 LIMIT 1";

int archAreAllPreviousSnapsInOtherSPMaterializedBody(ProcCall& call) {
    DBRowValues row;
    const int rc = call.queryOne(kPendingElsewhereSql, {call.input(0), call.input(1)}, row);
    if (rc == DB_NO_DATA) call.yield({1LL, 0LL, 0LL, std::string(), 0LL});
    else if (rc == DB_OK) call.yield({0LL, row[0], row[1], row[2], 0LL});
    else return rc;
    return DB_OK;
}

int archGetJobsToMaterializeBody(ProcCall& call) {
    return call.yieldQuery(kJobsToMaterializeSql, {call.input(0), call.input(1), call.input(2)});
}

int archWillMoveSnapJobToMediaBody(ProcCall& call) {
    DBRowValues row;
    const int rc = call.queryOne(kWillMoveSql, {call.input(0), call.input(1)}, row);
    if (rc == DB_NO_DATA) call.yield({0LL, 0LL});
    else if (rc == DB_OK) call.yield(std::move(row));
    else return rc;
    return DB_OK;
}

const ProcRegistrar pendingElsewhere("archAreAllPreviousSnapsInOtherSPMaterialized",
                                     &archAreAllPreviousSnapsInOtherSPMaterializedBody, {kPendingElsewhereSql});
const ProcRegistrar jobsToMaterialize("ArchGetJobsToMaterialize", &archGetJobsToMaterializeBody,
                                      {kJobsToMaterializeSql});
const ProcRegistrar willMove("archWillMoveSnapJobToMedia", &archWillMoveSnapJobToMediaBody, {kWillMoveSql});

}  // namespace
}  // namespace archmgr::catalog
