// Body of the procedure TM_AddEntityToTask: puts a subclient (first input) or
// a policy copy (eighth input) on the deployment's default schedule of the
// kind in the last input. An entity already on that schedule stays as it is.
// The other inputs are always 0 and not read.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kAddSql =
    "INSERT INTO TM_DefaultScheduleEntity (scheduleKind, appId, copyId) VALUES (?, ?, ?)"
    " ON CONFLICT (scheduleKind, appId, copyId) DO NOTHING";

constexpr size_t kAppInput = 0, kCopyInput = 7, kKindInput = 9;

int addEntityToTaskBody(zk::db::ProcCall& call) {
    return call.exec(kAddSql, {call.input(kKindInput), call.input(kAppInput), call.input(kCopyInput)});
}

const zk::db::ProcRegistrar registrar("TM_AddEntityToTask", &addEntityToTaskBody, {kAddSql});

}  // namespace
}  // namespace archmgr::catalog
