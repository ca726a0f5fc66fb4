// A client's agents and their default backup sets.
#include "platform/clients/AppIdInfo.h"
#include "platform/clients/ClientApplicationList.h"
#include "platform/db/DBQuery.h"

// Rows are collected in a local list first, so a failed query leaves the caller's lists untouched.
// Each row adds one entry to both lists, which keeps types[i] and names[i] together if they
// started at equal length.
int ClientApplicationList::getApplicationTypes(std::vector<unsigned long>& types, std::vector<std::string>& names,
                                               unsigned long clientId, DBtran* tran, int) {
    std::vector<zk::db::DBRowValues> rows;
    const int rc = zk::db::queryRows(tran, "SELECT appTypeId, name FROM App_UAGName WHERE clientId = ? ORDER BY id",
                                     {static_cast<long long>(clientId)}, rows);
    if (rc != 0) return rc;
    for (const auto& row : rows) {
        types.push_back(static_cast<unsigned long>(zk::db::asInt64(row[0])));
        names.push_back(zk::db::asText(row[1]));
    }
    return 0;
}

// The set is found through the subclients that belong to it, so one without a subclient in the
// default instance is not found. Several subclients of one set give the same row several times,
// and more than one set may match; ordering by id with LIMIT 1 settles on the lowest id.
int ClientApplicationList::getDefaultBackupSet(unsigned long clientId, unsigned long appTypeId,
                                               unsigned long& backupSetId, std::string& backupSetName, DBtran* tran) {
    zk::db::DBRowValues row;
    const int rc = zk::db::queryOneRow(
        tran,
        "SELECT b.id, b.name FROM APP_BackupSetName b JOIN APP_Application a ON a.backupSet = b.id"
        " WHERE a.clientId = ? AND a.appTypeId = ? AND a.instance = ? AND b.name = 'defaultBackupSet' COLLATE NOCASE"
        " ORDER BY b.id LIMIT 1",
        {static_cast<long long>(clientId), static_cast<long long>(appTypeId),
         static_cast<long long>(ZK_DEFAULT_INSTANCE_ID)},
        row);
    if (rc != 0) return rc;
    backupSetId = static_cast<unsigned long>(zk::db::asInt64(row[0]));
    backupSetName = zk::db::asText(row[1]);
    return 0;
}
