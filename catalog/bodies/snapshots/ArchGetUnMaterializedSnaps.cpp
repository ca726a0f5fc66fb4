// Body of the procedure archGetUnMaterializedSnaps: the snapshot jobs of the
// current snapshot job's backup cycle whose snapshots still wait to be put on
// media.
//
// The cycle is the application's full-cycle number that the current job's
// backup statistics carry. Listed are the other completed backups (states 1, 3
// and 14) of the application in that cycle whose snapshot row waits
// (materializationStatus 101 to 104) and is not withdrawn (disabled bit 1),
// oldest job first, each with retCode 0, its job, deployment, backup level and
// the snapshot row's flags. A current job the catalogue does not know gives
// one row with retCode 1 and job 0: no cycle, so no job to list.
//
// Inputs: application, current snapshot job, its deployment.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kUnknownJob = 1;

constexpr const char* kCycleSql = "SELECT fullCycleNum FROM JMBkpStats WHERE jobId = ? AND quadrelId = ?";
// ?1 application, ?2 cycle, ?3 current job, ?4 its deployment.
constexpr const char* kWaitingSql =
    "SELECT 0, S.jobId, S.quadrelId, B.bkpLevel, S.flags FROM JMJobSnapshotStats S"
    " JOIN JMBkpStats B ON B.jobId = S.jobId AND B.quadrelId = S.quadrelId"
    " WHERE S.appId = ?1 AND S.materializationStatus IN (101, 102, 103, 104) AND (S.disabled & 1) = 0"
    " AND B.appId = ?1 AND B.fullCycleNum = ?2 AND B.status IN (1, 3, 14) AND NOT (S.jobId = ?3 AND S.quadrelId = ?4)"
    " ORDER BY S.jobId, S.quadrelId";

int archGetUnMaterializedSnapsBody(ProcCall& call) {
    DBRowValues cycle;
    int rc = call.queryOne(kCycleSql, {call.input(1), call.input(2)}, cycle);
    if (rc == DB_NO_DATA) {
        call.yield({kUnknownJob, 0LL, 0LL, 0LL, 0LL});
        return DB_OK;
    }
    if (rc != DB_OK) return rc;
    std::vector<DBRowValues> rows;
    if ((rc = call.query(kWaitingSql, {call.input(0), cycle[0], call.input(1), call.input(2)}, rows)) != DB_OK)
        return rc;
    for (DBRowValues& row : rows) call.yield(std::move(row));
    return DB_OK;
}

const ProcRegistrar registrar("archGetUnMaterializedSnaps", &archGetUnMaterializedSnapsBody, {kCycleSql, kWaitingSql});

}  // namespace
}  // namespace archmgr::catalog
