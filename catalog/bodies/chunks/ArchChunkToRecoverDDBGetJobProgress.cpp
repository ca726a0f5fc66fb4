// Body of the procedure archChunkToRecoverDDBGetJobProgress: the totals of a
// dedup-database recovery job, summed from the physical sizes of its work
// rows (WorkJobStatus.h): total data counts the chunks to be read (skipped
// ones are not), data processed the chunks read, and the rest is still to be
// processed. A job without rows has one row of zeros. The second input is not
// read.
#include "catalog/bodies/chunks/ChunkToRecoverDDBStates.h"
#include "catalog/bodies/jobs/WorkJobStatus.h"

namespace archmgr::catalog {
namespace {

namespace state = chunktorecoverddb;

// ?1 done, ?2 skipped, ?3 job.
constexpr const char* kTotalsSql =
    "SELECT COALESCE(SUM(CASE WHEN Status = ?2 THEN 0 ELSE PhysicalSize END), 0),"
    " COALESCE(SUM(CASE WHEN Status = ?1 THEN PhysicalSize ELSE 0 END), 0)"
    " FROM archChunkToRecoverDDB WHERE AdminJobId = ?3";

int jobProgressBody(zk::db::ProcCall& call) {
    return workjobstatus::yieldJobTotals(
        call, kTotalsSql,
        {state::kWaiting, state::kAssigned, state::kDone, state::kFailed, state::kSkipped, state::kAgedOnCopy});
}

const zk::db::ProcRegistrar registrar("archChunkToRecoverDDBGetJobProgress", &jobProgressBody, {kTotalsSql});

}  // namespace
}  // namespace archmgr::catalog
