// One row of the task table by its id. Read outside any transaction.
#include "Db/Tbl/archTask.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"

int ArchiveManagerHX::lookupArchTask(int taskId, ArchTask_t& task) {
    ArchTask table(nullptr);
    table.setIsolationType(amhx::kIsolationNoTran);
    table.setWhere("id = %d", taskId);
    const int rc = getOneRow(table, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Debug("ArMgrHX::lookupArchTask", "lookupArchTask: %s", table.getErrorStr(rc));
        return rc;
    }
    task = *table.getDataPtr();
    return 0;
}
