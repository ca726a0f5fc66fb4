/*
 * Reads dedup store rows and changes two pieces of state kept for them: the verification bits in
 * ExtendedFlags and the rows of IdxSIDBMaintenanceStatus. setDDBVerficationInProgress goes through
 * getInfo before its update, while SetMaintenanceStatus first resolves its id to substores and
 * then runs one statement per substore. Failures are left in the inherited error state and logged
 * through m_debug.
 */
#include "catalog/access/IDXSIDBStoreDB.h"

#include "Db/Tbl/IdxSIDBStore.h"
#include "platform/db/DBQuery.h"
#include "platform/db/DBValue.h"
#include "platform/mm/MMDebug.h"
#include "platform/seams/Seams.h"

namespace {

// ?1 1 when ?2 names a substore, else 0 and ?2 names the store.
constexpr const char* kSubStoresSql =
    "SELECT SIDBStoreId, SubStoreId FROM IdxSIDBSubStore"
    " WHERE (?1 = 0 AND SIDBStoreId = ?2) OR (?1 <> 0 AND SubStoreId = ?2) ORDER BY SIDBStoreId, SubStoreId";
// The conflict clause keeps one row per substore, so setting a new status replaces the earlier one
// instead of adding a second row.
constexpr const char* kSetSql =
    "INSERT INTO IdxSIDBMaintenanceStatus (SIDBStoreId, SubStoreId, Status, ModifiedTime) VALUES (?, ?, ?, ?)"
    " ON CONFLICT (SIDBStoreId, SubStoreId) DO UPDATE SET Status = excluded.Status,"
    " ModifiedTime = excluded.ModifiedTime";
// Status is part of the match: clearing status 2 leaves a substore alone whose row holds status 3.
constexpr const char* kClearSql =
    "DELETE FROM IdxSIDBMaintenanceStatus WHERE SIDBStoreId = ? AND SubStoreId = ? AND Status = ?";

}  // namespace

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
    // Copied only after a successful read, so rec keeps its old contents on failure.
    rec = *table.getDataPtr();
    return 0;
}

int IDXSIDBStoreDB::setDDBVerficationInProgress(int storeId, bool inProgress, int& errorCode, DBtran* tran,
                                                bool allowBackup) {
    errorCode = 0;
    IdxSIDBStore_t store;
    // Only the result matters here, the record itself is not used. When this fails errorCode stays
    // 0, and the database's code is found through getDBError.
    if (getInfo(storeId, store, tran) != 0) return -1;
    // Both bits are always dropped first, so a hold left by an earlier call does not outlive a
    // later call with allowBackup true. With flags 0x5, starting without backups gives
    // 0x300000005, starting with them 0x100000005, and ending gives 0x5 again.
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
        errorCode = rc;
    }
    return 0;
}

int IDXSIDBStoreDB::SetMaintenanceStatus(int id, bool isSubStore, bool set, int status, DBtran* tran,
                                         std::vector<MMDDBSetMaintenanceStatus_t>& changed) {
    using namespace zk::db;
    clearError();
    std::vector<DBRowValues> subStores;
    int rc = queryRows(tran, kSubStoresSql, {isSubStore ? 1LL : 0LL, static_cast<long long>(id)}, subStores);
    for (const DBRowValues& subStore : subStores) {
        // Tested before each statement, so this stops the loop after a failed statement as well as
        // after a failed query. Records already appended to changed stay there.
        if (rc != DB_OK) break;
        rc = set ? execStatement(tran, kSetSql, {subStore[0], subStore[1], static_cast<long long>(status),
                                                 static_cast<long long>(zk::seams::nowSeconds())})
                 : execStatement(tran, kClearSql, {subStore[0], subStore[1], static_cast<long long>(status)});
        // A statement that touched no row is not an error, but its substore is not reported as
        // changed.
        if (rc == DB_NO_DATA) {
            rc = DB_OK;
            continue;
        }
        if (rc == DB_OK)
            changed.push_back({static_cast<int>(asInt64(subStore[0])), static_cast<int>(asInt64(subStore[1])),
                               status});
    }
    if (rc != DB_OK) {
        setError(rc, "");
        m_debug.Debug("IDXSIDBStoreDB::SetMaintenanceStatus", "Failed to set the maintenance status of [%d]: [%d]",
                      id, rc);
    }
    return rc;
}
