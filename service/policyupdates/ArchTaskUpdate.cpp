// Rewriting a row of the task table, such as the store-sealing task of a
// dedup copy, on the caller's transaction or in one of the update's own.
#include "Db/Tbl/archTask.h"
#include "catalog/access/OwnTransaction.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/common/MonthlyTask.h"

// The calendar is not used: a task's period is its own.
int ArchiveManagerHX::updateArchTask(ArchTask_t& task, int, DBtran* tran) {
    return amhx::onCallerOrOwnTran(tran, log(), "ArMgrHX::updateArchTask", "updateArchTask", [&](DBtran* t) {
        amhx::common::anchorMonthlyTask(task);
        ArchTask update(t);
        update.setValues(&task);
        // A task id without a row changes nothing and is no failure.
        if (int rc = update.rowUpdate(nullptr); rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) {
            log().debug("ArMgrHX::updateArchTask Error updating archTask for id [%d]: %s", task.id,
                        update.getErrorStr(rc));
            return amhx::kStatusFailed;
        }
        return 0;
    });
}
