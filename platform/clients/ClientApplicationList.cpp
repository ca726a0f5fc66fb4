#include "platform/clients/ClientApplicationList.h"

#include "platform/db/DBQuery.h"
#include "platform/db/DBValue.h"

int ClientApplicationList::getSubclientList(std::vector<unsigned long>& ids, std::vector<std::string>& names,
                                            int appType, unsigned long backupSetId, void*, int) {
    std::vector<zk::db::DBRowValues> rows;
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
