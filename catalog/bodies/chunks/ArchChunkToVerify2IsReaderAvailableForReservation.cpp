// Body of the procedures archChunkToVerify2IsReaderAvailableForReservation and
// archChunkToRecoverDDBIsReaderAvailableForReservation: whether the job's
// resource manager can reserve a stream for stream readers with a source side
// only (of a data-verification or a dedup-database recovery job) now, that is
// whether the job has at least the number asked for (1 at least) of readers
// that hold no reservation yet.
//
// Inputs: job, readers wanted. Output: one row, 1 (available) or 0, and 0.
#include "catalog/bodies/chunks/ChunkToVerifyStates.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// Inputs: job, no destination.
constexpr const char* kUnreservedSql =
    "SELECT COUNT(*) FROM ArchJobStreamStatus WHERE JobId = ? AND DestCopyId = ? AND SrcRCId <= 0";

int isReaderAvailableBody(ProcCall& call) {
    DBRowValues unreserved;
    const int rc = call.queryOne(
        kUnreservedSql, {call.input(0), DBValue(static_cast<long long>(chunktoverify::kNoDestination))}, unreserved);
    if (rc != DB_OK) return rc;
    const long long wanted = call.intInput(1) > 1 ? call.intInput(1) : 1;
    call.yield({DBValue(asInt64(unreserved[0]) >= wanted ? 1LL : 0LL), DBValue(0LL)});
    return DB_OK;
}

const ProcRegistrar verification("archChunkToVerify2IsReaderAvailableForReservation", &isReaderAvailableBody,
                                 {kUnreservedSql});
const ProcRegistrar recovery("archChunkToRecoverDDBIsReaderAvailableForReservation", &isReaderAvailableBody,
                             {kUnreservedSql});

}  // namespace
}  // namespace archmgr::catalog
