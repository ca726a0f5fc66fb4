#pragma once
// The status of a job's work rows in the shared work table
// ArchChunkToReplicate, as archChunkToReplicateGetJobStatus gives it; the
// other handlers over that table call it with their own inputs. Inputs: job,
// keep partial chunks (1) or reset them (0). Status: errorCode 0, the job
// status (WorkJobStatus.h) and the counts of rows skipped because their
// backup job is aged on the destination copy, is marked not to be copied, or
// their media are outside the library.
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {

enum ChunkToReplicateJobStatusColumn {
    kJobStatusError,
    kJobStatus,
    kAgedSkipped,
    kDoNotCopySkipped,
    kMediaOutsideSkipped
};

int chunkToReplicateJobStatus(zk::db::ProcCall& call, zk::db::DBRowValues& status);
// The statements it runs, for the registration of each procedure that calls it.
std::vector<std::string> chunkToReplicateJobStatusStatements();

}  // namespace archmgr::catalog
