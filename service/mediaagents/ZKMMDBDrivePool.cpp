/*
 * Looks up one drive pool row by its id. The stored error is cleared first and set again if the
 * read fails, and rec is written only on success, so a failed call leaves it unchanged.
 */
#include "service/mediaagents/ZKMMDBDrivePool.h"

#include "Db/Tbl/MMDrivePool.h"
#include "platform/mm/MMDebug.h"

int ZKMMDBDrivePool::getInfo(int drivePoolId, MMDrivePool_t& rec, DBtran* tran)
{
    clearError();
    MMDrivePool table(tran);
    if (tran == nullptr)
        table.setIsolationType(4);
    table.setWhere("DrivePoolId = %d", drivePoolId);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc != 0) {
        setError(rc, table.getErrorStr(rc));
        m_debug.Debug("ZKMMDBDrivePool::getInfo", "Failed to read drive pool [%d]: [%d] [%s]", drivePoolId, rc,
                      table.getErrorStr(rc));
        return rc;
    }
    rec = *table.getDataPtr();
    return 0;
}
