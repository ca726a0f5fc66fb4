// Body of the procedure archGetArchFileListByEncKeyId: the other archive file
// copies of a deployment and copy whose data key is one shared key. The job
// and the sixth input do not narrow the list.
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

// Inputs: job, deployment, copy, shared key id, archive file, option.
constexpr const char* kSharingSql =
    "SELECT archFileId, archCopyId, quadrelId FROM archFileCopy WHERE encKeyId = ? AND quadrelId = ?"
    " AND archCopyId = ? AND archFileId <> ? ORDER BY archFileId";

int archFilesSharingKeyBody(zk::db::ProcCall& call) {
    if (call.intInput(3) <= 0) return zk::db::DB_OK;
    return yieldQueryRows(call, kSharingSql, {call.input(3), call.input(1), call.input(2), call.input(4)});
}

const zk::db::ProcRegistrar registrar("archGetArchFileListByEncKeyId", &archFilesSharingKeyBody, {kSharingSql});

}  // namespace
}  // namespace archmgr::catalog
