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
#include "catalog/bodies/ChunkToVerifyStates.h"
#include "catalog/bodies/WorkJobStatus.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace state = chunktoverify;

// Inputs: waiting, job, assigned.
constexpr const char* kResetSql =
    "UPDATE archChunkToVerify2 SET Status = ?, streamReaderID = 0 WHERE AdminJobId = ? AND Status = ?";

// Inputs: waiting, assigned, failed, skipped, aged, job.
constexpr const char* kCountSql =
    "SELECT COALESCE(SUM(CASE WHEN Status IN (?1, ?2, ?3) THEN 1 ELSE 0 END), 0),"
    " COALESCE(SUM(CASE WHEN Status = ?4 AND SkippedReason = ?5 THEN 1 ELSE 0 END), 0)"
    " FROM archChunkToVerify2 WHERE AdminJobId = ?6";
enum Count { kRemaining, kAged };

DBValue value(int number) { return DBValue(static_cast<long long>(number)); }

int jobStatusBody(ProcCall& call) {
    const DBValue& job = call.input(0);
    int rc = DB_OK;
    if (call.intInput(1) == 0) rc = call.exec(kResetSql, {value(state::kWaiting), job, value(state::kAssigned)});
    DBRowValues counts;
    if (rc == DB_OK)
        rc = call.queryOne(kCountSql,
                           {value(state::kWaiting), value(state::kAssigned), value(state::kFailed),
                            value(state::kSkipped), value(state::kAgedOnCopy), job},
                           counts);
    if (rc != DB_OK) return rc;
    const long long status =
        asInt64(counts[kRemaining]) > 0 ? workjobstatus::kWorkRemains : workjobstatus::kJobDone;
    call.yield({0LL, status, counts[kAged]});
    return DB_OK;
}

const ProcRegistrar registrar("archChunkToVerify2GetJobStatus", &jobStatusBody, {kResetSql, kCountSql});

}  // namespace
}  // namespace archmgr::catalog
