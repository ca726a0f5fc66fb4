/*
 * Reads a dedup store's row and marks the store as being under verification. Both methods record a
 * database failure with setError and log it, and getInfo clears the previous error first.
 * setDDBVerficationInProgress starts with getInfo, so a store that cannot be read is not updated.
 */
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

int IDXSIDBStoreDB::setDDBVerficationInProgress(int storeId, bool inProgress, int& errorCode, DBtran* tran,
                                                bool allowBackup) {
    errorCode = 0;
    IdxSIDBStore_t store;
    if (getInfo(storeId, store, tran) != 0) return -1;
    // The mask kept drops both verification bits, and mark puts back the wanted ones: both when
    // verification starts without allowBackup, only the first when it starts with it, and neither
    // when it ends.
    const long long kept = ~(kDDBVerificationInProgress | kBackupsHeldForVerification);
    const long long mark =
        inProgress ? kDDBVerificationInProgress | (allowBackup ? 0 : kBackupsHeldForVerification) : 0;
    IdxSIDBStore table(tran);
    table.setWhere("SIDBStoreId = %d", storeId);
    // One statement, so that a concurrent change of the store's other bits is kept.
    if (const int rc = table.rowUpdate("ExtendedFlags = (ExtendedFlags & %lld) | %lld", kept, mark); rc != 0) {
        setError(rc, table.getErrorStr(rc));
        m_debug.Debug("IDXSIDBStoreDB::setDDBVerficationInProgress", "Failed to mark dedup store [%d]: [%d] [%s]",
                      storeId, rc, table.getErrorStr(rc));
        // A failed update is reported through errorCode alone, as the method still returns 0. A
        // return of -1 means the store could not be read, and errorCode is then 0.
        errorCode = rc;
    }
    return 0;
}
