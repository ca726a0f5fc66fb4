/*
 * Keeps opaque bytes in the catalogue encrypted under a master key, and opens them again on
 * request. Storing turns the hex text into bytes, looks up the provider of the password-encryption
 * key, encrypts, and saves the result in a transaction. The master key id, encryption type and
 * provider are saved beside the encrypted text because reading hands exactly these back to the
 * decryption. The two functions share no state but the catalogue row, and neither takes part in a
 * transaction of its caller.
 */
#include "service/deploymentkeys/ReservedData.h"

#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBtran.h"
#include "platform/log/EvEvent.h"
#include "service/deploymentkeys/DeploymentKeyRows.h"
#include "service/masterkeys/TranInUse.h"

using amhx::kStatusFailed;

namespace {
constexpr const char* kSetTag = "setQDCReservedData";
constexpr const char* kGetTag = "getQDCReservedData";
}  // namespace

using namespace amhx::deploymentkeys;

extern "C" unsigned setQDCReservedData(const std::string& dataHex) {
    EvEvent log;
    ZkcBucket data;
    try {
        // Decoded first, so that text which is not hex fails before a key is made or the catalogue
        // is read.
        data = Zkc::hex2bin(dataHex);
    } catch (const ZkException& e) {
        log.Debug(kSetTag, "Error: Exception : %s", e.getMessage().c_str());
        return kStatusFailed;
    }
    ArchGetZkPwdV5EncryptionInfo_t passwordKey;
    if (int rc = readPasswordKey("", nullptr, passwordKey); rc != 0) {
        log.Debug(kSetTag, "Error: Failed to retrieve KMS used by ZkPwdV5. ErrorCode [%d]", rc);
        return kStatusFailed;
    }
    // An id below 1 means that no provider is recorded: 0 becomes kBuiltInProvider, while 3 stays
    // 3.
    const int provider = passwordKey.o_KeyProviderId < 1 ? kBuiltInProvider : passwordKey.o_KeyProviderId;
    AMEncryption enc;
    std::string dataText, masterKeyId;
    int encType = 0;
    // Encryption runs before the transaction starts, so a slow or failing key provider does not
    // hold one open.
    if (int rc = enc.encryptKeyUsingMasterKey(kEntityId, kEntityDeployment, provider, data, dataText, encType,
                                              masterKeyId, false, nullptr);
        rc != 0) {
        log.Debug(kSetTag, "Error: Failed to encrypt reserved data using master key. ErrorCode [%d]", rc);
        return rc;
    }
    amhx::masterkeys::TranInUse work(nullptr);
    if (int rc = work.start(log, kSetTag); rc != 0) return rc;
    if (int rc = storeReservedData(kStoreNewData, dataText, masterKeyId, provider, encType, work.get()); rc != 0) {
        log.Debug(kSetTag, "Error: Failed to save reserved data in DB. ErrorCode [%d]", rc);
        return kStatusFailed;
    }
    return work.commit(log, kSetTag);
}

extern "C" unsigned getQDCReservedData(std::string& dataHex) {
    EvEvent log;
    ArchGetQDCReservedData_t row;
    if (int rc = readReservedData("", nullptr, row); rc != 0) {
        log.Debug(kGetTag, "Error: Failed to retrieve QDC reserved data. ErrorCode [%d]", rc);
        return kStatusFailed;
    }
    // The read itself worked; this is the procedure's own answer, passed on unchanged.
    if (row.o_errorCode != 0) {
        log.Debug(kGetTag, "Error: Failed to get QDC reserved data. ErrorCode [%d]", row.o_errorCode);
        return row.o_errorCode;
    }
    AMEncryption enc;
    DecryptKeyUsingMasterKeyRet_t opened;
    if (int rc = enc.decryptKeyUsingMasterKey(
            openArgs(row.o_ReservedData, row.o_MasterKeyId, row.o_EncType, row.o_KeyProviderId, false), opened);
        rc != 0) {
        log.Debug(kGetTag, "Error: Failed to decrypt reserved data using master key. ErrorCode [%d]", rc);
        return rc;
    }
    // Assigned only here, so after a failure the caller's string is as it was.
    dataHex = Zkc::bin2hex(opened.key);
    return 0;
}
