// Body of the procedure archChunkToSFGetJobStatus: whether a synthetic-full
// job still has work, from its rows of the shared work table, as a
// replication job's status is found (ChunkToReplicateJobStatus.h). Inputs:
// job, keep partial chunks (1) or reset them (0). Output: one row, errorCode
// 0, the job status (3 work remains, 4 done) and the count of rows skipped
// because their backup job is aged on the destination copy.
#include "catalog/bodies/chunks/ChunkToReplicateJobStatus.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

int archChunkToSFGetJobStatusBody(ProcCall& call) {
    DBRowValues status;
    const int rc = chunkToReplicateJobStatus(call, status);
    if (rc == DB_OK) call.yield({status[kJobStatusError], status[kJobStatus], status[kAgedSkipped]});
    return rc;
}

const ProcRegistrar registrar("archChunkToSFGetJobStatus", &archChunkToSFGetJobStatusBody,
                              chunkToReplicateJobStatusStatements());

}  // namespace
}  // namespace archmgr::catalog
