// Body of the procedure archChunkToVerifyIsOrphanChunkPruningAllowed: whether
// a space-reclamation job may prune the orphan chunks of a dedup store. The
// catalogue allows it for a store that exists and is not sealed: a sealed
// store takes no new data, and its chunks age with it as a whole.
//
// Inputs: store, job (not read). Output: one row, o_allowed 1 or 0.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kAllowedSql = "SELECT COUNT(*) FROM IdxSIDBStore WHERE SIDBStoreId = ? AND SealedTime = 0";

int archChunkToVerifyIsOrphanChunkPruningAllowedBody(ProcCall& call) {
    DBRowValues row;
    const int rc = call.queryOne(kAllowedSql, {call.input(0)}, row);
    if (rc != DB_OK) return rc;
    call.yield({asInt64(row[0]) > 0 ? 1LL : 0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archChunkToVerifyIsOrphanChunkPruningAllowed",
                              &archChunkToVerifyIsOrphanChunkPruningAllowedBody, {kAllowedSql});

}  // namespace
}  // namespace archmgr::catalog
