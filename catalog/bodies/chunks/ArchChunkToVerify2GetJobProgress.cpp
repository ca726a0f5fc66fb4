// Body of the procedure archChunkToVerify2GetJobProgress: the totals of a
// data-verification job, summed from its work rows. Total data counts the
// pieces that are to be verified (skipped rows are not), data processed the
// verified ones, and the rest is still to be processed. A job without rows
// has one row of zeros. The second input is not read.
#include "catalog/bodies/chunks/ChunkToVerifyStates.h"
#include "catalog/bodies/jobs/WorkJobStatus.h"

namespace archmgr::catalog {
namespace {

namespace state = chunktoverify;

// ?1 verified, ?2 skipped, ?3 job.
constexpr const char* kTotalsSql =
    "SELECT COALESCE(SUM(CASE WHEN Status = ?2 THEN 0 ELSE PhysicalSize END), 0),"
    " COALESCE(SUM(CASE WHEN Status = ?1 THEN PhysicalSize ELSE 0 END), 0)"
    " FROM archChunkToVerify2 WHERE AdminJobId = ?3";

int jobProgressBody(zk::db::ProcCall& call) {
    return workjobstatus::yieldJobTotals(
        call, kTotalsSql,
        {state::kWaiting, state::kAssigned, state::kVerified, state::kFailed, state::kSkipped, state::kAgedOnCopy});
}

const zk::db::ProcRegistrar registrar("archChunkToVerify2GetJobProgress", &jobProgressBody, {kTotalsSql});

}  // namespace
}  // namespace archmgr::catalog
