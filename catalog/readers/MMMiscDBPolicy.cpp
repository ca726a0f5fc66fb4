/*
 * Looks up one storage policy row by id and copies it into the caller's record.
 */
#include "Db/Tbl/archGroup.h"
#include "catalog/readers/MMMiscDB.h"
#include "platform/mm/MMDebug.h"

int MMMiscDB::getSPInfo(int archGroupId, ArchGroup_t& rec, DBtran* tran) {
    clearError();
    ArchGroup table(tran);
    if (tran == nullptr) table.setIsolationType(4);
    table.setWhere("id = %d", archGroupId);
    const int rc = getOneRow(&table, false, -1, 0);
    // A policy that does not exist takes this path too: 100 is recorded and logged like a database
    // error.
    if (rc != 0) {
        setError(rc, table.getErrorStr(rc));
        m_debug.Debug("MMMiscDB::getSPInfo", "Failed to read storage policy [%d]: [%d] [%s]", archGroupId, rc,
                      table.getErrorStr(rc));
        return rc;
    }
    rec = *table.getDataPtr();
    return 0;
}
