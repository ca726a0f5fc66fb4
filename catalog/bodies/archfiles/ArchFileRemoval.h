#pragma once
// Removal of one archive file with everything that refers to it: its chunk
// mappings, dedup-store keys and copies, then the file itself. Shared by the
// procedures that delete archive files, so that none leaves rows behind that
// name a file that is gone.
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {

// The statements removeArchFile runs, for the registrars of its users.
const std::vector<std::string>& archFileRemovalStatements();

// Removes archive file {archFileId, quadrelId} (nothing when there is none):
// 0, or the code of the statement that failed.
int removeArchFile(zk::db::ProcCall& call, long long archFileId, long long quadrelId);

}  // namespace archmgr::catalog
