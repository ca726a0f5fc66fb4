// Body of the procedure archChunkToVerify2GetJobStatus: whether a
// data-verification job still has work. Work remains (3) while some row of
// the job waits, is held by a reader or failed (a failed row waits for a
// reader again); the job is done (4) when every row is verified or skipped,
// also when it has none. The rows skipped because their backup job aged are
// counted. Asked not to keep partial chunks, the rows held by readers go back
// to waiting first.
//
// Inputs: job, keep partial chunks (1) or reset them (0). Output: one row:
// errorCode 0, the job status and the count of rows skipped as aged.
#include "catalog/bodies/chunks/ChunkToVerifyStates.h"
#include "catalog/bodies/jobs/WorkJobStatus.h"

namespace archmgr::catalog {
namespace {

namespace state = chunktoverify;

// Inputs: waiting, job, assigned.
constexpr const char* kResetSql =
    "UPDATE archChunkToVerify2 SET Status = ?, streamReaderID = 0 WHERE AdminJobId = ? AND Status = ?";

// Inputs: waiting, assigned, failed, skipped, aged, job.
constexpr const char* kCountSql =
    "SELECT COALESCE(SUM(CASE WHEN Status IN (?1, ?2, ?3) THEN 1 ELSE 0 END), 0),"
    " COALESCE(SUM(CASE WHEN Status = ?4 AND SkippedReason = ?5 THEN 1 ELSE 0 END), 0)"
    " FROM archChunkToVerify2 WHERE AdminJobId = ?6";

int jobStatusBody(zk::db::ProcCall& call) {
    return workjobstatus::yieldJobStatus(
        call, {kResetSql, kCountSql},
        {state::kWaiting, state::kAssigned, state::kVerified, state::kFailed, state::kSkipped, state::kAgedOnCopy});
}

const zk::db::ProcRegistrar registrar("archChunkToVerify2GetJobStatus", &jobStatusBody, {kResetSql, kCountSql});

}  // namespace
}  // namespace archmgr::catalog
