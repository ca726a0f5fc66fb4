#pragma once
// The built-in key provider (type 1): master keys that the archive manager
// makes and keeps itself. A master key is stored as its wrapped text: the key
// encrypted under the built-in pass-phrase (BuiltInPassPhrase.h) and wrapped
// into hex text; on request that text goes into a key file
// "MasterKey_<entity id><entity type>_<deployment GUID>_<Unix time>" and the
// file's path is the master key's id.
//
// Statuses: 176 a key that cannot be made, encrypted or opened; 2 no id, or a
// key file that cannot be written or read. Revocation always answers 0.
#include "keys/providers/KeyProvider.h"

class ZKKeyProvider : public KeyProvider {
public:
    static constexpr int kStatusBuiltInFailed = 176;

    ZKKeyProvider(std::string name, int encType, int keyLength, ProviderProperties properties, int jobId,
                  int useLocalDebug, EvDebug* debug)
        : KeyProvider(std::move(name), encType, keyLength, std::move(properties), jobId, useLocalDebug, debug,
                      kBuiltIn) {}

    int createMasterKey(const CreateMasterKeyArgs_t& args, CreateMasterKeyRet_t& ret) override;
    int getMasterKey(const GetMasterKeyArgs_t& args, GetMasterKeyRet_t& ret) override;
    int revokeMasterKey(const RevokeMasterKeyArgs_t& args) override;

private:
    // The key file name prefix of an entity: "MasterKey_<entity id><entity type>".
    static std::string keyFilePrefix(int entityId, int entityType);
    // Why path may not be deleted as a key file of the entity; "" when it may.
    static std::string refusalToDelete(const std::string& path, int entityId, int entityType);
};
