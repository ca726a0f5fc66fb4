// A workflow job tells the catalogue that it has materialised a snapshot job,
// on the caller's transaction or in one of its own.
#include "Db/Proc/ArchOnJobMaterialized.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"

namespace {
// Passes the two parts of the snapshot job's id and the workflow job's id to a stored procedure,
// then commits. Success needs the call, the procedure's own error code and the commit all to be
// good; the first two roll back when they fail.
constexpr const char* kTag = "ArchiveManagerHX::markJobMaterializedInWorkflowJob";
}  // namespace

int ArchiveManagerHX::markJobMaterializedInWorkflowJob(int workflowJobId, int quadrelId, int jobId, DBtran* tran) {
    amhx::CallerOrOwnTran t(tran);
    if (t.start() != zk::db::DB_OK) {
        log().DebugJob(kTag, workflowJobId, "Error starting transaction");
        return amhx::kStatusFailed;
    }
    ArchOnJobMaterialized proc(t.get());
    // The procedure takes the workflow job last, while this method takes it first.
    proc.setValues(quadrelId, jobId, workflowJobId);
    int rc = getOneRow(proc, false, -1, 0);
    if (rc == zk::db::DB_OK && proc.getDataPtr()->o_errorCode != 0) {
        log().DebugJob(kTag, workflowJobId,
                       "Stored Proc returned errors (%d, %d) while finalizing db entries for materialized snapshot job "
                       "(%d/%d)",
                       proc.getDataPtr()->o_errorCode, proc.getDataPtr()->o_sqlError, quadrelId, jobId);
        t.rollback();
        return amhx::kStatusFailed;
    }
    // No answer row is not a failure: DB_NO_DATA goes on to the commit.
    if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) {
        log().DebugJob(kTag, workflowJobId,
                       "Error fininalizing database entries for materialized snapshot job (%d/%d): %s", quadrelId,
                       jobId, proc.getErrorStr(rc));
        t.rollback();
        return amhx::kStatusFailed;
    }
    // A failed commit returns the database code itself, not kStatusFailed, so callers must compare
    // with kStatusSuccess.
    if ((rc = t.commit()) != zk::db::DB_OK) {
        log().DebugJob(kTag, workflowJobId, "Error committing transaction: [%d, %s]", rc, t.errorText(rc));
        return rc;
    }
    return amhx::kStatusSuccess;
}
