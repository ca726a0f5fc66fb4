// Body of the procedure archChunkToSFInsert: the work rows of a synthetic-full
// job read from one source copy for its destination copy, in the shared work
// table ArchChunkToReplicate (AdminJobId the job). They are the chunks of the
// job's archive files (SyntheticFullFiles.h) whose first source copy is this
// one, waiting for a reader. A chunk that has its row keeps it, so the
// population can run again; a new attempt first puts the rows that readers of
// this source copy held back to waiting.
//
// Inputs: job, destination copy, source copy, new attempt (1 or 0). Output:
// one row, retVal 0 and the number of the job's archive files that no source
// copy holds valid (they are left out).
#include <string>
#include <vector>

#include "catalog/bodies/archfiles/SyntheticFullFiles.h"
#include "catalog/bodies/chunks/ChunkToReplicateWorkRows.h"
#include "catalog/values/ChunkToReplicateStates.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace state = chunktoreplicate;
namespace sf = syntheticfull;

enum Input { kJobId, kDestCopyId, kSrcCopyId, kNewAttempt };
constexpr long long kNoDestinationStream = 0;

// Inputs: waiting, job, source copy, assigned.
constexpr const char* kResetSql =
    "UPDATE ArchChunkToReplicate SET Status = ?, streamReaderID = 0"
    " WHERE AdminJobId = ? AND SrcCopyId = ? AND Status = ?";

// Inputs: destination stream, destination copy, job, source copy.
const std::string kInsertSql = std::string(state::kWorkRowInsert) + " FROM (SELECT Files.*, ? AS destCopyId FROM (" +
                               sf::kJobFiles + ") Files) S" + state::kWorkRowSources + " WHERE NOT " +
                               sf::kHeldBySource + " AND E.archCopyId < FC.archCopyId) ON CONFLICT DO NOTHING";

int archChunkToSFInsertBody(ProcCall& call) {
    const DBValue job = call.input(kJobId), srcCopy = call.input(kSrcCopyId);
    int rc = DB_OK;
    if (call.intInput(kNewAttempt) != 0)
        rc = call.exec(kResetSql, {static_cast<long long>(state::kWaiting), job, srcCopy,
                                   static_cast<long long>(state::kAssigned)});
    if (rc == DB_OK) rc = call.exec(kInsertSql, {kNoDestinationStream, call.input(kDestCopyId), job, srcCopy});
    std::vector<DBRowValues> unheld;
    if (rc == DB_OK) rc = call.query(sf::unheldFilesSql(), {job}, unheld);
    if (rc != DB_OK) return rc;
    call.yield({0LL, static_cast<long long>(unheld.size())});
    return DB_OK;
}

const ProcRegistrar registrar("archChunkToSFInsert", &archChunkToSFInsertBody,
                              {kResetSql, kInsertSql, sf::unheldFilesSql()});

}  // namespace
}  // namespace archmgr::catalog
