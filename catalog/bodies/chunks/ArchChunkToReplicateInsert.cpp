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

#include "catalog/bodies/chunks/ChunkToReplicateWorkRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
using namespace chunktoreplicate;

// Inputs: destination stream, source copy, job, destination copy, source
// stream twice, local-only flag, local deployment, new-jobs-only flag.
const std::string kInsertSql =
    std::string(kWorkRowInsert) + " FROM archToBeCopiedAfile S" + kWorkRowSources +
    " WHERE S.auxCopyJobId = ? AND S.destCopyId = ? AND" + kWorkRowStreamAndDeployment + kWorkRowNewJobsOnly +
    " ON CONFLICT DO NOTHING";

// Inputs: job, destination copy, local-only flag, local deployment, source copy.
const std::string kSkippedSql =
    std::string("SELECT COUNT(*) FROM archToBeCopiedAfile S WHERE S.auxCopyJobId = ? AND S.destCopyId = ?"
                " AND ((? <> 0 AND S.quadrelId <> ?) OR") + kNoSourceChunks + ")";

int archChunkToReplicateInsertBody(ProcCall& call) {
    const DBValue job = call.input(kJobId), destCopy = call.input(kDestCopyId), srcCopy = call.input(kSrcCopyId);
    const DBValue localOnly = localOnlyFlag(call);
    return populateWorkRows(
        call,
        {kInsertSql, {call.input(kDestStream), srcCopy, job, destCopy, call.input(kSrcStream), call.input(kSrcStream),
                      localOnly, localDeployment(), DBValue(call.intInput(kNewBackupJobsOnly) != 0 ? 1LL : 0LL)}},
        {kSkippedSql, {job, destCopy, localOnly, localDeployment(), srcCopy}});
}

const ProcRegistrar registrar("archChunkToReplicateInsert", &archChunkToReplicateInsertBody,
                              {kWorkRowResetSql, kInsertSql, kSkippedSql});

}  // namespace
}  // namespace archmgr::catalog
