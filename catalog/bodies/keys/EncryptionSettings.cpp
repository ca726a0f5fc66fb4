/*
 * Reads encryption settings through the caller's ProcCall and hands them back in out parameters,
 * with an int result that is DB_OK on success. Client and subclient reads share one template: it
 * runs the given SQL for an id and uses a table of member pointers to route each name and value
 * row into a struct field. Shared key and provider look-ups instead take a single row, and each
 * decides for itself what a missing row means.
 */
#include "catalog/bodies/keys/EncryptionSettings.h"

#include <strings.h>

#include <vector>

namespace archmgr::catalog {

// The order by id matters: rows are applied in turn, so if a name occurs twice, the row with the
// higher id wins.
const char* const kClientPropertiesSql =
    "SELECT attrName, attrVal FROM APP_ClientProp WHERE componentNameId = ? AND modified = 0 ORDER BY id";
const char* const kSubclientPropertiesSql =
    "SELECT attrName, attrVal FROM APP_SubClientProp WHERE componentNameId = ? AND modified = 0 ORDER BY id";
// If several providers share a name, the lowest id is taken.
const char* const kProviderByNameSql =
    "SELECT KeyProviderId FROM ArchEncKeyProvider WHERE KeyProviderName = ? ORDER BY KeyProviderId LIMIT 1";
const char* const kSharedKeySql = "SELECT encRSA, encKeyType, encKey FROM ArchEncKeys WHERE encKeyId = ?";

namespace {

// Ties a property name to one field of Record. Each table entry sets either number or text and
// leaves the other null, and the reader skips the null one.
template <class Record>
struct Property {
    const char* name;
    int Record::*number;
    std::string Record::*text;
};

const Property<ClientEncryption> kClientProperties[] = {
    {"Encryption", &ClientEncryption::encryption, nullptr},
    {"Restore Access", &ClientEncryption::restoreAccess, nullptr},
    {"DR Tool Access", &ClientEncryption::drToolAccess, nullptr},
    {"Company Id", &ClientEncryption::companyId, nullptr},
    {"RSA Public Key", nullptr, &ClientEncryption::publicKey},
    {"RSA Private Key BPF", nullptr, &ClientEncryption::privateKeyBPF},
    {"RSA Private Key UPF", nullptr, &ClientEncryption::privateKeyUPF},
};

const Property<SubclientEncryption> kSubclientProperties[] = {
    {"Encryption", &SubclientEncryption::mode, nullptr},
    {"Encryption Type", &SubclientEncryption::encType, nullptr},
    {"Encryption Key Length", &SubclientEncryption::keyLength, nullptr},
};

// Property names compare without regard to case, as the property tables do.
template <class Record, size_t N>
int readProperties(zk::db::ProcCall& call, const char* sql, long long id, const Property<Record> (&names)[N],
                   Record& out) {
    std::vector<zk::db::DBRowValues> rows;
    // Fields are written only after the query succeeds, so an error leaves out as it was. A
    // property without a row also keeps its value, and a name not in the table is ignored.
    if (int rc = call.query(sql, {id}, rows)) return rc;
    for (const zk::db::DBRowValues& row : rows) {
        const std::string name = zk::db::asText(row[0]);
        for (const Property<Record>& p : names) {
            if (strcasecmp(name.c_str(), p.name) != 0) continue;
            if (p.number) out.*p.number = static_cast<int>(zk::db::asInt64(row[1]));
            if (p.text) out.*p.text = zk::db::asText(row[1]);
        }
    }
    return zk::db::DB_OK;
}

}  // namespace

int readClientEncryption(zk::db::ProcCall& call, long long clientId, ClientEncryption& out) {
    return readProperties(call, kClientPropertiesSql, clientId, kClientProperties, out);
}

int readSubclientEncryption(zk::db::ProcCall& call, long long appId, SubclientEncryption& out) {
    return readProperties(call, kSubclientPropertiesSql, appId, kSubclientProperties, out);
}

int readSharedKey(zk::db::ProcCall& call, const zk::db::DBValue& encKeyId, zk::db::DBValue& encRSA,
                  zk::db::DBValue& encKeyType, zk::db::DBValue& encKey) {
    // Id 7 with empty key text goes on to the store; id 0, or id 7 with key text present, returns
    // with the three values untouched.
    if (zk::db::asInt64(encKeyId) <= 0 || !zk::db::asText(encKey).empty()) return zk::db::DB_OK;
    zk::db::DBRowValues shared;
    const int rc = call.queryOne(kSharedKeySql, {encKeyId}, shared);
    if (rc == zk::db::DB_NO_DATA) {
        call.setError(call.object() + ": shared key " + zk::db::asText(encKeyId) + " is missing");
        return zk::db::DB_SQLITE_BASE + 12;  // SQLITE_NOTFOUND
    }
    if (rc != zk::db::DB_OK) return rc;
    // The indexes follow the column order of kSharedKeySql, so change both together.
    encRSA = shared[0];
    encKeyType = shared[1];
    encKey = shared[2];
    return zk::db::DB_OK;
}

int providerToUse(zk::db::ProcCall& call, const std::string& name, long long current, long long& id) {
    if (name.empty()) {
        id = current;
        return zk::db::DB_OK;
    }
    zk::db::DBRowValues row;
    const int rc = call.queryOne(kProviderByNameSql, {name}, row);
    // On this path and on a database error id is not written, so callers must check the result
    // before using it.
    if (rc == zk::db::DB_NO_DATA) return values::kInvalidProvider;
    if (rc == zk::db::DB_OK) id = zk::db::asInt64(row[0]);
    return rc;
}

}  // namespace archmgr::catalog
