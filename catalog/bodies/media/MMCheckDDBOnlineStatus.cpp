// Body of the procedure MMCheckDDBOnlineStatus: whether a dedup store can
// take a job's signatures now. A store is online while its row exists with
// Status 0; for any other store the answer carries the dedupe flag 0x100000,
// which keeps the job from looking signatures up in the store. The copy and
// the third input do not change the answer.
#include <string>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

const std::string kStateSql =
    "SELECT ?1, CASE WHEN EXISTS (SELECT 1 FROM IdxSIDBStore WHERE SIDBStoreId = ?1 AND Status = 0)"
    " THEN 0 ELSE 1048576 END";

int storeStateBody(zk::db::ProcCall& call) {
    zk::db::DBRowValues row;
    const int rc = call.queryOne(kStateSql, {call.intInput(0)}, row);
    if (rc != zk::db::DB_OK) return rc;
    call.yield(std::move(row));
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("MMCheckDDBOnlineStatus", &storeStateBody, {kStateSql});

}  // namespace
}  // namespace archmgr::catalog
