/*
 * Reads one control host by its id. A failure is recorded in the object's error state, logged and
 * returned.
 */
#include "service/common/SMControlHostDB.h"

#include "Db/Tbl/SMControlHost.h"
#include "platform/mm/MMDebug.h"

int SMControlHostDB::getInfo(int controlHostId, SMControlHost_t& rec, DBtran* tran) {
    clearError();
    SMControlHost table(tran);
    if (tran == nullptr) table.setIsolationType(4);
    table.setWhere("ControlHostId = %d", controlHostId);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc != 0) {
        setError(rc, table.getErrorStr(rc));
        m_debug.Debug("SMControlHostDB::getInfo", "Failed to read control host [%d]: [%d] [%s]", controlHostId, rc,
                      table.getErrorStr(rc));
        return rc;
    }
    // The record is written only on success; after a failure it still holds what the caller had in
    // it.
    rec = *table.getDataPtr();
    return 0;
}
