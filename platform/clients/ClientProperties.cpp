/*
 * Reads a client's properties as text, number or flag from the current rows of the property table.
 * The encryption getters name their property and go through readText, directly or by way of
 * readNumber, so they share one query and its result codes. getBoolValue instead starts from a
 * property number, which it first turns into a name. Output arguments are written only when the
 * result is 0, so a caller may preset a default.
 */
#include "platform/clients/ClientProperties.h"

#include <cstdlib>
#include <iterator>

#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"

namespace {
struct PropertyName {
    int id;
    const char* name;
};
constexpr PropertyName kPropertyNames[] = {
    {1004, "NDMPRemoteServerInstalled"},
};

// Null for a number missing from the table above; a new property number needs an entry there
// before getBoolValue can read it.
const char* nameOf(int propertyId) {
    for (const auto& p : kPropertyNames)
        if (p.id == propertyId) return p.name;
    return nullptr;
}
}  // namespace

int ClientProperties::getBoolValue(int propertyId, bool& value, void*) {
    const char* name = nameOf(propertyId);
    // An unknown number gives the same code as a property the client does not have, without a
    // query.
    if (!name) return zk::db::DB_NO_DATA;
    zk::db::DBRowValues row;
    int rc = zk::db::queryOneRow(nullptr,
                                 "SELECT attrVal FROM APP_ClientProp WHERE componentNameId = ? AND attrName = ?"
                                 " AND modified = 0 ORDER BY id LIMIT 1",
                                 {static_cast<long long>(m_clientId), std::string(name)}, row);
    // Only the exact text "1" is true; "2" or "true" gives false with result 0.
    if (rc == 0) value = zk::db::asText(row[0]) == "1";
    return rc;
}

// Should several current rows carry the name, the one with the lowest id wins.
int ClientProperties::readText(const char* name, std::string& value) {
    zk::db::DBRowValues row;
    int rc = zk::db::queryOneRow(nullptr,
                                 "SELECT attrVal FROM APP_ClientProp WHERE componentNameId = ? AND attrName = ?"
                                 " AND modified = 0 ORDER BY id LIMIT 1",
                                 {static_cast<long long>(m_clientId), std::string(name)}, row);
    if (rc == 0) value = zk::db::asText(row[0]);
    return rc;
}

int ClientProperties::readNumber(const char* name, int& value) {
    std::string text;
    int rc = readText(name, text);
    // Text that does not start with a number becomes 0 and still counts as success.
    if (rc == 0) value = std::atoi(text.c_str());
    return rc;
}

// Any non-zero number means on, so a stored "2" is true here although getBoolValue would call it
// false. The local value keeps on unchanged when the read fails.
int ClientProperties::getClientEncryption(bool& on) {
    int value = 0;
    int rc = readNumber("Encryption", value);
    if (rc == 0) on = value != 0;
    return rc;
}

int ClientProperties::getRestoreAccessFlag(int& mode) { return readNumber("Restore Access", mode); }
int ClientProperties::getDrToolAccessFlag(int& mode) { return readNumber("DR Tool Access", mode); }
int ClientProperties::getRSAPubKey(std::string& key) { return readText("RSA Public Key", key); }
int ClientProperties::getRSAPriKeyBPF(std::string& key) { return readText("RSA Private Key BPF", key); }
int ClientProperties::getRSAPriKeyUPF(std::string& key) { return readText("RSA Private Key UPF", key); }
int ClientProperties::getRSAPriKeySF(std::string& key) { return readText("RSA Private Key SF", key); }

// The query only proves that the client exists; the node returned is the client's own id.
int ClientProperties::getCurrentPhysicalNode(unsigned long& node) {
    zk::db::DBRowValues row;
    int rc = zk::db::queryOneRow(nullptr, "SELECT id FROM APP_Client WHERE id = ?",
                                 {static_cast<long long>(m_clientId)}, row);
    if (rc != 0) return rc;
    node = m_clientId;
    return 0;
}
