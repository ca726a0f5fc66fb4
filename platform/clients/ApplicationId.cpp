#include "platform/clients/ApplicationId.h"

#include "platform/db/DBQuery.h"

ApplicationId::ApplicationId(unsigned long quadrelId, unsigned long appId) : m_quadrelId(quadrelId), m_appId(appId) {}

// The catalogue holds the local deployment's subclients only; the deployment
// is carried for the platform's other deployments.
int ApplicationId::load(DBtran* tran) {
    if (m_loadStatus >= 0) return m_loadStatus;
    zk::db::DBRowValues row;
    m_loadStatus = zk::db::queryOneRow(tran, "SELECT appTypeId, clientId FROM APP_Application WHERE id = ?",
                                       {static_cast<long long>(m_appId)}, row);
    if (m_loadStatus == 0) {
        m_appType = static_cast<unsigned long>(zk::db::asInt64(row[0]));
        m_clientId = static_cast<unsigned long>(zk::db::asInt64(row[1]));
    }
    return m_loadStatus;
}

int ApplicationId::getAppType(unsigned long& appType, DBtran* tran) {
    if (int rc = load(tran)) return rc;
    appType = m_appType;
    return 0;
}

ZKClient* ApplicationId::getClient() {
    if (load(nullptr) != 0) return nullptr;
    if (!m_client) m_client = std::make_unique<ZKClient>(m_clientId);
    return m_client.get();
}
