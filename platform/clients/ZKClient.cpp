/*
 * Loads one client row when a getter first needs it and answers later calls from memory. The
 * getters go through load(), hand on its code when it is not 0, and otherwise pick their column
 * from m_row. Because the row is kept, a later change in the table is not seen until setClientId
 * drops the cached state.
 */
#include "platform/clients/ZKClient.h"

#include <utility>

#include "platform/clients/MangleHostName.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"

namespace {
// The order of the columns must match enum Column, whose values index m_row; load() appends its
// condition after WHERE.
constexpr const char* kColumns = "SELECT id, name, net_hostname, releaseId, simOperatingSystemId, zkdPort, evmgrcPort,"
                                 " client_password FROM APP_Client WHERE ";
enum Column { kId, kName, kNetHost, kRelease, kOs, kPort, kPort2, kPassword };
}  // namespace

ZKClient::ZKClient(unsigned long clientId) : m_id(clientId) {}

ZKClient::ZKClient(const std::string& clientName) : m_name(clientName) {}

ZKClient::ZKClient(const std::string& name, bool byHostName) : m_name(name), m_byHostName(byHostName) {}

int ZKClient::load() {
    // A status of 0 or more is final, so an unknown client (100) is not looked up again; a
    // negative one leads to another query.
    if (m_loadStatus >= 0) return m_loadStatus;
    // An id wins over a name. In the host-name look-up, rows whose net_hostname matches sort
    // before those matching by name only, then the lowest id: if client 5 is named alpha and
    // client 9 has the host name alpha, client 9 is taken.
    if (m_id)
        m_loadStatus = zk::db::queryOneRow(nullptr, std::string(kColumns) + "id = ?",
                                           {static_cast<long long>(*m_id)}, m_row);
    else if (m_byHostName)
        m_loadStatus = zk::db::queryOneRow(nullptr,
                                           std::string(kColumns) +
                                               "net_hostname = ? COLLATE NOCASE OR name = ? COLLATE NOCASE"
                                               " ORDER BY net_hostname = ? COLLATE NOCASE DESC, id LIMIT 1",
                                           {m_name, m_name, m_name}, m_row);
    else
        m_loadStatus = zk::db::queryOneRow(nullptr, std::string(kColumns) + "name = ? COLLATE NOCASE", {m_name}, m_row);
    return m_loadStatus;
}

int ZKClient::getClientId(unsigned long& clientId) {
    if (int rc = load()) return rc;
    clientId = static_cast<unsigned long>(zk::db::asInt64(m_row[kId]));
    return 0;
}

// The status of -1 forces a new read, and m_properties must go because it was built for the old
// id; pointers obtained earlier from getClientProperties are invalid after this. The old name
// stays, but load() ignores it once an id is set.
void ZKClient::setClientId(unsigned long clientId) {
    m_id = clientId;
    m_loadStatus = -1;
    m_properties.reset();
}

int ZKClient::getReleaseId(unsigned long& releaseId, void*) {
    if (int rc = load()) return rc;
    releaseId = static_cast<unsigned long>(zk::db::asInt64(m_row[kRelease]));
    return 0;
}

int ZKClient::getOperatingSystemId(int& osId, void*) {
    if (int rc = load()) return rc;
    osId = static_cast<int>(zk::db::asInt64(m_row[kOs]));
    return 0;
}

int ZKClient::getShortName(std::string& name, void*) {
    if (int rc = load()) return rc;
    name = zk::db::asText(m_row[kName]);
    return 0;
}

int ZKClient::getName(std::string& name) { return getShortName(name); }

int ZKClient::getNetworkHostname(std::string& hostName, void*) {
    if (int rc = load()) return rc;
    const std::string value = zk::db::asText(m_row[kNetHost]);
    if (value.empty()) return zk::db::DB_NO_DATA;
    hostName = value;
    return 0;
}

int ZKClient::readPort(int column, int& port) {
    if (int rc = load()) return rc;
    const int64_t value = zk::db::asInt64(m_row[column]);
    if (value <= 0) return zk::db::DB_NO_DATA;
    port = static_cast<int>(value);
    return 0;
}

int ZKClient::getZKDPort(int& port, void*) { return readPort(kPort, port); }

int ZKClient::getevmgrcPort(int& port, void*) { return readPort(kPort2, port); }

int ZKClient::getPassword(std::string& password) {
    if (int rc = load()) return rc;
    const std::string stored = zk::db::asText(m_row[kPassword]);
    if (stored.empty()) {
        password.clear();
        return 0;
    }
    // Deciphered into a local first, so that password keeps its value on failure.
    std::string clear;
    if (ZKPassword::decrypt(stored, clear) != ZKPassword::kOk) return -1;
    password = std::move(clear);
    return 0;
}

int ZKClient::getNetworkHostnameMangled(std::string& mangled, void*) {
    if (int rc = load()) return rc;
    const std::string net = zk::db::asText(m_row[kNetHost]);
    if (net.empty()) return zk::db::DB_NO_DATA;
    // The ports come straight from the row, not through readPort, so a port of 0 does not make the
    // call fail.
    mangled = MangleHostName(net.c_str(), zk::db::asText(m_row[kName]).c_str(),
                             static_cast<int>(zk::db::asInt64(m_row[kPort])),
                             static_cast<int>(zk::db::asInt64(m_row[kPort2])));
    return 0;
}
