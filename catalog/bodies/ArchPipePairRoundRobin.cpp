// Body of the procedure archPipePairRoundRobin: the active interface pair
// between two clients (stored in either direction) that has served the fewest
// jobs, the lowest id among equals. A pick for a job (job id above 0) counts
// one use on the pair, so the jobs between two clients take the pairs in turn;
// configuration look-ups (job id 0) see the pair without taking a turn. The
// fourth and fifth inputs do not change the choice.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kPickSql =
    "SELECT srcClientId, destClientId, srcInterface, destInterface, id FROM archPipeline"
    " WHERE isActive = 1 AND ((srcClientId = ?1 AND destClientId = ?2) OR (srcClientId = ?2 AND destClientId = ?1))"
    " ORDER BY useCount_h, id LIMIT 1";

// The counter starts over instead of overflowing.
constexpr const char* kTakeTurnSql =
    "UPDATE archPipeline SET useCount_h = CASE WHEN useCount_h >= 2147483647 THEN 0 ELSE useCount_h + 1 END"
    " WHERE id = ?1";

constexpr size_t kPairId = 4;

int pipePairRoundRobinBody(zk::db::ProcCall& call) {
    zk::db::DBRowValues row;
    int rc = call.queryOne(kPickSql, {call.intInput(0), call.intInput(1)}, row);
    if (rc == zk::db::DB_NO_DATA) return zk::db::DB_OK;
    if (rc != zk::db::DB_OK) return rc;
    if (call.intInput(2) > 0) {
        rc = call.exec(kTakeTurnSql, {row[kPairId]});
        if (rc != zk::db::DB_OK) return rc;
    }
    row.pop_back();  // the id is not an output column
    call.yield(std::move(row));
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("archPipePairRoundRobin", &pipePairRoundRobinBody);

}  // namespace
}  // namespace archmgr::catalog
