/*
 * Populates a job's work rows in a fixed order: an optional reset, the insert, the skipped count,
 * then one result row, which is yielded only when each statement succeeded.
 */
#include "catalog/bodies/chunks/ChunkToReplicateWorkRows.h"

#include "catalog/values/ChunkToReplicateStates.h"

namespace archmgr::catalog::chunktoreplicate {

using namespace zk::db;

namespace {
constexpr long long kLocalDeploymentOnly = 3;
}  // namespace

DBValue localOnlyFlag(const ProcCall& call) {
    return DBValue(call.intInput(kQuadrelOrder) == kLocalDeploymentOnly ? 1LL : 0LL);
}

DBValue localDeployment() { return DBValue(static_cast<long long>(kLocalDeployment)); }

int populateWorkRows(ProcCall& call, const WorkRowStatement& insert, const WorkRowStatement& skipped) {
    int rc = DB_OK;
    // The insert leaves existing rows as they are, so only this update can return an assigned row
    // to waiting.
    if (call.intInput(kResetPartialChunks) != 0) {
        rc = call.exec(kWorkRowResetSql, {DBValue(static_cast<long long>(kWaiting)), call.input(kJobId),
                                          call.input(kDestCopyId), DBValue(static_cast<long long>(kAssigned))});
        if (rc != DB_OK) return rc;
    }
    rc = call.exec(insert.sql, insert.params);
    if (rc != DB_OK) return rc;
    // Read before the next statement runs, so that the number is the insert's own.
    const long long inserted = call.changes();
    DBRowValues skippedCount;
    rc = call.queryOne(skipped.sql, skipped.params, skippedCount);
    if (rc != DB_OK) return rc;
    call.yield({0LL, skippedCount[0], inserted});
    return DB_OK;
}

}  // namespace archmgr::catalog::chunktoreplicate
