// Secrets (private keys of copies and companies, the deployment's own keys)
// wrapped under a fresh master key of a key provider, and unwrapped again.
// Each wrap asks the provider for a new master key; nothing of a master key
// outlives the call.
#include <memory>
#include <string>

#include "Db/Tbl/ArchCompanyEncProperties.h"
#include "Db/Tbl/ArchCopyEncProperties.h"
#include "keys/providers/KeyLog.h"
#include "keys/providers/KeyProvider.h"
#include "keys/providers/MasterKeyIdForLog.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcKeyWrap.h"
#include "platform/seams/Seams.h"

namespace {

constexpr const char* kWrapTag = "encryptKeyUsingMasterKey";
constexpr const char* kUnwrapTag = "decryptKeyUsingMasterKey";
// These two codes mark failures found in this code. A code returned by the provider's own create
// or get call is passed through unchanged.
constexpr int kWrapFailed = 169;
constexpr int kUnwrapFailed = 192;

// The block cipher of encType keyed by the master key's hex text; throws ZkException.
std::unique_ptr<ZkcBlockCipher> keyedCipher(int encType, const std::string& masterKeyHex) {
    // A null cipher is returned as it is, so callers must test for it before use. The key text is
    // hex: 64 digits give a 32-byte key.
    std::unique_ptr<ZkcBlockCipher> cipher = Zkc::createCipher(encType);
    if (cipher) cipher->setKey(Zkc::hex2bin(masterKeyHex));
    return cipher;
}

// The secret wrapped here under the new master key, as hex: false (logged) when it cannot be.
bool wrapLocally(KeyLog& log, int entityId, int entityType, const CreateMasterKeyRet_t& created, const ZkcBucket& key,
                 std::string& wrapped) {
    // The argument wrapped is assigned only once the wrap has succeeded. Both failures, a missing
    // cipher and a ZkException, come back as false, so the caller has one place to revoke the new
    // master key.
    try {
        std::unique_ptr<ZkcBlockCipher> cipher = keyedCipher(created.encType, created.masterKeyHex);
        if (!cipher) {
            // One hex digit holds 4 bits, so a master key text of 64 digits is logged as length
            // 256.
            log.write(kWrapTag,
                      "Error: Failed to create cipher object for entityId [%d] entityType [%d] encType [%d] "
                      "keyLength [%lu].",
                      entityId, entityType, created.encType,
                      static_cast<unsigned long>(created.masterKeyHex.size() * 4));
            return false;
        }
        // Hex, because decryptKeyUsingMasterKey turns the stored text back with hex2bin before it
        // unwraps it.
        wrapped = Zkc::bin2hex(ZkcKeyWrap(*cipher).wrap(key));
        return true;
    } catch (const ZkException& e) {
        log.write(kWrapTag,
                  "Error: Failed to encrypt key using master key for entityId [%d] entityType [%d] encType [%d]. "
                  "Error[%s].",
                  entityId, entityType, created.encType, e.getMessage().c_str());
        return false;
    }
}

// A master key made for a wrap that then failed is named by no row: it is
// revoked at once rather than left unused at the provider.
void revokeUnused(KeyProvider& provider, const CreateMasterKeyArgs_t& args, const CreateMasterKeyRet_t& created) {
    // Filled from both records: the owner and the file flag come from the request, the id from the
    // provider's answer. The result of the revocation is not passed on; the caller reports the
    // failed wrap.
    RevokeMasterKeyArgs_t unused;
    unused.entityId = args.entityId;
    unused.entityType = args.entityType;
    unused.masterKeyId = created.masterKeyId;
    unused.masterKeyInFile = args.masterKeyInFile;
    provider.revokeMasterKey(unused);
}

}  // namespace

// The argument masterKeyId works both ways: on entry it is the key file's folder for the built-in
// provider, on success it is the id of the new master key. The caller must keep wrappedKey,
// encType and masterKeyId together, since unwrapping needs all three.
int AMEncryption::encryptKeyUsingMasterKey(int entityId, int entityType, int keyProviderId, const ZkcBucket& key,
                                           std::string& wrappedKey, int& encType, std::string& masterKeyId,
                                           bool keyInFile, DBtran* tran) {
    KeyLog log(0, m_useLocalDebug, m_debug);
    log.writeAt(3, kWrapTag,
                "Encrypting key with a new master key from keyProivder [%d] for entityId [%d] entityType [%d]...",
                keyProviderId, entityId, entityType);
    std::unique_ptr<KeyProvider> provider(KeyProvider::getProviderInstance(keyProviderId, 0, m_useLocalDebug, m_debug, tran));
    if (!provider) {
        log.write(kWrapTag,
                  "Error: Failed to get provider instance for keyProvider [%d] entityId [%d] entityType [%d] . "
                  "ErrorCode [%d].",
                  keyProviderId, entityId, entityType, 0);
        return kWrapFailed;
    }
    CreateMasterKeyArgs_t args;
    args.entityId = entityId;
    args.entityType = entityType;
    args.tran = tran;
    const int type = provider->getKeyProviderType();
    // What a provider is given depends on its type. The built-in one may keep the master key in a
    // file, so it gets the flag and the folder. For other types keyInFile is ignored and
    // masterKeyInFile stays false, also in a later revocation.
    if (type == KeyProvider::kBuiltIn) {
        args.masterKeyInFile = keyInFile;
        args.keyFolder = masterKeyId;
    } else if (type == KeyProvider::kAwsKms || type == KeyProvider::kAzureKeyVault) {
        // These services encrypt the secret themselves, so it has to go out with the request.
        // Other providers are not handed the secret.
        args.dataKeyHex = Zkc::bin2hex(key);
    }
    CreateMasterKeyRet_t created;
    // A failed create returns before anything is wrapped, and the caller's output arguments still
    // hold their old values.
    if (int rc = provider->createMasterKey(args, created); rc != 0) {
        log.write(kWrapTag, "Error: Failed to get master key for entityId [%d] entityType [%d]. ErrorCode [%d].",
                  entityId, entityType, rc);
        return rc;
    }
    // Starts as the provider's own ciphertext. If isEncrypted is false, wrapLocally replaces it
    // with the secret wrapped under masterKeyHex.
    std::string wrapped = created.encryptedKey;
    if (!created.isEncrypted && !wrapLocally(log, entityId, entityType, created, key, wrapped)) {
        revokeUnused(*provider, args, created);
        return kWrapFailed;
    }
    // The outputs are set together and last, so a failure above never leaves the caller with a new
    // id beside an old wrapped key.
    encType = created.encType;
    masterKeyId = created.masterKeyId;
    wrappedKey = wrapped;
    log.writeAt(3, kWrapTag, "Successfully encrypted key.");
    return 0;
}

// Undoes encryptKeyUsingMasterKey by one of three routes: the provider returns the secret already
// decrypted, the master key serves as the pass-phrase of an RSA private key, or it keys the cipher
// that unwraps the secret. A failure after the provider was found goes through
// reportMasterKeyFailure, which returns the code it was given.
int AMEncryption::decryptKeyUsingMasterKey(const DecryptKeyUsingMasterKeyArgs_t& args,
                                           DecryptKeyUsingMasterKeyRet_t& ret) {
    KeyLog log(args.jobId, m_useLocalDebug, m_debug);
    std::unique_ptr<KeyProvider> provider(
        KeyProvider::getProviderInstance(args.keyProviderId, args.jobId, m_useLocalDebug, m_debug, args.tran));
    // Written before the null test on purpose of order only: masterKeyIdForLog accepts a null
    // provider and then shows a fingerprint unless the key is in a file.
    log.writeAt(3, kUnwrapTag,
                "Decrypting key using master key [%s] from keyProivder [%d] for entityId [%d] entityType [%d]...",
                masterKeyIdForLog(provider.get(), args.masterKeyId, args.masterKeyInFile).c_str(), args.keyProviderId,
                args.entityId, args.entityType);
    if (!provider) {
        log.write(kUnwrapTag,
                  "Error: Failed to get provider instance for keyProvider [%d] entityId [%d] entityType [%d] . "
                  "ErrorCode [%d].",
                  args.keyProviderId, args.entityId, args.entityType, kUnwrapFailed);
        // Returned without a report, because the report takes its provider name from the provider
        // object.
        return kUnwrapFailed;
    }
    GetMasterKeyRet_t master;
    if (int rc = provider->getMasterKey(args, master); rc != 0) {
        log.write(kUnwrapTag, "Error: Failed to get master key for entityId [%d] entityType [%d]. ErrorCode [%d].",
                  args.entityId, args.entityType, rc);
        return reportMasterKeyFailure(args, ret, provider->getKeyProviderName(), rc);
    }
    // Worked out before the try block because the handler needs it too, to decide whether the log
    // line names a cipher type. An encType of 0 means that no block cipher was used.
    const bool underCipher = !master.isDecrypted && args.encType != 0;
    try {
        if (master.isDecrypted) {
            ret.key = Zkc::hex2bin(master.dataKeyHex);
        } else if (!underCipher) {  // a private key under the master key text as pass-phrase
            // Here the stored text goes through unWrapKey, not hex2bin, and the master key is used
            // as text, without being turned into bytes.
            ret.key = Zkc::decryptRSAPriKey(Zkc::unWrapKey(args.encryptedKey), master.masterKeyHex);
        } else {
            std::unique_ptr<ZkcBlockCipher> cipher = keyedCipher(args.encType, master.masterKeyHex);
            if (!cipher) {
                log.write(kUnwrapTag,
                          "Error: Failed to create cipher object for entityId [%d] entityType [%d] encType [%d] "
                          "keyLength [%lu].",
                          args.entityId, args.entityType, args.encType,
                          static_cast<unsigned long>(master.masterKeyHex.size()));
                // Returned from inside the try block, so a missing cipher is reported once and
                // does not reach the handler below.
                return reportMasterKeyFailure(args, ret, provider->getKeyProviderName(), kUnwrapFailed);
            }
            ret.key = ZkcKeyWrap(*cipher).unWrap(Zkc::hex2bin(args.encryptedKey));
        }
    } catch (const ZkException& e) {
        if (underCipher)
            log.write(kUnwrapTag,
                      "Error: Failed to decrypt key using master key for entityId [%d] entityType [%d] encType [%d]. "
                      "Error[%s].",
                      args.entityId, args.entityType, args.encType, e.getMessage().c_str());
        else
            log.write(kUnwrapTag,
                      "Error: Failed to decrypt key using master key for entityId [%d] entityType [%d]. Error[%s].",
                      args.entityId, args.entityType, e.getMessage().c_str());
        return reportMasterKeyFailure(args, ret, provider->getKeyProviderName(), kUnwrapFailed);
    }
    log.writeAt(3, kUnwrapTag, "Successfully decrypted key.");
    // Reached only after the secret was really recovered, so the stored time means a working
    // master key and not merely an attempt.
    stampMasterKeyValidation(args.entityId, args.entityType, args.jobId, args.tran);
    return 0;
}

// Records the time on the owner's key row, using the caller's transaction if there is one. Copies
// and companies are stamped; for another type, such as the deployment, nothing is written. A
// failed update is only a warning, since the secret has already been recovered.
void AMEncryption::stampMasterKeyValidation(int entityId, int entityType, int jobId, DBtran* tran) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    const long long now = zk::seams::nowSeconds();
    if (entityType == kEntityCopy) {
        ArchCopyEncProperties table(tran);
        table.setWhere("copyId = %d", entityId);
        if (int rc = table.rowUpdate("LastValidatedTime = %lld", now); rc != 0)
            log.write(kUnwrapTag, "Warning: Failed to set last master key validation time for copy [%d], ErrorCode[%d].",
                      entityId, rc);
    } else if (entityType == kEntityCompany) {
        ArchCompanyEncProperties table(tran);
        table.setWhere("companyId = %d", entityId);
        if (int rc = table.rowUpdate("LastValidatedTime = %lld", now); rc != 0)
            log.write(kUnwrapTag,
                      "Warning: Failed to set last master key validation time for company [%d], ErrorCode[%d].",
                      entityId, rc);
    }
}
