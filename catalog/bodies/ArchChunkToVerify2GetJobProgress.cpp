// Body of the procedure archChunkToVerify2GetJobProgress: the totals of a
// data-verification job, summed from its work rows. Total data counts the
// pieces that are to be verified (skipped rows are not), data processed the
// verified ones, and the rest is still to be processed. A job without rows
// has one row of zeros. The second input is not read.
#include "catalog/bodies/ChunkToVerifyStates.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace state = chunktoverify;

// ?1 verified, ?2 skipped, ?3 job.
constexpr const char* kTotalsSql =
    "SELECT COALESCE(SUM(CASE WHEN Status = ?2 THEN 0 ELSE PhysicalSize END), 0),"
    " COALESCE(SUM(CASE WHEN Status = ?1 THEN PhysicalSize ELSE 0 END), 0)"
    " FROM archChunkToVerify2 WHERE AdminJobId = ?3";

int jobProgressBody(ProcCall& call) {
    DBRowValues totals;
    const int rc = call.queryOne(
        kTotalsSql,
        {static_cast<long long>(state::kVerified), static_cast<long long>(state::kSkipped), call.input(0)}, totals);
    if (rc != DB_OK) return rc;
    const long long total = asInt64(totals[0]), processed = asInt64(totals[1]);
    call.yield({total, processed, total - processed});
    return DB_OK;
}

const ProcRegistrar registrar("archChunkToVerify2GetJobProgress", &jobProgressBody, {kTotalsSql});

}  // namespace
}  // namespace archmgr::catalog
