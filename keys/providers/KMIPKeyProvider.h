#pragma once
// Key provider of type 2: master keys live on a KMIP key server, reached
// through the KMIP client tool (KMIPCmd). A created key comes back in clear
// hex with the server's UID, which the caller stores; a get fetches the key of
// a stored UID; a revoke has the server revoke it.
#include "keys/providers/KeyProvider.h"

class KMIPCmd;

class KMIPKeyProvider : public KeyProvider {
public:
    static constexpr int kStatusNoClient = 177;

    KMIPKeyProvider(std::string name, int encType, int keyLength, ProviderProperties properties, int jobId,
                    int useLocalDebug, EvDebug* debug);

    int createMasterKey(const CreateMasterKeyArgs_t& args, CreateMasterKeyRet_t& ret) override;
    int getMasterKey(const GetMasterKeyArgs_t& args, GetMasterKeyRet_t& ret) override;
    int revokeMasterKey(const RevokeMasterKeyArgs_t& args) override;

private:
    // The tool runner for a stored key's UID; null (status set, logged) when
    // the UID is empty (2) or there is no runner (noClientStatus).
    KMIPCmd* clientForKey(const char* operation, int entityId, int entityType, const std::string& uid,
                          int noClientStatus, int& status);
};
