#pragma once
// Argument and result records of the three master-key operations of a key
// provider. A new record has zero numbers, false flags and empty texts.
#include <string>
#include <vector>

class DBtran;

// Owners of master keys (entityType).
constexpr int kEntityDeployment = 1;  // entity id 2, the local deployment
constexpr int kEntityCopy = 18;       // entity id = copy id
constexpr int kEntityCompany = 61;    // entity id = company id

struct CreateMasterKeyArgs_t {
    int entityId = 0;
    int entityType = 0;
    bool masterKeyInFile = false;  // built-in provider: keep the master key in a key file
    std::string keyFolder;         // built-in provider: the folder of that file
    std::string dataKeyHex;        // the key to protect, for services that encrypt it themselves
    DBtran* tran = nullptr;        // the caller's transaction, if any: the owner's rows are read on it,
                                   // so that an owner it has just written (a new copy) is found
};

struct CreateMasterKeyRet_t {
    int encType = 0;           // cipher type the caller stores with the protected key
    std::string masterKeyId;   // what the caller stores to find the master key again
    std::string masterKeyHex;  // the new master key, for providers that hand it out
    std::string encryptedKey;  // dataKeyHex encrypted by the provider's service
    bool isEncrypted = false;  // encryptedKey is set
};

// One client that keeps a pass-phrase.
struct PassphraseClient_t {
    int clientId = 0;
    std::string path;      // folder for an export, full path of the pass-phrase file for a read
    std::string userName;  // account on the client
    std::string password;  // its password, in stored form
};

struct MasterKeyProps_t {
    std::string passphrase;  // empty: fetch it from the clients
    std::vector<PassphraseClient_t> clients;
};

struct GetMasterKeyArgs_t {
    int entityId = 0;
    int entityType = 0;
    std::string masterKeyId;       // as stored at create
    bool masterKeyInFile = false;  // built-in provider: masterKeyId is a key file's path
    int encType = 0;
    std::string encryptedKey;
    MasterKeyProps_t props;
};

struct GetMasterKeyRet_t {
    std::string masterKeyHex;  // for providers that hand out the master key
    std::string dataKeyHex;    // the protected key, decrypted by the provider's service
    bool isDecrypted = false;  // dataKeyHex is set and masterKeyHex is not
};

struct RevokeMasterKeyArgs_t {
    int entityId = 0;
    int entityType = 0;
    std::string masterKeyId;
    bool masterKeyInFile = false;  // built-in provider: masterKeyId is a key file's path
};
