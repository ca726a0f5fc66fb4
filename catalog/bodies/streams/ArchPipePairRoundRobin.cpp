// Body of the procedure archPipePairRoundRobin: the active interface pair
// between two clients (stored in either direction) that has served the fewest
// jobs, the lowest id among equals. A pick for a job (job id above 0) counts
// one use on the pair, so the jobs between two clients take the pairs in turn;
// configuration look-ups (job id 0) see the pair without taking a turn. The
// fourth and fifth inputs do not change the choice.
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kPairsSql =
    " FROM archPipeline"
    " WHERE isActive = 1 AND ((srcClientId = ?1 AND destClientId = ?2) OR (srcClientId = ?2 AND destClientId = ?1))"
    " ORDER BY useCount_h, id LIMIT 1";

constexpr const char* kOutputs = "srcClientId, destClientId, srcInterface, destInterface";

// Choosing the pair and counting its use is one statement, so choosers on
// several connections at once never take the same turn or fail on a stale
// read: the statement takes the write lock (waiting out the busy time-out)
// before it reads the counters. The counter starts over instead of overflowing.
const std::string kTakeTurnSql =
    std::string(
        "UPDATE archPipeline SET useCount_h = CASE WHEN useCount_h >= 2147483647 THEN 0 ELSE useCount_h + 1 END"
        " WHERE id = (SELECT id") +
    kPairsSql + ") RETURNING " + kOutputs;

const std::string kLookSql = std::string("SELECT ") + kOutputs + kPairsSql;

int pipePairRoundRobinBody(zk::db::ProcCall& call) {
    const bool forJob = call.intInput(2) > 0;
    std::vector<zk::db::DBRowValues> rows;
    int rc = call.query(forJob ? kTakeTurnSql : kLookSql, {call.intInput(0), call.intInput(1)}, rows);
    if (rc != zk::db::DB_OK) return rc;
    for (auto& row : rows) call.yield(std::move(row));
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("archPipePairRoundRobin", &pipePairRoundRobinBody, {kTakeTurnSql, kLookSql});

}  // namespace
}  // namespace archmgr::catalog
