// Body of the procedure archChunkToReplicateInsert: turns the archive files
// that selection recorded for an auxiliary-copy job and a destination copy
// (archToBeCopiedAfile) into work rows, one per chunk of each file on the
// source copy, waiting for a reader. A chunk already in the work table of the
// job and copy keeps its row, so population can run again.
//
// Inputs: job, destination copy, destination stream, source copy, source
// stream (0: every stream), deployment order (3 keeps the local deployment's
// files only; 1 and 2 order the hand-out, not the population), 0 (for the
// auxiliary-copy manager, not used), reset partial chunks (assigned rows go
// back to waiting), new backup jobs only (only files of backup jobs without
// rows of the job and copy yet). Output: one row, retVal 0, the number of
// selected files left out because the source copy holds no valid copy of them
// with chunks (or, with order 3, they belong to another deployment), and the
// number of rows inserted.
#include <string>

#include "catalog/bodies/ChunkToReplicateStates.h"
#include "catalog/bodies/ChunkToReplicateWorkRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace state = chunktoreplicate;

enum Input {
    kJobId,
    kDestCopyId,
    kDestStream,
    kSrcCopyId,
    kSrcStream,
    kQuadrelOrder,
    kForAuxCopyManager,
    kResetPartialChunks,
    kNewBackupJobsOnly
};
constexpr long long kLocalDeploymentOnly = 3;

// Inputs: waiting, job, destination copy, assigned.
constexpr const char* kResetSql =
    "UPDATE ArchChunkToReplicate SET Status = ?, streamReaderID = 0"
    " WHERE AdminJobId = ? AND DestCopyId = ? AND Status = ?";

// Inputs: destination stream, source copy, job, destination copy, source
// stream twice, local-only flag, local deployment, new-jobs-only flag.
const std::string kInsertSql =
    std::string(state::kWorkRowInsert) + " FROM archToBeCopiedAfile S" + state::kWorkRowSources +
    " WHERE S.auxCopyJobId = ? AND S.destCopyId = ? AND (? <= 0 OR FC.streamNum = ?)"
    " AND (? = 0 OR S.quadrelId = ?)"
    " AND (? = 0 OR NOT EXISTS (SELECT 1 FROM ArchChunkToReplicate W WHERE W.AdminJobId = S.auxCopyJobId"
    " AND W.DestCopyId = S.destCopyId AND W.BackupJobId = S.backupJobId))"
    " ON CONFLICT DO NOTHING";

// Inputs: job, destination copy, local-only flag, local deployment, source copy.
constexpr const char* kSkippedSql =
    "SELECT COUNT(*) FROM archToBeCopiedAfile S WHERE S.auxCopyJobId = ? AND S.destCopyId = ?"
    " AND ((? <> 0 AND S.quadrelId <> ?) OR NOT EXISTS (SELECT 1 FROM archFileCopy FC"
    " JOIN archChunkMapping M ON M.archFileId = FC.archFileId AND M.quadrelId = FC.quadrelId"
    " AND M.archCopyId = FC.archCopyId"
    " WHERE FC.archFileId = S.archFileId AND FC.quadrelId = S.quadrelId AND FC.archCopyId = ? AND FC.isValid = 1))";

int archChunkToReplicateInsertBody(ProcCall& call) {
    const DBValue job = call.input(kJobId), destCopy = call.input(kDestCopyId);
    const DBValue localOnly(call.intInput(kQuadrelOrder) == kLocalDeploymentOnly ? 1LL : 0LL);
    const DBValue localDeployment(static_cast<long long>(state::kLocalDeployment));
    int rc = DB_OK;
    if (call.intInput(kResetPartialChunks) != 0) {
        rc = call.exec(kResetSql, {DBValue(static_cast<long long>(state::kWaiting)), job, destCopy,
                                   DBValue(static_cast<long long>(state::kAssigned))});
        if (rc != DB_OK) return rc;
    }
    rc = call.exec(kInsertSql, {call.input(kDestStream), call.input(kSrcCopyId), job, destCopy,
                                call.input(kSrcStream), call.input(kSrcStream), localOnly, localDeployment,
                                DBValue(call.intInput(kNewBackupJobsOnly) != 0 ? 1LL : 0LL)});
    if (rc != DB_OK) return rc;
    const long long inserted = call.changes();
    DBRowValues skipped;
    rc = call.queryOne(kSkippedSql, {job, destCopy, localOnly, localDeployment, call.input(kSrcCopyId)}, skipped);
    if (rc != DB_OK) return rc;
    call.yield({0LL, skipped[0], inserted});
    return DB_OK;
}

const ProcRegistrar registrar("archChunkToReplicateInsert", &archChunkToReplicateInsertBody,
                              {kResetSql, kInsertSql, kSkippedSql});

}  // namespace
}  // namespace archmgr::catalog
