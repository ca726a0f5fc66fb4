/*
 * Reads a subclient's row once and serves its identity and related objects from that copy. The
 * getters go through load, which keeps both the row and the result of reading it. The client,
 * agent type and backup set objects are built on first request from the ids in the row, and stay
 * owned here.
 */
#include "platform/clients/ApplicationId.h"

#include "platform/db/DBQuery.h"

ApplicationId::ApplicationId(unsigned long quadrelId, unsigned long appId) : m_quadrelId(quadrelId), m_appId(appId) {}

// The catalogue holds the local deployment's subclients only; the deployment
// is carried for the platform's other deployments.
int ApplicationId::load(DBtran* tran) {
    // -1 means not read yet. A result of 0 or above is final, so a missing row (100) is not looked
    // up again until standFor resets the status.
    if (m_loadStatus >= 0) return m_loadStatus;
    zk::db::DBRowValues row;
    m_loadStatus = zk::db::queryOneRow(tran,
                                       "SELECT appTypeId, clientId, instance, backupSet, dataArchGrpID, logArchGrpID"
                                       " FROM APP_Application WHERE id = ?",
                                       {static_cast<long long>(m_appId)}, row);
    if (m_loadStatus != 0) return m_loadStatus;
    auto column = [&row](size_t i) { return static_cast<unsigned long>(zk::db::asInt64(row[i])); };
    // Starting from an empty record leaves the names blank, since the query fetches ids only.
    m_loaded = AppIdInfo{};
    m_loaded.appTypeId = column(0);
    m_loaded.clientId = column(1);
    m_loaded.instanceId = column(2);
    m_loaded.backupSetId = column(3);
    m_loaded.dataArchGroupId = column(4);
    m_loaded.logArchGroupId = column(5);
    m_loaded.quadrelId = m_quadrelId;
    m_loaded.subclientId = m_appId;
    return 0;
}

int ApplicationId::getAppType(unsigned long& appType, DBtran* tran) {
    // The transaction matters only if this call is the first to read the row; later calls answer
    // from the copy.
    if (int rc = load(tran)) return rc;
    appType = m_loaded.appTypeId;
    return 0;
}

ZKClient* ApplicationId::getClient() {
    if (load(nullptr) != 0) return nullptr;
    // Repeated calls return the same object, so the pointer holds until this object is destroyed
    // or standFor drops it.
    if (!m_client) m_client = std::make_unique<ZKClient>(m_loaded.clientId);
    return m_client.get();
}

const AppIdInfo* ApplicationId::getAppIdInfo() { return load(nullptr) == 0 ? &m_loaded : nullptr; }

ZKApplicationType* ApplicationId::getApplicationType() {
    if (load(nullptr) != 0) return nullptr;
    if (!m_appTypeObject) m_appTypeObject = std::make_unique<ZKApplicationType>(m_loaded.clientId, m_loaded.appTypeId);
    return m_appTypeObject.get();
}

BackupSet* ApplicationId::getBackupSet() {
    if (load(nullptr) != 0) return nullptr;
    if (!m_backupSet) m_backupSet = std::make_unique<BackupSet>(m_loaded.backupSetId);
    return m_backupSet.get();
}
