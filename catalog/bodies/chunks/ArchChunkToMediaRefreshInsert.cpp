// Body of the procedure archChunkToMediaRefreshInsert: turns the archive-file
// copies that media refresh added to a transitive copy (archFileCopy rows of
// the destination copy, archMediaRefreshingAddArchFileCopy) into the media
// refresh job's work rows, one per chunk of each file on the source copy,
// waiting for a reader. The rows are those of the auxiliary-copy insert, so
// the replication readers, next chunks and job status hand them out as they
// are; a chunk that already has its row keeps it.
//
// Inputs as archChunkToReplicateInsert's: job, destination (transitive) copy,
// destination stream, source copy, source stream (0: every stream),
// deployment order (3 keeps the local deployment's files only), 0 (not used),
// reset partial chunks, and the second flag, which keeps as there only backup
// jobs that have no row of the job and copy yet. Output: one row, retVal 0,
// the added files left out because the source copy holds no valid copy of
// them with chunks (or, with order 3, they belong to another deployment), and
// the number of rows inserted.
#include <string>

#include "catalog/bodies/chunks/ChunkToReplicateWorkRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
using namespace chunktoreplicate;

// The archive-file copies of the transitive copy as the set S of the job.
// Inputs: job, destination copy.
constexpr const char* kAddedFiles =
    " FROM (SELECT ? AS auxCopyJobId, A.jobId AS backupJobId, T.archFileId, T.quadrelId, T.archCopyId AS destCopyId"
    " FROM archFileCopy T JOIN archFile A ON A.id = T.archFileId AND A.quadrelId = T.quadrelId"
    " WHERE T.archCopyId = ?) S";

// Inputs: destination stream, job, destination copy, source copy, source
// stream twice, local-only flag, local deployment, new-jobs-only flag.
const std::string kInsertSql =
    std::string(kWorkRowInsert) + kAddedFiles + kWorkRowSources + " WHERE" + kWorkRowStreamAndDeployment +
    kWorkRowNewJobsOnly + " ON CONFLICT DO NOTHING";

// Inputs: destination copy, local-only flag, local deployment, source copy.
const std::string kSkippedSql =
    std::string("SELECT COUNT(*) FROM archFileCopy S WHERE S.archCopyId = ? AND ((? <> 0 AND S.quadrelId <> ?) OR") +
    kNoSourceChunks + ")";

int archChunkToMediaRefreshInsertBody(ProcCall& call) {
    const DBValue job = call.input(kJobId), destCopy = call.input(kDestCopyId), srcCopy = call.input(kSrcCopyId);
    const DBValue localOnly = localOnlyFlag(call);
    return populateWorkRows(
        call,
        {kInsertSql, {call.input(kDestStream), job, destCopy, srcCopy, call.input(kSrcStream), call.input(kSrcStream),
                      localOnly, localDeployment(), DBValue(call.intInput(kNewBackupJobsOnly) != 0 ? 1LL : 0LL)}},
        {kSkippedSql, {destCopy, localOnly, localDeployment(), srcCopy}});
}

const ProcRegistrar registrar("archChunkToMediaRefreshInsert", &archChunkToMediaRefreshInsertBody,
                              {kWorkRowResetSql, kInsertSql, kSkippedSql});

}  // namespace
}  // namespace archmgr::catalog
