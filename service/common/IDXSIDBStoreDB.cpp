#include "service/common/IDXSIDBStoreDB.h"

#include "Db/Tbl/IdxSIDBStore.h"
#include "platform/mm/MMDebug.h"

int IDXSIDBStoreDB::getInfo(int storeId, IdxSIDBStore_t& rec, DBtran* tran) {
    clearError();
    IdxSIDBStore table(tran);
    if (tran == nullptr) table.setIsolationType(4);
    table.setWhere("SIDBStoreId = %d", storeId);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc != 0) {
        setError(rc, table.getErrorStr(rc));
        m_debug.Debug("IDXSIDBStoreDB::getInfo", "Failed to read dedup store [%d]: [%d] [%s]", storeId, rc,
                      table.getErrorStr(rc));
        return rc;
    }
    rec = *table.getDataPtr();
    return 0;
}
