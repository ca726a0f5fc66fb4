// Whether a subclient's snapshot jobs still wait in a storage policy for their
// backup copy, as the catalogue's procedure answers it.
#include "Db/Proc/archHasJobsPendingMaterialize.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"

int ArchiveManagerHX::hasJobsPendingMaterialize(int appId, int archGroupId, int& status, int mode) {
    ArchHasJobsPendingMaterialize pending(nullptr);
    pending.setIsolationType(amhx::kIsolationNoTran);
    pending.setValues(appId, archGroupId, mode);
    const int rc = getOneRow(pending, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Debug("ArMgrHX::hasJobsPendingMaterialize", "Error ArchHasJobsPendingMaterialize: [%d/%s]", rc,
                    pending.getErrorStr(rc));
        return rc;
    }
    status = pending.getDataPtr()->o_status;
    return 0;
}
