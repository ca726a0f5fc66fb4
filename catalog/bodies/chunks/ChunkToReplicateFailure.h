#pragma once
// A stream reader's failed chunk for one destination copy, recorded in the
// shared work table ArchChunkToReplicate with the names of the failed side:
// the body of archChunkToReplicateHandleFailedReportStatus, which the other
// handlers over that table call with their own inputs. Inputs, in order: job,
// chunk, chunk deployment, source copy and stream, destination copy and
// stream, reader, failed on the source (1) or the destination (0), the two
// failure values, report type (a further input is not read). Output: the row
// of the family, o_error 0.
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {

int recordFailedChunkCopy(zk::db::ProcCall& call);
// The statements it runs, for the registration of each procedure that calls it.
std::vector<std::string> recordFailedChunkCopyStatements();

}  // namespace archmgr::catalog
