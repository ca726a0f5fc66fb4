// Body of the procedure archFileClose: an archive file closed on one copy once
// its writer finalised it. Both flag words the writer sends are added to the
// archive file copy's flags (their bits do not overlap); the storage policy
// input is not needed to find the row.
//
// Inputs: archive file, deployment, storage policy, copy, close flags, extra
// close flags. Output: retVal 0 closed, 1 the archive file has no row on that
// copy (nothing changed).
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kArchFileId, kQuadrelId, kArchGroupId, kArchCopyId, kCloseFlags, kCloseExtraFlags };

constexpr long long kNoSuchCopy = 1;

constexpr const char* kCloseSql =
    "UPDATE archFileCopy SET flags = flags | ? | ? WHERE archFileId = ? AND quadrelId = ? AND archCopyId = ?";

int archFileCloseBody(ProcCall& call) {
    int rc = call.exec(kCloseSql, {call.input(kCloseFlags), call.input(kCloseExtraFlags), call.input(kArchFileId),
                                   call.input(kQuadrelId), call.input(kArchCopyId)});
    if (rc != DB_OK) return rc;
    call.yield({call.changes() > 0 ? 0LL : kNoSuchCopy});
    return DB_OK;
}

const ProcRegistrar registrar("archFileClose", &archFileCloseBody, {kCloseSql});

}  // namespace
}  // namespace archmgr::catalog
