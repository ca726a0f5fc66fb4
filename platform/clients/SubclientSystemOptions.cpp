// The options, content and uninstalled mark of a subclient.
#include <string>

#include "platform/clients/BackupContent.h"
#include "platform/clients/Subclient.h"
#include "platform/clients/SubclientProperty.h"
#include "platform/db/DBCatalog.h"
#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"

namespace {

// IF NOT EXISTS lets the script run again on a database that already has the table. The index
// serves look-ups by appId, such as the delete in updateContent.
const zk::db::PlatformTables kTables(R"(
CREATE TABLE IF NOT EXISTS APP_SubclientContent (
    id INTEGER PRIMARY KEY,
    appId INTEGER NOT NULL,
    path VARCHAR(1024) NOT NULL
);
CREATE INDEX IF NOT EXISTS APP_SubclientContent_app ON APP_SubclientContent (appId);
)");

// One bit of APP_Application.subclientStatus; isUninstalled tests it and clearUninstalledFlag
// drops it, both leaving the other bits alone.
constexpr long long kUninstalledMark = 0x10;

// Yes-or-no properties are stored as the text 1 or 0, which getDDBbackupFlag reads back as a
// number.
std::string flag(bool on) { return on ? "1" : "0"; }

}  // namespace

using zk::clients::writeSubclientProperty;

int Subclient::setDDBbackupFlag(bool isDDBBackup, DBtran* tran) {
    return writeSubclientProperty(m_appId, "DDB Backup", flag(isDDBBackup), tran);
}
int Subclient::setDDBBackupCopy(unsigned long copyId, DBtran* tran) {
    return writeSubclientProperty(m_appId, "DDB Backup Copy", std::to_string(copyId), tran);
}
int Subclient::setSingleInstancing(int enabled, DBtran* tran) {
    return writeSubclientProperty(m_appId, "Single Instancing", std::to_string(enabled), tran);
}
int Subclient::setUserDescription(const std::string& description, DBtran* tran) {
    return writeSubclientProperty(m_appId, "User Description", description, tran);
}
int Subclient::setNumberOfReaders(int readers, DBtran* tran) {
    return writeSubclientProperty(m_appId, "Number of Data Readers", std::to_string(readers), tran);
}
int Subclient::setAllowMultipleReadersWithinDrive(int allowed, DBtran* tran) {
    return writeSubclientProperty(m_appId, "Allow Multiple Readers Within Drive", std::to_string(allowed), tran);
}
int Subclient::setUseVSSEnabled(bool enabled, DBtran* tran) {
    return writeSubclientProperty(m_appId, "Use VSS", flag(enabled), tran);
}
int Subclient::setUseVSSOptions(int options, DBtran* tran) {
    return writeSubclientProperty(m_appId, "VSS Options", std::to_string(options), tran);
}
// Can only switch the option on: there is no argument for off, and the same goes for
// setUseDorvelOption.
int Subclient::setUseShadowCopyOption(DBtran* tran) {
    return writeSubclientProperty(m_appId, "Use Shadow Copy", "1", tran);
}
int Subclient::setUseDorvelOption(DBtran* tran) { return writeSubclientProperty(m_appId, "Use Dorvel", "1", tran); }

// The version is the releaseId of the client that owns the subclient, reached through the
// application row. Without such a row or client the join finds nothing and version keeps its
// value.
int Subclient::getClientVersion(unsigned long& version, DBtran* tran) {
    zk::db::DBRowValues row;
    const int rc = zk::db::queryOneRow(
        tran, "SELECT c.releaseId FROM APP_Client c JOIN APP_Application a ON a.clientId = c.id WHERE a.id = ?",
        {static_cast<long long>(m_appId)}, row);
    if (rc == 0) version = static_cast<unsigned long>(zk::db::asInt64(row[0]));
    return rc;
}

// Removes first and then adds, so a path in both lists ends up in the content. With A and B
// stored, removing B and adding C leaves A and C. The first failure returns at once with the
// earlier statements already run, so undoing them rests with the transaction the caller passes.
int Subclient::updateContent(int, const BackupContent& toAdd, const BackupContent& toRemove, int, DBtran* tran, int) {
    const long long appId = static_cast<long long>(m_appId);
    for (const auto& path : toRemove.entries()) {
        const int rc =
            zk::db::execStatement(tran, "DELETE FROM APP_SubclientContent WHERE appId = ? AND path = ?", {appId, path});
        // 100 means the path was not in the content, which is the state the removal wants anyway.
        if (rc != 0 && rc != 100) return rc;
    }
    for (const auto& path : toAdd.entries())
        if (int rc = zk::db::execStatement(tran, "INSERT INTO APP_SubclientContent (appId, path) VALUES (?, ?)",
                                           {appId, path}))
            return rc;
    return 0;
}

// The mask is applied in the query, and a null status counts as 0: status 0x13 gives 0x10 and so
// true, 0x03 gives 0 and so false.
int Subclient::isUninstalled(bool& uninstalled, DBtran* tran) {
    zk::db::DBRowValues row;
    const int rc =
        zk::db::queryOneRow(tran, "SELECT COALESCE(subclientStatus, 0) & ? FROM APP_Application WHERE id = ?",
                            {kUninstalledMark, static_cast<long long>(m_appId)}, row);
    if (rc == 0) uninstalled = zk::db::asInt64(row[0]) != 0;
    return rc;
}

int Subclient::getDDBbackupFlag(bool& isDDBBackup, void*) {
    int value = 0;
    const int rc = getPropertyNumber("DDB Backup", value);
    if (rc != 0 && rc != zk::db::DB_NO_DATA) return rc;
    // Just the value 1 counts as on, unlike SubclientConf::isPropertyOn, which accepts any
    // non-zero number; an unset property gives false.
    isDDBBackup = rc == 0 && value == 1;
    return 0;
}

// A non-zero modified column counts as deleted, a null one as not deleted.
int Subclient::isDeleted(bool& deleted, void*) {
    zk::db::DBRowValues row;
    const int rc = zk::db::queryOneRow(nullptr, "SELECT COALESCE(modified, 0) FROM APP_Application WHERE id = ?",
                                       {static_cast<long long>(m_appId)}, row);
    if (rc == 0) deleted = zk::db::asInt64(row[0]) != 0;
    return rc;
}

// A null origQDId is answered as 0 with success; a missing row shows in the return code instead.
int Subclient::getOrigQDId(unsigned long& quadrelId, void*) {
    zk::db::DBRowValues row;
    const int rc = zk::db::queryOneRow(nullptr, "SELECT COALESCE(origQDId, 0) FROM APP_Application WHERE id = ?",
                                       {static_cast<long long>(m_appId)}, row);
    if (rc == 0) quadrelId = static_cast<unsigned long>(zk::db::asInt64(row[0]));
    return rc;
}

// Clears the one bit and keeps the rest: 0x13 becomes 0x03. The time is a separate property, so
// removing both traces also takes clearUninstalledTime.
int Subclient::clearUninstalledFlag(DBtran* tran) {
    return zk::db::execStatement(tran,
                                 "UPDATE APP_Application SET subclientStatus = COALESCE(subclientStatus, 0) & ~?"
                                 " WHERE id = ?",
                                 {kUninstalledMark, static_cast<long long>(m_appId)});
}

int Subclient::clearUninstalledTime(DBtran* tran) {
    return zk::clients::removeSubclientProperty(m_appId, "Uninstalled Time", tran);
}
