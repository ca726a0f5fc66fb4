/*
 * Lists subclients and backup sets from the catalogue into parallel vectors. Both methods run one
 * query into local rows, return early on a database error with the caller's vectors untouched, and
 * otherwise append, so earlier entries stay and repeated calls accumulate. Ordering by id keeps
 * the result stable between calls.
 */
#include "platform/clients/ClientApplicationList.h"

#include "platform/db/DBQuery.h"
#include "platform/db/DBValue.h"

int ClientApplicationList::getSubclientList(std::vector<unsigned long>& ids, std::vector<std::string>& names,
                                            int appType, unsigned long backupSetId, void*, int) {
    std::vector<zk::db::DBRowValues> rows;
    // Runs without a transaction, as the method takes none from its caller.
    int rc = zk::db::queryRows(nullptr,
                               "SELECT id, subclientName FROM APP_Application WHERE backupSet = ? AND appTypeId = ?"
                               " ORDER BY id",
                               {static_cast<long long>(backupSetId), static_cast<long long>(appType)}, rows);
    if (rc != 0) return rc;
    for (const auto& row : rows) {
        ids.push_back(static_cast<unsigned long>(zk::db::asInt64(row[0])));
        names.push_back(zk::db::asText(row[1]));
    }
    return 0;
}

int ClientApplicationList::getBackupSetList(std::vector<unsigned long>& ids, std::vector<std::string>& names,
                                            std::vector<unsigned long>& flags, unsigned long clientId,
                                            unsigned long appType, unsigned long instanceId, DBtran* tran, int) {
    std::vector<zk::db::DBRowValues> rows;
    // The instance id is bound twice: with 0 the first test is true for every row and the instance
    // no longer matters, while with 5 only rows of instance 5 pass. Using IN rather than a join
    // lists a set once however many subclients it has. A null status is read as 0.
    int rc = zk::db::queryRows(tran,
                               "SELECT B.id, B.name, COALESCE(B.status, 0) FROM APP_BackupSetName B WHERE B.id IN"
                               " (SELECT backupSet FROM APP_Application WHERE clientId = ? AND appTypeId = ?"
                               " AND (? = 0 OR instance = ?)) ORDER BY B.id",
                               {static_cast<long long>(clientId), static_cast<long long>(appType),
                                static_cast<long long>(instanceId), static_cast<long long>(instanceId)},
                               rows);
    if (rc != 0) return rc;
    for (const auto& row : rows) {
        ids.push_back(static_cast<unsigned long>(zk::db::asInt64(row[0])));
        names.push_back(zk::db::asText(row[1]));
        flags.push_back(static_cast<unsigned long>(zk::db::asInt64(row[2])));
    }
    return 0;
}
