/*
 * Reads dedup sub-store rows, either singly or as a heap array, and looks up a sub-store's access
 * path. Each reader clears the inherited error state first and fills its output only on success,
 * so after a failure the caller has just the returned code and the stored error. An array from
 * getListBySIDBStoreId belongs to the caller until it is passed to DeleteList.
 */
#include "catalog/access/IDXSIDBSubStoreDB.h"

#include <vector>

#include "Db/Tbl/IdxSIDBSubStore.h"
#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"
#include "platform/mm/MMDebug.h"

int IDXSIDBSubStoreDB::getListBySIDBStoreId(int storeId, int quadrelId, IdxSIDBSubStore_t*& list, int& count,
                                            DBtran* tran) {
    clearError();
    // Reset before the read, so a failure leaves a null list and a zero count. An array that list
    // still points to is not freed here; the caller releases it beforehand.
    list = nullptr;
    count = 0;
    IdxSIDBSubStore table(tran);
    if (tran == nullptr) table.setIsolationType(4);
    table.setWhere("SIDBStoreId = %d AND quadrelId = %d", storeId, quadrelId);
    table.setOrderBy("SubStoreId");
    // Rows are gathered here first because their number is known only at the end, and a read that
    // breaks off midway then leaves no array to free.
    std::vector<IdxSIDBSubStore_t> rows;
    int state = 0;
    int rc;
    while ((rc = getNextRow(&table, &state, -1, 0)) == zk::db::DB_OK) rows.push_back(*table.getDataPtr());
    // DB_NO_DATA is the normal end of the rows; another code means that the list would be
    // incomplete, so nothing is handed out.
    if (rc != zk::db::DB_NO_DATA) {
        setError(rc, table.getErrorStr(rc));
        m_debug.Debug("IDXSIDBSubStoreDB::getListBySIDBStoreId",
                      "Failed to read the sub-stores of store [%d]: [%d] [%s]", storeId, rc, table.getErrorStr(rc));
        return rc;
    }
    if (rows.empty()) return 0;
    list = new IdxSIDBSubStore_t[rows.size()];
    for (size_t i = 0; i < rows.size(); ++i) list[i] = rows[i];
    count = static_cast<int>(rows.size());
    return 0;
}

void IDXSIDBSubStoreDB::DeleteList(IdxSIDBSubStore_t*& list, const char*, int) {
    // Matches the new[] of getListBySIDBStoreId; a null list is fine, since delete[] then does
    // nothing.
    delete[] list;
    list = nullptr;
}

int IDXSIDBSubStoreDB::getInfo(int storeId, int subStoreId, int quadrelId, IdxSIDBSubStore_t& rec, DBtran* tran) {
    clearError();
    IdxSIDBSubStore table(tran);
    if (tran == nullptr) table.setIsolationType(4);
    // For storeId 0 the first test becomes 0 = 0 and lets every store through; for storeId 7 it
    // reads 7 = 0 OR SIDBStoreId = 7 and so filters by store.
    table.setWhere("(%d = 0 OR SIDBStoreId = %d) AND SubStoreId = %d AND quadrelId = %d", storeId, storeId,
                   subStoreId, quadrelId);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        setError(rc, table.getErrorStr(rc));
        m_debug.Debug("IDXSIDBSubStoreDB::getInfo", "Failed to read sub-store [%d]: [%d] [%s]", subStoreId, rc,
                      table.getErrorStr(rc));
        return rc;
    }
    rec = *table.getDataPtr();
    return 0;
}

int IDXSIDBSubStoreDB::getAccessPathForSubStore(int subStoreId, std::string& path, DBtran* tran) {
    clearError();
    zk::db::DBRowValues row;
    std::string error;
    const int rc = zk::db::queryOneRow(tran,
                                       "SELECT P.Path FROM IdxSIDBSubStore S CROSS JOIN IdxAccessPath P"
                                       " ON P.IdxAccessPathId = S.IdxAccessPathId WHERE S.SubStoreId = ?",
                                       {static_cast<long long>(subStoreId)}, row, &error);
    if (rc != zk::db::DB_OK) {
        // A missing row gets a fixed text, other failures the database's own. Unlike the other
        // readers here, this one writes no log line.
        setError(rc, rc == zk::db::DB_NO_DATA ? "no access path of the sub-store" : error);
        return rc;
    }
    path = zk::db::asText(row[0]);
    return 0;
}
