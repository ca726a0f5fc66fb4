// Body of the procedure archChunkToSFHandleFailedReportStatus: a
// synthetic-full reader failed to read or write a chunk for one destination
// copy. The job's work rows are rows of the shared work table, so the failure
// is recorded as a replication reader's is (ChunkToReplicateFailure.h): the
// rows the reader holds fail and wait for a reader again, and the reply
// names the failed side. The inputs are those of the replication procedure
// without its last.
#include "catalog/bodies/chunks/ChunkToReplicateFailure.h"

namespace archmgr::catalog {
namespace {

const zk::db::ProcRegistrar registrar("archChunkToSFHandleFailedReportStatus", &recordFailedChunkCopy,
                                      recordFailedChunkCopyStatements());

}  // namespace
}  // namespace archmgr::catalog
