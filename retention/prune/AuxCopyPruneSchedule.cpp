// The next scheduled full backup of a subclient, as the scheduler's catalogue
// answers it.
#include "Db/Proc/TM_GetNextScheduleRunTime.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/BackupTypes.h"
#include "platform/db/DBResult.h"
#include "retention/prune/AuxCopyPruneManager.h"

namespace {
using archmgr::catalog::values::kFullBackup;
}  // namespace

// A result of 0 with nextTime 0 means that no run was found. A failure also leaves nextTime 0, so
// a caller that ignores the result, as selectJobForAuxCopy does, goes on as if nothing were
// scheduled.
int AuxCopyPruneManager::getNextFullScheduled(int appId, bool firstFlag, bool secondFlag, long& nextTime,
                                              DBtran* tran, int jobId) {
    nextTime = 0;
    TM_GetNextScheduleRunTime schedule(tran);
    amhx::readOutsideTran(schedule, tran);
    schedule.setValues(appId, kFullBackup, firstFlag ? 1 : 0, secondFlag ? 1 : 0, jobId);
    int fetched = 0;
    // Only the first row is fetched; an answer without rows is a normal outcome, not a failure.
    const int rc = getNextRow(schedule, &fetched, -1, 0);
    if (rc == zk::db::DB_OK) {
        nextTime = schedule.getDataPtr()->nextRunTime;
        return 0;
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    m_log.Debug("getNextFullScheduled", "AppId [%d]: Failed with error [%d] [%s]", appId, rc, schedule.getErrorStr(rc));
    return -1;
}
