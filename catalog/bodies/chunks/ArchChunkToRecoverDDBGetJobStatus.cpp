// Body of the procedure archChunkToRecoverDDBGetJobStatus: whether a
// dedup-database recovery job still has work (WorkJobStatus.h): work remains
// (3) while some chunk of the job waits, is held by a reader or failed; the
// job is done (4) when every chunk is read or skipped, also when it has none.
// The chunks skipped because their data aged are counted. Asked not to keep
// partial chunks, the chunks held by readers go back to waiting first.
//
// Inputs: job, keep partial chunks (1) or reset them (0). Output: one row:
// errorCode 0, the job status and the count of chunks skipped as aged.
#include "catalog/bodies/chunks/ChunkToRecoverDDBStates.h"
#include "catalog/bodies/jobs/WorkJobStatus.h"

namespace archmgr::catalog {
namespace {

namespace state = chunktorecoverddb;

// Inputs: waiting, job, assigned.
constexpr const char* kResetSql =
    "UPDATE archChunkToRecoverDDB SET Status = ?, streamReaderID = 0 WHERE AdminJobId = ? AND Status = ?";

// Inputs: waiting, assigned, failed, skipped, aged, job.
constexpr const char* kCountSql =
    "SELECT COALESCE(SUM(CASE WHEN Status IN (?1, ?2, ?3) THEN 1 ELSE 0 END), 0),"
    " COALESCE(SUM(CASE WHEN Status = ?4 AND SkippedReason = ?5 THEN 1 ELSE 0 END), 0)"
    " FROM archChunkToRecoverDDB WHERE AdminJobId = ?6";

int jobStatusBody(zk::db::ProcCall& call) {
    return workjobstatus::yieldJobStatus(
        call, {kResetSql, kCountSql},
        {state::kWaiting, state::kAssigned, state::kDone, state::kFailed, state::kSkipped, state::kAgedOnCopy});
}

const zk::db::ProcRegistrar registrar("archChunkToRecoverDDBGetJobStatus", &jobStatusBody, {kResetSql, kCountSql});

}  // namespace
}  // namespace archmgr::catalog
