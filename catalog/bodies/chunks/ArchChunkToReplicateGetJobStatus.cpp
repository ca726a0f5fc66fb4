// Body of the procedure archChunkToReplicateGetJobStatus: whether an
// auxiliary-copy job still has work. Work remains (3) while some row of the
// job waits, is held by a reader or failed; the job is done (4) when every row
// is copied or skipped, also when it has none. The skipped rows are counted
// per reason. Asked not to keep partial chunks, the rows held by readers go
// back to waiting first, as a population that resets them does.
//
// Inputs: job, keep partial chunks (1) or reset them (0). Output: one row:
// errorCode 0, the job status and the counts of rows skipped because their
// backup job is aged on the destination copy, is marked not to be copied, or
// their media are outside the library.
#include "catalog/bodies/chunks/ChunkToReplicateJobStatus.h"
#include "catalog/bodies/jobs/WorkJobStatus.h"
#include "catalog/values/ChunkToReplicateStates.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace state = chunktoreplicate;

// Inputs: waiting, job, assigned.
constexpr const char* kResetSql =
    "UPDATE ArchChunkToReplicate SET Status = ?, streamReaderID = 0 WHERE AdminJobId = ? AND Status = ?";

// Inputs: waiting, assigned, failed, skipped and the three reasons, job.
constexpr const char* kCountSql =
    "SELECT COALESCE(SUM(CASE WHEN Status IN (?1, ?2, ?3) THEN 1 ELSE 0 END), 0),"
    " COALESCE(SUM(CASE WHEN Status = ?4 AND SkippedReason = ?5 THEN 1 ELSE 0 END), 0),"
    " COALESCE(SUM(CASE WHEN Status = ?4 AND SkippedReason = ?6 THEN 1 ELSE 0 END), 0),"
    " COALESCE(SUM(CASE WHEN Status = ?4 AND SkippedReason = ?7 THEN 1 ELSE 0 END), 0)"
    " FROM ArchChunkToReplicate WHERE AdminJobId = ?8";
enum Count { kRemaining, kAged, kDoNotCopy, kMediaOutside };

DBValue value(int number) { return DBValue(static_cast<long long>(number)); }

}  // namespace

int chunkToReplicateJobStatus(ProcCall& call, DBRowValues& status) {
    const DBValue& job = call.input(0);
    int rc = DB_OK;
    if (call.intInput(1) == 0) rc = call.exec(kResetSql, {value(state::kWaiting), job, value(state::kAssigned)});
    DBRowValues counts;
    if (rc == DB_OK)
        rc = call.queryOne(
            kCountSql,
            {value(state::kWaiting), value(state::kAssigned), value(state::kFailed), value(state::kSkipped),
             value(state::kAgedOnDestination), value(state::kDoNotCopy), value(state::kMediaOutsideLibrary), job},
            counts);
    if (rc != DB_OK) return rc;
    const long long jobStatus =
        asInt64(counts[kRemaining]) > 0 ? workjobstatus::kWorkRemains : workjobstatus::kJobDone;
    status = {0LL, jobStatus, counts[kAged], counts[kDoNotCopy], counts[kMediaOutside]};
    return DB_OK;
}

std::vector<std::string> chunkToReplicateJobStatusStatements() { return {kResetSql, kCountSql}; }

namespace {

int jobStatusBody(ProcCall& call) {
    DBRowValues status;
    const int rc = chunkToReplicateJobStatus(call, status);
    if (rc == DB_OK) call.yield(std::move(status));
    return rc;
}

const ProcRegistrar registrar("archChunkToReplicateGetJobStatus", &jobStatusBody,
                              chunkToReplicateJobStatusStatements());

}  // namespace
}  // namespace archmgr::catalog
