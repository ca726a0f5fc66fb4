#pragma once
// Key provider of type 4: master keys are RSA keys of an Azure Key Vault. A
// create makes a new vault key and wraps the caller's key on this side, in
// pieces, under the key's public part; a get has the vault unwrap each piece;
// a revoke deletes the vault key. Every request carries a token obtained just
// before it. The vault is "https://<vault name>.<DNS suffix>", the suffix that
// of the credential record, else setting "AzureKeyVault"/"DNS_SUFFIX"
// (default the public cloud's "vault.azure.net").
#include <memory>
#include <string>

#include "keys/providers/KeyLog.h"
#include "keys/providers/KeyProvider.h"
#include "platform/base/COxError.h"
#include "platform/cloudauth/ZKCloudAuthAzureLib.h"
#include "platform/http/ZKLibCurl.h"

class AzureKeyProvider : public KeyProvider {
public:
    static constexpr int kStatusCreateFailed = 215;
    static constexpr int kStatusWrapFailed = 216;
    static constexpr int kStatusUnwrapFailed = 217;
    static constexpr int kWrappedKeyType = 201;  // a data key wrapped here under a vault key
    static constexpr size_t kPieceBytes = 192;

    AzureKeyProvider(std::string name, int encType, int keyLength, ProviderProperties properties, int jobId,
                     int useLocalDebug, EvDebug* debug);

    int createMasterKey(const CreateMasterKeyArgs_t& args, CreateMasterKeyRet_t& ret) override;
    int getMasterKey(const GetMasterKeyArgs_t& args, GetMasterKeyRet_t& ret) override;
    int revokeMasterKey(const RevokeMasterKeyArgs_t& args) override;

    const std::string& getVaultUrl() const { return vaultUrl; }
    bool isInitialized() const { return initialized; }

    // The data key (hex) wrapped by the key library and encrypted in pieces
    // under the RSA key of modulus and exponent (URL-safe Base64). 0 or 216.
    int encryptKeyUsingMasterKey(const std::string& dataKeyHex, const std::string& modulus,
                                 const std::string& exponent, std::string& wrapped, int& encryptionType);

private:
    void init();
    COxError initCurlObject();
    COxError initCloudAuthLib();
    std::string getKeyVaultEndpoint() const;
    bool setCommonHeaders();
    bool sendHttpRequest(int requestType, const std::string& url, const std::string& body, std::string& response);
    bool generateNewKeyName(std::string& keyName);
    // One piece unwrapped by the vault, checked against its CRC-32. 0 or 217.
    int unwrapPiece(const std::string& masterKeyId, const std::string& piece, std::string& plain);

    bool initialized = false;
    std::unique_ptr<ZKLibCurl> curl;
    std::unique_ptr<ZKCloudAuthAzureLib> authLib;
    std::string vaultUrl;
    KeyLog log;
};
