// One row of the task table (the schedules of copy maintenance such as
// sealing a dedup store), on the caller's transaction or in one of the
// creation's own.
#include "Db/Tbl/archTask.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/common/MonthlyTask.h"

using amhx::kStatusFailed;

namespace {


// A new task has never run.
void prepareNewTask(ArchTask_t& task) {
    amhx::common::anchorMonthlyTask(task);
    task.lastEvent.clear();
}

}  // namespace

// The calendar is not used: a task's period is its own.
int ArchiveManagerHX::createArchTask(ArchTask_t& task, int, DBtran* caller, int& taskId) {
    amhx::CallerOrOwnTran tran(caller);
    if (int rc = tran.start(); rc != zk::db::DB_OK) {
        log().debug("Error starting transaction in ArMgrHX::createArchTask() - %s", tran.errorText(rc));
        return kStatusFailed;
    }
    prepareNewTask(task);
    ArchTask insert(tran.get());
    insert.setValues(&task);
    if (int rc = insert.rowInsert(true); rc != zk::db::DB_OK) {
        log().debug("Error inserting row in ArMgrHX::createArchTask: %s", insert.getErrorStr(rc));
        tran.rollback();
        return kStatusFailed;
    }
    taskId = insert.getDataPtr()->id;
    const int rc = tran.commit();
    if (rc != zk::db::DB_OK)
        log().debug("Error committing transaction in ArMgrHX::createArchTask() - [%d, %s]", rc, tran.errorText(rc));
    return rc;
}
