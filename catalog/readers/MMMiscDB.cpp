/*
 * Reads one subclient row by id; a failure is recorded in the object's error state, logged and
 * returned.
 */
#include "catalog/readers/MMMiscDB.h"

#include "Db/Tbl/APP_Application.h"
#include "platform/mm/MMDebug.h"

int MMMiscDB::getSubClientInfo(int subclientId, APP_Application_t& rec, DBtran* tran)
{
    clearError();
    APP_Application table(tran);
    if (tran == nullptr)
        table.setIsolationType(4);
    table.setWhere("id = %d", subclientId);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc != 0) {
        setError(rc, table.getErrorStr(rc));
        m_debug.Debug("MMMiscDB::getSubClientInfo", "Failed to read subclient [%d]: [%d] [%s]", subclientId, rc,
                      table.getErrorStr(rc));
        return rc;
    }
    // Reached only after a successful read, so on a failure rec keeps what the caller had in it.
    rec = *table.getDataPtr();
    return 0;
}
