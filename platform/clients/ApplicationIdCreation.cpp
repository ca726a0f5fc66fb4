// Creation of an application from its identity record: a row of the
// application table, in a backup set found or made by name among those of
// the client's agent instance.
#include <atomic>

#include "platform/clients/ApplicationId.h"
#include "platform/db/DBQuery.h"

namespace {

// Taken with exchange(0), so that a preset code refuses exactly one creation even when several
// threads create at once.
std::atomic<int> refusal{0};

// Backup set names carry no owner in their own table; the join ties a set to an agent instance
// through the applications in it. A set that no application of the instance uses is therefore not
// found, even if its name matches. Case is ignored, and the lowest id wins among several.
constexpr const char* kBackupSetSql =
    "SELECT b.id FROM APP_BackupSetName b JOIN APP_Application a ON a.backupSet = b.id"
    " WHERE a.clientId = ? AND a.appTypeId = ? AND a.instance = ? AND b.name = ? COLLATE NOCASE"
    " ORDER BY b.id LIMIT 1";
// Takes the same five values in the same order as the insert below, so createApplicationId can
// pass one identity list to both.
constexpr const char* kSubclientSql =
    "SELECT id FROM APP_Application WHERE clientId = ? AND appTypeId = ? AND instance = ? AND backupSet = ?"
    " AND subclientName = ? COLLATE NOCASE ORDER BY id LIMIT 1";
// The policies of the identity record are not written here; setArchiveGroup or updateArchiveGroups
// sets them once the row exists.
constexpr const char* kInsertSql =
    "INSERT INTO APP_Application (clientId, appTypeId, instance, backupSet, subclientName, subclientStatus)"
    " VALUES (?, ?, ?, ?, ?, 0) RETURNING id";

}  // namespace

void ApplicationId::refuseNextCreation(int code) { refusal = code; }

// Everything cached belongs to the previous id, so the load status goes back to -1 and the owned
// objects are dropped. Pointers handed out earlier by getClient, getSubclient and the other
// getters are invalid after this.
void ApplicationId::standFor(unsigned long appId) {
    m_appId = appId;
    m_loadStatus = -1;
    m_client.reset();
    m_subclient.reset();
    m_appTypeObject.reset();
    m_backupSet.reset();
}

int ApplicationId::findOrCreateBackupSet(DBtran* tran, long long& backupSetId) {
    zk::db::DBRowValues row;
    int rc = zk::db::queryOneRow(tran, kBackupSetSql,
                                 {static_cast<long long>(m_info.clientId), static_cast<long long>(m_info.appTypeId),
                                  static_cast<long long>(m_info.instanceId), m_info.backupSetName},
                                 row);
    // 100 means no row was found; another failure must not lead to an insert.
    if (rc == 100)
        rc = zk::db::queryOneRow(tran, "INSERT INTO APP_BackupSetName (name) VALUES (?) RETURNING id",
                                 {m_info.backupSetName}, row);
    // Both statements return the id as their first column, so one read serves the found and the
    // new set alike.
    if (rc == 0) backupSetId = zk::db::asInt64(row[0]);
    return rc;
}

// The backup set comes first because its id is part of the subclient's identity. If a later step
// fails, a set just inserted is not removed here; undoing it is up to the caller's transaction.
int ApplicationId::createApplicationId(DBtran* tran) {
    if (int code = refusal.exchange(0)) return code;
    long long backupSet = 0;
    if (int rc = findOrCreateBackupSet(tran, backupSet)) return rc;
    const zk::db::DBRowValues identity = {static_cast<long long>(m_info.clientId),
                                          static_cast<long long>(m_info.appTypeId),
                                          static_cast<long long>(m_info.instanceId), backupSet, m_info.subclientName};
    zk::db::DBRowValues row;
    int rc = zk::db::queryOneRow(tran, kSubclientSql, identity, row);
    // Noted before the insert reuses rc, since afterwards 0 would mean either found or created.
    const bool exists = rc == 0;
    if (rc == 100) rc = zk::db::queryOneRow(tran, kInsertSql, identity, row);
    if (rc != 0) return rc;
    standFor(static_cast<unsigned long>(zk::db::asInt64(row[0])));
    return exists ? ZK_APP_ALREADY_EXISTS : 0;
}

SubclientConf* ApplicationId::getSubclient() {
    // Id 0 marks an application not created yet; standFor supplies the real id.
    if (m_appId == 0) return nullptr;
    if (!m_subclient) m_subclient = std::make_unique<SubclientConf>(m_appId);
    return m_subclient.get();
}

int ApplicationId::setArchiveGroup(int kind, unsigned long policyId, DBtran* tran, void*) {
    // A kind other than ZK_INDEX_ARCHIVE_GROUP goes to the data policy. Only the row changes: an
    // identity already read by load keeps its earlier policy ids, while getArchiveGroup reads the
    // row afresh.
    const char* sql = kind == ZK_INDEX_ARCHIVE_GROUP ? "UPDATE APP_Application SET logArchGrpID = ? WHERE id = ?"
                                                     : "UPDATE APP_Application SET dataArchGrpID = ? WHERE id = ?";
    return zk::db::execStatement(tran, sql, {static_cast<long long>(policyId), static_cast<long long>(m_appId)});
}
