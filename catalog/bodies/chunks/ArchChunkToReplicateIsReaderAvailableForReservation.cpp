// Body of the procedure archChunkToReplicateIsReaderAvailableForReservation:
// whether the job's resource manager can reserve streams for stream readers of
// an auxiliary-copy job now, that is whether the job has at least the number
// asked for (1 at least) of readers that hold no reservation yet.
//
// Inputs: job, readers wanted. Output: one row, 1 (available) or 0, and 0.
#include "catalog/bodies/streams/ReplicationReaderBodies.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog::replicationreaders {
namespace {

using namespace zk::db;

// Input: job.
constexpr const char* kUnreservedSql =
    "SELECT COUNT(*) FROM (SELECT StreamReaderId FROM ArchJobStreamStatus WHERE JobId = ? GROUP BY StreamReaderId"
    " HAVING MAX(SrcRCId) <= 0 AND MAX(DestRCId) <= 0)";

const ProcRegistrar registrar("archChunkToReplicateIsReaderAvailableForReservation", &readerAvailable,
                              availabilityStatements());

}  // namespace

int readerAvailable(ProcCall& call) {
    DBRowValues unreserved;
    const int rc = call.queryOne(kUnreservedSql, {call.input(0)}, unreserved);
    if (rc != DB_OK) return rc;
    const long long wanted = call.intInput(1) > 1 ? call.intInput(1) : 1;
    call.yield({DBValue(asInt64(unreserved[0]) >= wanted ? 1LL : 0LL), DBValue(0LL)});
    return DB_OK;
}

std::vector<std::string> availabilityStatements() { return {kUnreservedSql}; }

}  // namespace archmgr::catalog::replicationreaders
