// The RSA private keys of copies and companies, opened under their master
// keys: a copy's for the whole process, refreshed and retried at intervals; a
// company's for one job.
#include <string>

#include "Db/Proc/archCompanyEncryptionInfo.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "keys/wraps/KeyCaches.h"
#include "platform/base/ZkException.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "platform/seams/Seams.h"

using amhx::keys::mapCsec;
using amhx::keys::passPhraseMap;
using amhx::keys::restoreKeyMap;

namespace {

// Compared with the provider type in the company's row; only this type makes openCompanyPriKey
// look for a remembered pass-phrase.
constexpr int kPassPhraseProvider = 6;
constexpr int kRestoreJobCategory = 2;

// Whether the copy's entry stands as it is: a recent key, or a failure recent
// enough that it is replayed rather than retried. A copy whose master key was
// validated long ago waits a whole refresh interval between attempts.
bool copyEntryStands(const CopyPriKey* entry, int lastValidation, int64_t now) {
    if (!entry) return false;
    // The intervals are in minutes and the times in seconds. The cast comes before the
    // multiplication so that it is done in 64 bits.
    const int64_t refresh = static_cast<int64_t>(AMEncryption::getCopyPriKeyRefreshIntervalMins()) * 60;
    const int64_t retry = static_cast<int64_t>(AMEncryption::getCopyPriKeyRetryIntervalMins()) * 60;
    // A recent key is looked at first, so it stands even if the entry also carries a retry time.
    if (entry->refreshTime > 0 && now - entry->refreshTime <= refresh) return true;
    if (entry->retryTime <= 0) return false;
    // Suppose the refresh interval is 60 minutes and the retry interval 5. With lastValidation
    // 1000, which is within 3600, a failure stands for 300 seconds; with lastValidation 9000 it
    // stands for 3600. The bounds are inclusive, so a failure exactly 300 seconds old still
    // stands.
    return now - entry->retryTime <= (lastValidation <= refresh ? retry : refresh);
}

}  // namespace

// Hands refreshCopyPriKey a test of whether the entry is due and a loader that makes the next
// entry. The result becomes -1 only when the loader runs and fails or a ZkException is caught.
// When the entry stands, the result is 0 even if that entry records an earlier failure.
int AMEncryption::unlockCopyPriKey(int copyId, int jobId, int lastValidation, DecryptKeyUsingMasterKeyArgs_t& args) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    const char* tag = "AMEncryption::unlockCopyPriKey";
    if (copyId == 0) {
        log.write(tag, "Error: Invalid copyId [0]");
        return -1;
    }
    int result = 0;
    try {
        amhx::keys::refreshCopyPriKey(
            copyId,
            [&](const CopyPriKey* entry) { return !copyEntryStands(entry, lastValidation, zk::seams::nowSeconds()); },
            [&](const CopyPriKey& current) {
                DecryptKeyUsingMasterKeyRet_t ret;
                const int rc = decryptKeyUsingMasterKey(args, ret);
                CopyPriKey next;
                if (rc != 0) {
                    // A failed attempt starts from the current entry, so a key unlocked earlier
                    // and its refreshTime are kept. Only the retry time and the messages change,
                    // and the new retry time starts the waiting period tested in copyEntryStands.
                    next = current;
                    next.retryTime = zk::seams::nowSeconds();
                    next.lastError = ret.messages;
                    log.write(tag, "Failed to unlock private key for copy [%d]. ErrorCode [%d]", copyId, rc);
                    result = -1;
                    return next;
                }
                // A success fills a new entry, so the retry time and messages of an earlier
                // failure are not carried over.
                next.priKey = ret.key;
                next.refreshTime = zk::seams::nowSeconds();
                log.write(tag, "The RSA private key for copy [%d] has been unlocked using master key.", copyId);
                return next;
            });
    } catch (const ZkException& e) {
        log.write(tag, "%s", e.getMessage().c_str());
        return -1;
    }
    return result;
}

// Returns 0 both when the key was stored and when the company has no key pair; in the second case
// the map is left alone. A caller that needs the key must therefore still look for it in the map.
int AMEncryption::unlockCompanyPriKey(int jobId, int companyId) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    const char* tag = "AMEncryption::unlockCompanyPriKey";
    try {
        if (jobId == 0) ZK_THROW("Invalid jobId==0 passed to AMEncryption::unlockCompanyPriKey()");
        if (companyId == 0) ZK_THROW("Invalid client ID (0) passed to AMEncryption::unlockCompanyPriKey()");
        ZkcBucket priKey;
        if (!openCompanyPriKey(jobId, companyId, priKey)) return 0;  // no key pair
        {
            // The lock is taken only for the store, after the provider has answered, so a slow
            // provider does not hold up other users of the maps. restoreTaskPassPhrase takes the
            // same lock on its own during openCompanyPriKey.
            ZkCriticalSectionLock hold(&mapCsec);
            restoreKeyMap[jobId].companyPriKeys[companyId] = priKey;
        }
        log.write(tag, "The RSA private key for company [%d] has been unlocked using master key.", companyId);
        return 0;
    } catch (const ZkException& e) {
        log.write(tag, "%s", e.getMessage().c_str());
        return -1;
    }
}

// False means that the company's row has no private key, and priKey is then untouched. A failed
// read or a failed unlock is thrown instead, so the caller can tell "no key" from "could not open
// it".
bool AMEncryption::openCompanyPriKey(int jobId, int companyId, ZkcBucket& priKey) {
    ArchCompanyEncryptionInfo info(nullptr);
    info.setValues(companyId, 0);
    if (getOneRow(&info, false, -1, 0) != 0)
        ZK_THROW("Failed to retrieve encryption information for companyId [" + std::to_string(companyId) + "]");
    const ArchCompanyEncryptionInfo_t& row = *info.getDataPtr();
    if (row.o_RSAPriKey[0] == '\0') return false;

    DecryptKeyUsingMasterKeyArgs_t args = companyPriKeyArgs(row, companyId, jobId);
    // The pass-phrase belongs to a job's task, so it is looked up only with a job id. An empty
    // answer is passed on too, and the provider then turns to its clients.
    if (row.o_KeyProviderType == kPassPhraseProvider && jobId != 0)
        args.props.passphrase = restoreTaskPassPhrase(jobId);
    DecryptKeyUsingMasterKeyRet_t ret;
    if (int rc = decryptKeyUsingMasterKey(args, ret); rc != 0)
        ZK_THROW("Failed to unlock private key for company [" + std::to_string(companyId) + "]. ErrorCode [" +
                 std::to_string(rc) + "]");
    priKey = ret.key;
    return true;
}

// The pass-phrase a restore job's task remembered, for a company whose
// master key the pass-phrase provider holds; "" for other jobs.
std::string AMEncryption::restoreTaskPassPhrase(int jobId) {
    int category = 0;
    if (!ZKManageDBForJM::GetJobCategory(jobId, category, nullptr, ZKManageDBForJM::getDefaultQuadrelID()))
        ZK_THROW("Failed to get job category from jobId [" + std::to_string(jobId) + "]");
    // The category is checked first because only a restore job is asked for its task id; for other
    // jobs that lookup could fail and throw.
    if (category != kRestoreJobCategory) return "";
    unsigned long long taskId = 0;
    if (!ZKManageDBForJM::getTaskIdForRestoreJob(jobId, taskId, ZKManageDBForJM::getDefaultQuadrelID()))
        ZK_THROW("Failed to get taskId for jobId [" + std::to_string(jobId) + "]");
    // The result string is copied while the lock is still held, so a later change to the map
    // cannot affect it.
    ZkCriticalSectionLock hold(&mapCsec);
    auto it = passPhraseMap.find(taskId);
    return it == passPhraseMap.end() ? "" : it->second;
}
