/*
 * Reads a backup set's name from its table row by id, outside any caller's transaction, on every
 * call without caching.
 */
#include "platform/clients/BackupSet.h"

#include "platform/db/DBQuery.h"

int BackupSet::getName(std::string& name) const {
    zk::db::DBRowValues row;
    const int rc = zk::db::queryOneRow(nullptr, "SELECT name FROM APP_BackupSetName WHERE id = ?",
                                       {static_cast<long long>(m_id)}, row);
    if (rc == 0) name = zk::db::asText(row[0]);
    return rc;
}
