#include "platform/install/ZkInstallManagerDBReader.h"

#include "platform/db/DBQuery.h"

int ZkInstallManagerDBReader::GetHXReleaseVersion(unsigned long clientId, unsigned long, unsigned long,
                                                  std::string& text) {
    zk::db::DBRowValues row;
    const int rc = zk::db::queryOneRow(m_tran, "SELECT releaseId FROM APP_Client WHERE id = ?",
                                       {static_cast<long long>(clientId)}, row);
    if (rc != 0) return rc;
    text = std::to_string(zk::db::asInt64(row[0]));
    return 0;
}
