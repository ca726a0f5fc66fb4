// The deployment's password-encryption key: handed out as wrapped hex text,
// made and stored on its first use, and dropped and made anew by a reset.
#include <memory>
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"
#include "service/deploymentkeys/DeploymentKeyRows.h"
#include "service/lookups/FXNamedMutex.h"
#include "service/masterkeys/TranInUse.h"

using amhx::kStatusFailed;

namespace {

using namespace amhx::deploymentkeys;

constexpr const char* kGetTag = "getZkPwdV5EncKey";
constexpr const char* kResetTag = "resetZkPwdV5EncKey";
constexpr size_t kKeyBytes = 16;
// Processes that use the key for the first time at once make it one at a time.
constexpr const char* kCreateLockName = "ZkPwdV5EncKeyCreate";
constexpr int kCreateLockWaitSeconds = 60;

struct HeldLock {
    FXNamedMutex& mutex;
    ~HeldLock() { mutex.Unlock(); }
};

int openPasswordKey(AMEncryption& enc, EvDebug& log, const ArchGetZkPwdV5EncryptionInfo_t& row, ZkcBucket& key) {
    DecryptKeyUsingMasterKeyRet_t opened;
    const int rc = enc.decryptKeyUsingMasterKey(
        openArgs(row.o_v5EncKey, row.o_MasterKeyId, row.o_EncType, row.o_KeyProviderId, row.o_IsMasterKeyMovedToFile == 1),
        opened);
    if (rc != 0) {
        log.Debug(kGetTag, "Error: Failed to decrypt v5EncKey using master key. ErrorCode [%d]", rc);
        return rc;
    }
    key = opened.key;
    return 0;
}

// A new key under a new built-in master key, stored on the transaction in use.
int makePasswordKey(AMEncryption& enc, EvDebug& log, DBtran* tran, ZkcBucket& key) {
    log.Debug(kGetTag, "Generating ZKPassword V5 encryption key");
    try {
        key = Zkc::getRand(kKeyBytes);
    } catch (const ZkException& e) {
        log.Debug(kGetTag, "Error: Exception from Zkc::getRand: %s", e.getMessage().c_str());
        return kStatusFailed;
    }
    std::string keyText, masterKeyId;
    int encType = 0;
    if (int rc = enc.encryptKeyUsingMasterKey(kEntityId, kEntityDeployment, kBuiltInProvider, key, keyText, encType,
                                              masterKeyId, false, nullptr);
        rc != 0) {
        log.Debug(kGetTag, "Error: Failed to encrypt v5EncKey using master key. ErrorCode [%d]", rc);
        return rc;
    }
    if (int rc = storePasswordKey(kStoreNewKey, keyText, masterKeyId, kBuiltInProvider, encType, 0, tran); rc != 0) {
        log.Debug(kGetTag, "Error: Failed to save ZKPassword encryption info in DB. ErrorCode [%d]", rc);
        return kStatusFailed;
    }
    return 0;
}

// The key of a first use, under the creation lock: read again in the
// transaction that would store it, since a parallel first use may have
// stored it meanwhile.
int firstUseKey(AMEncryption& enc, EvDebug& log, DBtran* callerTran, ZkcBucket& key) {
    std::unique_ptr<FXNamedMutex> lock;
    try {
        lock = std::make_unique<FXNamedMutex>(kCreateLockName);
    } catch (const std::exception& e) {
        log.Debug(kGetTag, "Error: Cannot open the lock [%s] of the key's creation: %s", kCreateLockName, e.what());
        return kStatusFailed;
    }
    if (!lock->TryLock(CTimeInterval::FromSeconds(kCreateLockWaitSeconds))) {
        log.Debug(kGetTag, "Error: Timed out after [%d] seconds waiting for the lock [%s] of the key's creation",
                  kCreateLockWaitSeconds, kCreateLockName);
        return kStatusFailed;
    }
    HeldLock held{*lock};
    amhx::masterkeys::TranInUse work(callerTran);  // an own transaction not committed is rolled back
    if (int rc = work.start(log, kGetTag); rc != 0) return rc;
    ArchGetZkPwdV5EncryptionInfo_t row;
    if (readPasswordKey(log, kGetTag, "", work.get(), row) != 0) return kStatusFailed;
    if (isStored(row)) return openPasswordKey(enc, log, row, key);
    if (int rc = makePasswordKey(enc, log, work.get(), key); rc != 0) return rc;
    return work.commit(log, kGetTag);
}

}  // namespace

int ArchiveManagerHX::getZkPwdV5EncKey(std::string& keyText, DBtran* tran) {
    EvDebug& out = log();
    AMEncryption enc(m_noSession, m_debug);
    ArchGetZkPwdV5EncryptionInfo_t row;
    if (readPasswordKey(out, kGetTag, "", tran, row) != 0) return kStatusFailed;
    ZkcBucket key;
    const int rc = isStored(row) ? openPasswordKey(enc, out, row, key) : firstUseKey(enc, out, tran, key);
    if (rc != 0) return rc;
    try {
        keyText = Zkc::wrapKeyToHex(key, false);
    } catch (const ZkException& e) {
        out.Debug(kGetTag, "Error: Exception from Zkc::wrapKeyToHex: %s", e.getMessage().c_str());
        return kStatusFailed;
    }
    return 0;
}

int ArchiveManagerHX::resetZkPwdV5EncKey(DBtran* tran) {
    EvDebug& out = log();
    amhx::masterkeys::TranInUse work(tran);
    if (int rc = work.start(out, kResetTag); rc != 0) return rc;
    if (int rc = storePasswordKey(kReset, "", "", 0, 0, 0, work.get()); rc != 0) {
        out.Debug(kResetTag, "Error: Failed to reset ZKPassword V5 encryption configuration in DB. ErrorCode [%d]", rc);
        return kStatusFailed;
    }
    std::string unused;
    if (int rc = getZkPwdV5EncKey(unused, work.get()); rc != 0) {
        out.Debug(kResetTag, "Error: Failed to generate ZKPassword V5 encryption key. ErrorCode [%d]", rc);
        return rc;
    }
    return work.commit(out, kResetTag);
}
