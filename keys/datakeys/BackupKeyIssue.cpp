// The data key of a new archive file copy: a random key of the copy's cipher
// and length (none when the copy, the client or the subclient does not
// encrypt), kept in the catalogue wrapped under the public key of the client's
// company, of the copy or of the client (by the client's restore and DR-tool
// access modes), or shared by every archive file of the client on the copy.
#include <string>

#include "Db/Proc/archBackupEncryptionInfo.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/KeyKinds.h"
#include "keys/datakeys/BackupEncKeyRecords.h"
#include "keys/datakeys/StoredKeyText.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/LocalDeployment.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"

namespace {

constexpr const char* kTag = "AMEncryption::createBackupEncKey";
constexpr int kNetworkOnly = 3;         // subclient mode: the key protects the transfer only, none is stored
using archmgr::catalog::values::kUserPassPhrase;
constexpr int kCompanyKeys = 2;         // restore access: keys go under the client's company's key
constexpr int kDedupNeedsNoPassPhrase = 55;

// A key under the client's own public key alone. Backups make one only for a
// client whose private key opens with the user's pass-phrase, which a backup
// job never has, so such a key is never shared.
bool clientWrapOnly(int encRSA) {
    return (encRSA & kEncRSAClient) != 0 && (encRSA & (kEncRSACopy | kEncRSACompany)) == 0;
}

bool encryptionOn(const ArchBackupEncryptionInfo_t& info) { return info.o_encryption != 0 && info.o_subclientEnc != 0; }
bool isDedupCopy(const ArchBackupEncryptionInfo_t& info) { return info.o_SIDBStoreId > 0; }
bool hasPublicKey(const ArchBackupEncryptionInfo_t& info) { return info.o_RSAPubKey[0] != '\0'; }
bool withUserPassPhrase(const ArchBackupEncryptionInfo_t& info) {
    return info.o_restoreAccess == kUserPassPhrase || info.o_drToolAccess == kUserPassPhrase;
}

// The encryption settings into the reply; no cipher while encryption is off.
void fillSettings(CreateBackupEncKeyRet_t& ret, const ArchBackupEncryptionInfo_t& info) {
    ret.clientId = info.o_clientId;
    ret.appTypeId = info.o_appTypeId;
    ret.encryption = info.o_encryption;
    ret.subclientEnc = info.o_subclientEnc;
    ret.encRSA = 0;
    const bool on = encryptionOn(info);
    ret.encType = on ? info.o_encType : 0;
    ret.keyLen = on ? info.o_encKeyLen : 0;
}

// The stored form of the new key: under the company's key, the copy's or the
// client's, by the access modes, else plain. False after the log line.
bool wrapStoredKey(AMEncryption& encryption, KeyLog& log, const CreateBackupEncKeyArgs_t& args, int jobId,
                   const ArchBackupEncryptionInfo_t& info, CreateBackupEncKeyRet_t& ret) {
    ret.storedKey = ret.key;
    if (info.o_restoreAccess == kCompanyKeys && info.o_companyId > 0) {
        if (encryption.getCompanyRSAEncryptedKey(info.o_companyId, ret.storedKey, ret.encRSA, args.jobId) != 0) {
            log.write(kTag, "Failed to encrypt DEK using company [%d] level KEK", info.o_companyId);
            return false;
        }
    } else if (isDedupCopy(info) || !withUserPassPhrase(info)) {
        if (encryption.getCopyRSAEncryptedKey(args.archCopyId, ret.storedKey, ret.encRSA, jobId) != 0) {
            log.write(kTag, "Failed to retrieve encryption information for copyId [%d]", args.archCopyId);
            return false;
        }
    }
    if ((ret.encRSA & (kEncRSACopy | kEncRSACompany)) == 0 && !isDedupCopy(info) && hasPublicKey(info) &&
        info.o_restoreAccess == kUserPassPhrase) {
        ret.encRSA |= kEncRSAClient;
        ret.storedKey = Zkc::encryptDataKey(ret.key, Zkc::unWrapKey(info.o_RSAPubKey));
    }
    std::string text;
    return storedKeyText(log, kTag, ret.storedKey, text);
}

}  // namespace

int AMEncryption::createBackupEncKey(CreateBackupEncKeyArgs_t* args, CreateBackupEncKeyRet_t* ret) {
    // Keys are made and shared for 32-bit jobs: a job id too wide for its
    // column gets no key, never one made for the job of its low half.
    const auto job = amhx::column32(static_cast<uint64_t>(args->jobId));
    const int jobId = job.value_or(0);
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    if (!job) {
        log.write(kTag, "Error: Job id [%lld] does not fit its column.", static_cast<long long>(args->jobId));
        return -1;
    }
    ArchBackupEncryptionInfo proc(nullptr);
    proc.setValues(args->appId, args->archCopyId);
    if (getOneRow(&proc, false, -1, 0) != 0) {
        log.write(kTag, "Failed to retrieve encryption information for appId [%d] copyId [%d]", args->appId,
                  args->archCopyId);
        return -1;
    }
    const ArchBackupEncryptionInfo_t& info = *proc.getDataPtr();
    fillSettings(*ret, info);
    if (!encryptionOn(info)) return 1;
    if (isDedupCopy(info) && withUserPassPhrase(info) && info.o_subclientEnc != kNetworkOnly && hasPublicKey(info))
        return kDedupNeedsNoPassPhrase;
    if (info.o_encKeyLen / 8 < 1) {  // encryption on must not give a backup without a key
        log.write(kTag, "Error: No key length is set for appId [%d] copyId [%d].", args->appId, args->archCopyId);
        return -1;
    }
    try {
        ret->key = Zkc::getRand(static_cast<size_t>(info.o_encKeyLen / 8));
        if (info.o_subclientEnc != kNetworkOnly && !wrapStoredKey(*this, log, *args, jobId, info, *ret)) return -1;
        // A network-only key is stored nowhere, so there is nothing to share;
        // the client's later backups could not open a client-wrapped one.
        if (!isClientBasedEncryptionEnabled() || ret->storedKey.empty() || clientWrapOnly(ret->encRSA))
            return 0;
        return useSharedKey(*args, info.o_companyId, *ret);
    } catch (const ZkException& e) {
        log.write(kTag, "%s", e.getMessage().c_str());
        return -1;
    }
}

// The client's key on the copy: the first key stored for them, which this key
// becomes when there is none yet. A client-wrapped key stored earlier stays
// with the files that have it; this file keeps its own.
int AMEncryption::useSharedKey(const CreateBackupEncKeyArgs_t& args, int companyId, CreateBackupEncKeyRet_t& ret) {
    KeyLog log(static_cast<long long>(args.jobId), m_useLocalDebug, m_debug);
    int keyType = 0, encRSA = ret.encRSA, encKeyId = 0;
    ZkcBucket shared;
    ret.encKeyId = 0;
    getEncKeyByClientAndCopy(args.jobId, kLocalDeployment, args.archCopyId, ret.clientId, 0, ret.encType, ret.keyLen,
                             keyType, encRSA, shared, encKeyId, nullptr);
    if (encKeyId == 0) {
        shared = ret.storedKey;
        if (!saveEncKeyByClientAndCopy(args.jobId, kLocalDeployment, args.archCopyId, ret.clientId, 0, ret.encType,
                                       ret.keyLen, keyType, encRSA, shared, encKeyId, nullptr)) {
            log.write(kTag, "Failed to save newly created encryption key to table ArchEncKeys for copyId[%d] clientId[%d].",
                      args.archCopyId, ret.clientId);
            return -1;
        }
    }
    if (encKeyId > 0 && shared != ret.storedKey) {  // an earlier key of the client won
        if (clientWrapOnly(encRSA)) {
            log.write(kTag, "Shared key [%d] of client [%d] on copy [%d] is under the client's RSA key; the archive "
                      "file keeps a key of its own.", encKeyId, ret.clientId, args.archCopyId);
            return 0;
        }
        ZkcBucket plain;
        const int rc = getRSADecryptedKey(args.jobId, kLocalDeployment, args.archCopyId, ret.clientId, companyId, 0,
                                          encRSA, shared, plain);
        if (rc != 0) return rc;
        ret.key = plain;
        ret.storedKey = shared;
    }
    ret.encRSA = encRSA;
    ret.encKeyId = encKeyId;
    return 0;
}
