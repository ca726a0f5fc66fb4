/*
 * Makes an RSA key pair, turns both halves into texts for storage and has their master key revoked
 * when the texts cannot be kept. The order is fixed: generate the pair, wrap the private key, wrap
 * the public key, check the widths. The master key's id is known only from the second step on, so
 * the two earlier error returns revoke nothing. Later failures and a rollback of the caller's
 * transaction both end in revokePairMasterKey.
 */
#include "service/masterkeys/RsaPairTexts.h"

#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBtranRollbackActions.h"
#include "platform/log/EvDebug.h"

namespace amhx::masterkeys {

namespace {
constexpr int kRsaBits = 3072;
}

int makeRsaPairTexts(AMEncryption& enc, EvDebug& log, const char* tag, const PairOwner& owner, int keyProviderId,
                     DBtran* tran, RsaPairTexts& out) {
    log.Debug(tag, "Generating new RSA keys for %s [%d]", owner.word, owner.id);
    ZkcBucket publicKey, privateKey;
    try {
        Zkc::generateRSAPair(kRsaBits, publicKey, privateKey);
    } catch (const ZkException& e) {
        log.Debug(tag, "Error: Exception from Zkc::generateRSAPair: %s", e.getMessage().c_str());
        return kStatusPairGeneration;
    }
    if (int rc = enc.encryptKeyUsingMasterKey(owner.id, owner.entityType, keyProviderId, privateKey, out.privateKey,
                                              out.encType, out.masterKeyId, false, tran);
        rc != 0) {
        log.Debug(tag, "Error: Failed to encrypt RSA priKey using master key for %s %d", owner.word, owner.id);
        return rc;
    }
    // From here on a failure is kept in code instead of returned, so that both kinds pass through
    // the one revocation below. The texts in out are then already filled, so a caller may store
    // them only after a 0.
    int code = 0;
    try {
        out.publicKey = Zkc::bin2hex(Zkc::wrapKey(publicKey, false));
        if (!keyTextsFit(log, tag, owner, out)) code = kStatusFailed;
    } catch (...) {
        log.Debug(tag, "Error: Exception in scrambling RSA keys for %s %d.", owner.word, owner.id);
        code = kStatusPublicKeyWrap;
    }
    if (code != 0) {
        revokePairMasterKey(enc, owner, keyProviderId, out);
        return code;
    }
    // The rollback may come long after this call, so the action holds copies of the owner and the
    // texts and makes its own AMEncryption. Of owner.word only the pointer is copied, which the
    // revocation does not read.
    if (tran)
        zk::db::afterRollback(*tran, [owner, keyProviderId, out] {
            AMEncryption enc;
            revokePairMasterKey(enc, owner, keyProviderId, out);
        });
    return 0;
}

void revokePairMasterKey(AMEncryption& enc, const PairOwner& owner, int keyProviderId, const RsaPairTexts& texts) {
    enc.revokeMasterKey(owner.id, owner.entityType, keyProviderId, texts.masterKeyId, false, nullptr);
}

bool keyTextsFit(EvDebug& log, const char* tag, const PairOwner& owner, const RsaPairTexts& texts) {
    // A text exactly as wide as its column passes. The public key is hex, two characters a byte,
    // so its 2048 characters hold a wrapped key of at most 1024 bytes.
    if (texts.publicKey.size() <= kPublicKeyWidth && texts.privateKey.size() <= kPrivateKeyWidth &&
        texts.masterKeyId.size() <= kMasterKeyIdWidth)
        return true;
    log.Debug(tag,
              "Error: RSA key texts for %s [%d] are longer than their columns: pubKey [%zu], priKey [%zu], "
              "masterKeyId [%zu] characters.",
              owner.word, owner.id, texts.publicKey.size(), texts.privateKey.size(), texts.masterKeyId.size());
    return false;
}

}  // namespace amhx::masterkeys
