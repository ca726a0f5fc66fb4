#pragma once
// What the key procedures read besides their own rows: the encryption
// properties of clients (APP_ClientProp) and subclients (APP_SubClientProp),
// current rows only, and the key provider that a rotation or a new pair names.
#include <string>

#include "catalog/values/MasterKeyPairAnswers.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {

// Client properties: "Encryption" (0 off), "Restore Access" and "DR Tool
// Access" (the modes), "RSA Public Key", "RSA Private Key BPF" and "RSA
// Private Key UPF" (the key forms as stored), "Company Id".
struct ClientEncryption {
    int encryption = 0;
    int restoreAccess = 0;
    int drToolAccess = 0;
    int companyId = 0;
    std::string publicKey;
    std::string privateKeyBPF;
    std::string privateKeyUPF;
};

// Subclient properties: "Encryption" (the mode: 0 none, 3 a key not wrapped
// for storage), "Encryption Type" (cipher type) and "Encryption Key Length"
// (bits).
struct SubclientEncryption {
    int mode = 0;
    int encType = 0;
    int keyLength = 0;
};

extern const char* const kClientPropertiesSql;
extern const char* const kSubclientPropertiesSql;
extern const char* const kProviderByNameSql;
extern const char* const kSharedKeySql;

// 0, or the database's error.
int readClientEncryption(zk::db::ProcCall& call, long long clientId, ClientEncryption& out);
int readSubclientEncryption(zk::db::ProcCall& call, long long appId, SubclientEncryption& out);

// An archive file copy whose key is kept in the shared key store (encKeyId
// above 0 and no key text of its own) gets the store's encRSA, key type and
// key text: 0, or an error. A shared key id that names no entry fails the
// call rather than answering as if the copy had no key.
int readSharedKey(zk::db::ProcCall& call, const zk::db::DBValue& encKeyId, zk::db::DBValue& encRSA,
                  zk::db::DBValue& encKeyType, zk::db::DBValue& encKey);

// The provider that is to hold a new master key: the named one, or current
// when the name is empty. 0 with id set, values::kInvalidProvider for an unknown
// name, or the database's error.
int providerToUse(zk::db::ProcCall& call, const std::string& name, long long current, long long& id);

}  // namespace archmgr::catalog
