#pragma once
// Key provider of type 6: each master key is random and kept only wrapped
// under a key-encryption key, the SHA-256 digest of a pass-phrase chosen by
// the user. The digest comes with a fetch request, or from pass-phrase
// clients, which keep it wrapped by the key library in a file: read directly
// when the client is the central server itself, else asked of the client's
// daemon. The plain master key goes back to the caller, which wraps and
// unwraps its keys with it; the wrapped form is what the caller stores.
#include <memory>

#include "keys/providers/KeyProvider.h"
#include "platform/base/COxError.h"
#include "platform/crypto/ZkcBlockCipher.h"
#include "platform/crypto/ZkcBucket.h"

class PassphraseKeyProvider : public KeyProvider {
public:
    static constexpr int kStatusNoPassphrase = 205;
    static constexpr int kStatusKeyFailed = 207;
    static constexpr int kLocalClientId = 2;  // the central server's own client
    static constexpr long long kGetPassphraseMessage = 50;

    PassphraseKeyProvider(std::string name, int encType, int keyLength, ProviderProperties properties, int jobId,
                          int useLocalDebug, EvDebug* debug);

    int createMasterKey(const CreateMasterKeyArgs_t& args, CreateMasterKeyRet_t& ret) override;
    int getMasterKey(const GetMasterKeyArgs_t& args, GetMasterKeyRet_t& ret) override;
    // The master key lives only in the caller's stored form: nothing to revoke.
    int revokeMasterKey(const RevokeMasterKeyArgs_t& args) override;

    // The key-encryption key of the request's pass-phrase, else of the first
    // client that yields one. 0 or 205.
    int getPassphrase(const MasterKeyProps_t& props, ZkcBucket& key);
    // Reading a file under a client's account: this platform does not switch accounts.
    COxError impersonateUser(const std::string& userName, const std::string& password);

private:
    // The cipher of encType keyed with the key-encryption key of props. 0, or
    // the status (logged).
    int keyWrapCipher(const char* operation, const MasterKeyProps_t& props, std::unique_ptr<ZkcBlockCipher>& cipher);
    // The text of a client's pass-phrase file; false (logged) when it cannot be had.
    bool readLocalFile(const PassphraseClient_t& client, std::string& text);
    bool askClientDaemon(const PassphraseClient_t& client, const std::string& localName, std::string& text);
};
