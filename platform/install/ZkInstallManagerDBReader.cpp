/*
 * Looks up a client's release id in APP_Client and hands it back as decimal text, noting the three
 * numbers of each request in process-wide state behind a mutex.
 */
#include "platform/install/ZkInstallManagerDBReader.h"

#include <mutex>

#include "platform/db/DBQuery.h"

namespace {

std::mutex g_askedLock;
std::array<unsigned long, 3> g_lastAsked{};

}  // namespace

std::array<unsigned long, 3> ZkInstallManagerDBReader::lastAsked() {
    std::lock_guard<std::mutex> hold(g_askedLock);
    return g_lastAsked;
}

int ZkInstallManagerDBReader::GetHXReleaseVersion(unsigned long clientId, unsigned long second, unsigned long third,
                                                  std::string& text) {
    {
        // The inner scope frees the lock before the query runs, and the numbers stay noted even
        // when the query fails.
        std::lock_guard<std::mutex> hold(g_askedLock);
        g_lastAsked = {clientId, second, third};
    }
    zk::db::DBRowValues row;
    const int rc = zk::db::queryOneRow(m_tran, "SELECT releaseId FROM APP_Client WHERE id = ?",
                                       {static_cast<long long>(clientId)}, row);
    if (rc != 0) return rc;
    text = std::to_string(zk::db::asInt64(row[0]));
    return 0;
}
