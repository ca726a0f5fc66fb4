// Body of the procedure archGetBackupCopyScheduleInfo: the default backup copy
// (snap-to-tape) schedule of a storage policy, the task of type 2 on the
// policy with the lowest id. One row always: task 0 with both switches 0 when
// the policy has none; enabled 1 when the task is not disabled; plan
// associated 1 when the task belongs to a plan.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kScheduleSql =
    "SELECT taskId, CASE WHEN disabled = 0 THEN 1 ELSE 0 END, CASE WHEN planId > 0 THEN 1 ELSE 0 END "
    "FROM TM_Task WHERE archGroupId = ? AND taskType = 2 ORDER BY taskId LIMIT 1";

int archGetBackupCopyScheduleInfoBody(zk::db::ProcCall& call) {
    zk::db::DBRowValues row;
    int rc = call.queryOne(kScheduleSql, {call.intInput(0)}, row);
    if (rc == zk::db::DB_NO_DATA)
        row = {0LL, 0LL, 0LL};
    else if (rc != zk::db::DB_OK)
        return rc;
    call.yield(std::move(row));
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("archGetBackupCopyScheduleInfo", &archGetBackupCopyScheduleInfoBody,
                                       {kScheduleSql});

}  // namespace
}  // namespace archmgr::catalog
