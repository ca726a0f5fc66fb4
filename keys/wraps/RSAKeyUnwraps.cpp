// Stored data keys freed of their RSA wrap: with the private key of the copy
// (kept for the process), of the client or of the company (kept for the
// restore job), and the choice among them by the key's encRSA bits.
#include <string>

#include "Db/Proc/archClientByArchFile.h"
#include "Db/Proc/archCopyEncryptionInfo.h"
#include "catalog/access/CatalogReads.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "keys/wraps/KeyCaches.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"
#include "platform/seams/Seams.h"

namespace {

constexpr const char* kCopyTag = "AMEncryption::getCopyRSADecryptedKey";
constexpr const char* kClientTag = "AMEncryption::getClientRSADecryptedKey";
constexpr const char* kCompanyTag = "AMEncryption::getCompanyRSADecryptedKey";
constexpr const char* kDispatchTag = "getRSADecryptedKey";
constexpr int kCopyInfoMode3 = 3;
constexpr int kWantClient = 0;
constexpr int kWantCompany = 1;
constexpr int kDispatchFailed = 153;

long long refreshSeconds() { return static_cast<long long>(AMEncryption::getCopyPriKeyRefreshIntervalMins()) * 60; }

// The client (kWantClient) or company (kWantCompany) of an archive file: 0, or the database result.
int ownerOfArchFile(int archFileId, int quadrelId, int selector, int& ownerId, std::string& error) {
    ArchClientByArchFile proc(nullptr);
    proc.setValues(archFileId, quadrelId, selector);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0) {
        error = proc.getErrorStr(rc);
        return rc;
    }
    ownerId = selector == kWantCompany ? proc.getDataPtr()->o_companyId : proc.getDataPtr()->o_clientId;
    return 0;
}

// The data key under priKey: true, or false with the crypto library's reason in error.
bool decryptDataKey(const ZkcBucket& wrapped, const ZkcBucket& priKey, ZkcBucket& key, std::string& error) {
    try {
        key = Zkc::decryptDataKey(wrapped, priKey);
        return true;
    } catch (const ZkException& e) {
        error = e.getMessage();
        return false;
    }
}

}  // namespace

// A job too wide for its column keeps no keys, never those of its low half's job.
bool AMEncryption::findJobPriKey(long long jobId, int ownerId, bool company, ZkcBucket& priKey) {
    const auto restoreJob = amhx::column32(static_cast<uint64_t>(jobId));
    if (!restoreJob) return false;
    ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
    auto job = amhx::keys::restoreKeyMap.find(*restoreJob);
    if (job == amhx::keys::restoreKeyMap.end()) return false;
    const auto& keys = company ? job->second.companyPriKeys : job->second.clientPriKeys;
    auto it = keys.find(ownerId);
    if (it == keys.end()) return false;
    priKey = it->second;
    return true;
}

int AMEncryption::cachedCopyPriKey(const ArchCopyEncryptionInfo_t& row, long long jobId, ZkcBucket& priKey,
                                   DBtran* tran) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    const int keyCopyId = row.o_KeyCopyId;
    CopyPriKey entry;
    bool found = amhx::keys::findCopyPriKey(keyCopyId, entry);
    if (!found || entry.refreshTime == 0 || zk::seams::nowSeconds() - entry.refreshTime > refreshSeconds()) {
        // The copy's key is kept for the process; the master key's report names
        // the job, and one too wide for its column is none.
        const int job = amhx::column32(static_cast<uint64_t>(jobId)).value_or(0);
        DecryptKeyUsingMasterKeyArgs_t args = copyPriKeyArgs(row, job);
        args.reportToCaller = true;
        args.tran = tran;
        unlockCopyPriKey(keyCopyId, job, row.o_LastValidation, args);  // the entry tells
        if (!amhx::keys::findCopyPriKey(keyCopyId, entry)) {
            log.write(kCopyTag, "Failed to find copy priKey in map for jobId [%lld] copyId [%d]", jobId, keyCopyId);
            return -1;
        }
        const bool stale = zk::seams::nowSeconds() - entry.refreshTime > refreshSeconds();
        if (entry.refreshTime == 0 || (stale && !skipValidatingMasterKey())) {
            raiseMasterKeyFailure(entry.lastError, jobId);
            log.write(kCopyTag, "Error: Failed to retrieve copy [%d] master key from KMS", keyCopyId);
            return -1;
        }
    }
    priKey = entry.priKey;
    return 0;
}

int AMEncryption::getCopyRSADecryptedKey(int copyId, ZkcBucket wrapped, ZkcBucket& key, long long jobId, int encRSA,
                                         DBtran* tran) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    ArchCopyEncryptionInfo proc(tran);
    proc.setValues(copyId, (encRSA & kEncRSACopyMode3) ? kCopyInfoMode3 : 0, "");
    if (getOneRow(&proc, false, -1, 0) != 0) {
        log.write(kCopyTag, "Error: failed to get copy encrypiton info from database for copyId [%d] encRSA [%d]",
                  copyId, encRSA);
        return -1;
    }
    ZkcBucket priKey;
    if (cachedCopyPriKey(*proc.getDataPtr(), jobId, priKey, tran) != 0) return -1;
    log.writeAt(2, kCopyTag, "Got CopyRSA for copyId[%d] copyRSALen[%d] KeyLen[%d] ", copyId,
                static_cast<int>(priKey.getSize()), static_cast<int>(wrapped.getSize()));
    std::string error;
    if (!decryptDataKey(wrapped, priKey, key, error)) {
        log.write(kCopyTag, "Error: Failed to decrypt key using RSA priKey for copy [%d], Error[%s].", copyId,
                  error.c_str());
        return -1;
    }
    return 0;
}

int AMEncryption::getClientRSADecryptedKey(int clientId, int archFileId, int quadrelId, int copyId, ZkcBucket wrapped,
                                           ZkcBucket& key, long long jobId) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    // The client's key is kept for the restore job: a job too wide for its
    // column has none, never that of its low half's job.
    const auto job = amhx::column32(static_cast<uint64_t>(jobId));
    if (jobId < 1 || !job) {
        log.write(kClientTag, "Error: Invalid jobId [%lld]", jobId);
        return -1;
    }
    std::string error;
    if (clientId <= 0 && ownerOfArchFile(archFileId, quadrelId, kWantClient, clientId, error) != 0) {
        log.write(kClientTag, "Failed to get client id for archFile [%d] quadrel [%d] copy [%d]. %s", archFileId,
                  quadrelId, copyId, error.c_str());
        return -1;
    }
    ZkcBucket priKey;
    if (!findJobPriKey(jobId, clientId, false, priKey)) {
        if (unlockPriKey(*job, clientId, "", false) != 0) {
            log.write(kClientTag, "Error in unlockPriKey() for jobId [%lld] clientId [%d]", jobId, clientId);
            return -1;
        }
        if (!findJobPriKey(jobId, clientId, false, priKey)) {
            log.write(kClientTag, "Failed to find client priKey in map for jobId [%lld] clientId [%d]", jobId, clientId);
            return -1;
        }
    }
    if (!decryptDataKey(wrapped, priKey, key, error)) {
        log.write(kClientTag,
                  "Error: Failed to decrypt key using client RSA priKey for archFile [%d] quadrel [%d] copy [%d], "
                  "Error[%s].",
                  archFileId, quadrelId, copyId, error.c_str());
        return -1;
    }
    return 0;
}

// A caller without a job (a batch, a listing) has no restore keys to keep the
// company's private key with: it is opened for this call and dropped after.
int AMEncryption::getCompanyRSADecryptedKey(int companyId, int archFileId, int quadrelId, int copyId, ZkcBucket wrapped,
                                            ZkcBucket& key, long long jobId) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    std::string error;
    if (companyId == 0 && ownerOfArchFile(archFileId, quadrelId, kWantCompany, companyId, error) != 0) {
        log.write(kCompanyTag, "Failed to get company id for archFile [%d] quadrel [%d] copy [%d]. %s", archFileId,
                  quadrelId, copyId, error.c_str());
        return -1;
    }
    // The company's key is kept for the restore job: a job too wide for its
    // column has none, never that of its low half's job.
    const auto job = amhx::column32(static_cast<uint64_t>(jobId));
    if (jobId >= 1 && !job) {
        log.write(kCompanyTag, "Error: Invalid jobId [%lld]", jobId);
        return -1;
    }
    ZkcBucket priKey;
    bool found = false;
    if (jobId < 1) {
        try {
            found = companyId != 0 && openCompanyPriKey(0, companyId, priKey);
        } catch (const ZkException& e) {
            log.write(kCompanyTag, "%s", e.getMessage().c_str());
            return -1;
        }
    } else if (!(found = findJobPriKey(jobId, companyId, true, priKey))) {
        if (unlockCompanyPriKey(*job, companyId) != 0) {
            log.write(kCompanyTag,
                      "Error in unlockCompanyPriKey() for companyId [%d] archFileId [%d] quadrelId [%d] copyId [%d]",
                      companyId, archFileId, quadrelId, copyId);
            return -1;
        }
        found = findJobPriKey(jobId, companyId, true, priKey);
    }
    if (!found) {
        log.write(kCompanyTag,
                  "Failed to find company priKey in map for companyId [%d] archFileId [%d] quadrelId [%d] copyId [%d]",
                  companyId, archFileId, quadrelId, copyId);
        return -1;
    }
    if (!decryptDataKey(wrapped, priKey, key, error)) {
        log.write(kCompanyTag,
                  "Error: Failed to decrypt key using company RSA priKey for companyId [%d] archFile [%d] quadrel [%d] "
                  "copy [%d], Error[%s].",
                  companyId, archFileId, quadrelId, copyId, error.c_str());
        return -1;
    }
    return 0;
}

// Each unwrap starts from the key as stored; a key carries one wrap. A
// non-zero encRSA naming none of the three wraps is refused rather than
// answered with the stored bytes as if they were the key; 0x8 alone only
// says how the copy's pair is read and leaves the key as it was.
int AMEncryption::getRSADecryptedKey(long long jobId, int quadrelId, int copyId, int clientId, int companyId,
                                     int archFileId, int encRSA, ZkcBucket wrapped, ZkcBucket& key) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    if (encRSA == 0) {
        key = wrapped;
        return 0;
    }
    if (encRSA & kEncRSACompany) {
        log.writeAt(3, kDispatchTag, "Retreive CompanyRSA Decrypted Key for companyId[%d], copyId[%d]", companyId,
                    copyId);
        if (int rc = getCompanyRSADecryptedKey(companyId, archFileId, quadrelId, copyId, wrapped, key, jobId)) {
            log.write(kDispatchTag,
                      "Failed to decrypt data key with company RSA for companyId[%d], copyId[%d]. ErrorCode [%d].",
                      companyId, copyId, rc);
            return kDispatchFailed;
        }
        return 0;
    }
    if (encRSA & kEncRSACopy) {
        log.writeAt(3, kDispatchTag, "Retreive CopyRSA Decrypted Key for copy[%d]", copyId);
        if (int rc = getCopyRSADecryptedKey(copyId, wrapped, key, jobId, encRSA)) {
            log.write(kDispatchTag, "Failed to decrypt data key with copy RSA for copyId [%d]. ErrorCode [%d].", copyId,
                      rc);
            return kDispatchFailed;
        }
        return 0;
    }
    if (encRSA & kEncRSAClient) {
        log.writeAt(3, kDispatchTag, "Retreive clientRSA Decrypted Key for copyId [%d] clientId [%d].", copyId,
                    clientId);
        if (int rc = getClientRSADecryptedKey(clientId, archFileId, quadrelId, copyId, wrapped, key, jobId)) {
            log.write(kDispatchTag, "Failed to decrypt data key with client RSA for copyId [%d] clientId [%d]. ErrorCode [%d]",
                      copyId, clientId, rc);
            return kDispatchFailed;
        }
        return 0;
    }
    if (encRSA == kEncRSACopyMode3) return 0;
    log.write(kDispatchTag, "Error: encRSA [%d] of archFileId [%d] copyId [%d] names no RSA key to decrypt with.", encRSA,
              archFileId, copyId);
    return kDispatchFailed;
}
