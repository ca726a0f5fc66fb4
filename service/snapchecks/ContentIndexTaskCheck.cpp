// Whether a content-indexing task has work to do.
#include "Db/Proc/archRunnableCITaskPresent.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"

int ArchiveManagerHX::doesContentIndexingTaskNeedToRun(long long id, bool& needsToRun) {
    needsToRun = false;
    // An id too wide for its column names no task: nothing to run.
    const auto task = amhx::column32(static_cast<uint64_t>(id));
    if (!task) return amhx::kStatusSuccess;
    // The procedure's default isolation applies: the answer decides a run.
    ArchRunnableCITaskPresent present(nullptr);
    present.setValues(*task);
    const int rc = getOneRow(present, false, -1, 0);
    if (rc == zk::db::DB_OK) needsToRun = present.getDataPtr()->o_runnableCITaskPresent != 0;
    if (rc == zk::db::DB_OK || rc == zk::db::DB_NO_DATA) return amhx::kStatusSuccess;
    log().Debug("ArMgrHX::doesContentIndexingTaskNeedToRun", "%s", present.getErrorStr(rc));
    return ArchBaseError::getEventID(amhx::kStatusFailed);
}
