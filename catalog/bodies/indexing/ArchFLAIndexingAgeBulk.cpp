// Body of ArchFLAIndexingAgeBulk: marks file-level analytics index data for
// pruning by adding one archContentIndexingAged row for the content pruner.
// Inputs, in order: archive file id (0: all of the subclient), scope (kept
// in cloudId), subclient, prune type, job id (0: every job). The row is
// not yet aged (agedFlag 0) and asks for deletion (operationType 1). One row,
// retVal 0.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kMarked = 0;

constexpr const char* kMarkSql =
    "INSERT INTO archContentIndexingAged (archFileId, quadrelId, cloudId, appId, pruneType, agedFlag, operationType,"
    " jobId) VALUES (?, 0, ?, ?, ?, 0, 1, ?)";

int archFLAIndexingAgeBulkBody(ProcCall& call) {
    const int rc = call.exec(kMarkSql, {call.input(0), call.input(1), call.input(2), call.input(3), call.input(4)});
    if (rc != DB_OK) return rc;
    call.yield({DBValue(kMarked)});
    return DB_OK;
}

const ProcRegistrar registrar("ArchFLAIndexingAgeBulk", &archFLAIndexingAgeBulkBody, {kMarkSql});

}  // namespace
}  // namespace archmgr::catalog
