// Body of the procedure ArchChunkToSFGetJobProgress: the totals of a
// synthetic-full job, summed from its rows of the shared work table. Total
// data counts the pieces that are to be read (skipped rows are not), data
// processed the copied ones, and the rest is still to be processed. A job
// without rows has one row of zeros. The selector is not read.
#include "catalog/values/ChunkToReplicateStates.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace state = chunktoreplicate;

// ?1 copied, ?2 skipped, ?3 job.
constexpr const char* kTotalsSql =
    "SELECT COALESCE(SUM(CASE WHEN Status = ?2 THEN 0 ELSE PhysicalSize END), 0),"
    " COALESCE(SUM(CASE WHEN Status = ?1 THEN PhysicalSize ELSE 0 END), 0)"
    " FROM ArchChunkToReplicate WHERE AdminJobId = ?3";

int archChunkToSFGetJobProgressBody(ProcCall& call) {
    DBRowValues totals;
    const int rc = call.queryOne(
        kTotalsSql, {static_cast<long long>(state::kCopied), static_cast<long long>(state::kSkipped), call.input(0)},
        totals);
    if (rc != DB_OK) return rc;
    const long long total = asInt64(totals[0]), processed = asInt64(totals[1]);
    call.yield({total, processed, total - processed});
    return DB_OK;
}

const ProcRegistrar registrar("ArchChunkToSFGetJobProgress", &archChunkToSFGetJobProgressBody, {kTotalsSql});

}  // namespace
}  // namespace archmgr::catalog
