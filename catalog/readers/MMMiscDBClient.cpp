/*
 * Reads one client row by id, on the caller's transaction when one is given.
 */
#include "Db/Tbl/APP_Client.h"
#include "catalog/readers/MMMiscDB.h"
#include "platform/mm/MMDebug.h"

int MMMiscDB::getClientInfo(int clientId, APP_Client_t& rec, DBtran* tran) {
    clearError();
    APP_Client table(tran);
    // Only a read without a caller's transaction sets an isolation type; otherwise the table stays
    // as constructed.
    if (tran == nullptr) table.setIsolationType(4);
    table.setWhere("id = %d", clientId);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc != 0) {
        setError(rc, table.getErrorStr(rc));
        m_debug.Debug("MMMiscDB::getClientInfo", "Failed to read client [%d]: [%d] [%s]", clientId, rc,
                      table.getErrorStr(rc));
        return rc;
    }
    rec = *table.getDataPtr();
    return 0;
}
