/*
 * Answers whether a client has an agent of a given type, what that type is called, and whether it
 * backs up files. lookup and getName read different tables: the first needs both client and type
 * in App_UAGName, where the pair is unique, the second only the type in APP_uAGType.
 */
#include "platform/clients/ZKApplicationType.h"

#include "platform/db/DBCatalog.h"
#include "platform/db/DBQuery.h"

namespace {

// deconfigured: the agent is installed but not yet set up for backups.
const zk::db::PlatformTables kTables(R"(
CREATE TABLE IF NOT EXISTS App_UAGName (
    id INTEGER PRIMARY KEY,
    clientId INTEGER NOT NULL,
    appTypeId INTEGER NOT NULL,
    name VARCHAR(256) NOT NULL DEFAULT '',
    deconfigured INTEGER NOT NULL DEFAULT 0,
    UNIQUE (clientId, appTypeId)
);
)");

constexpr unsigned long kFileSystemTypes[] = {ZK_WINDOWS_FS_APP_TYPE, ZK_UNIX_FS_APP_TYPE};

}  // namespace

bool isFileSystemAppType(unsigned long appTypeId) {
    for (unsigned long type : kFileSystemTypes)
        if (type == appTypeId) return true;
    return false;
}

// Only the result code matters; the id read into row is dropped.
int ZKApplicationType::lookup(DBtran* tran) {
    zk::db::DBRowValues row;
    return zk::db::queryOneRow(tran, "SELECT id FROM App_UAGName WHERE clientId = ? AND appTypeId = ?",
                               {static_cast<long long>(m_clientId), static_cast<long long>(m_appTypeId)}, row);
}

int ZKApplicationType::getName(std::string& name) const {
    zk::db::DBRowValues row;
    const int rc = zk::db::queryOneRow(nullptr, "SELECT name FROM APP_uAGType WHERE type = ?",
                                       {static_cast<long long>(m_appTypeId)}, row);
    if (rc == 0) name = zk::db::asText(row[0]);
    return rc;
}
