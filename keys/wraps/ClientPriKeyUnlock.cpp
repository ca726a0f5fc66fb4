// A client's RSA private key unlocked for one restore or copy job, by the
// client's restore-access mode, and the protected key handed to the
// disaster-recovery tool.
#include <string>

#include "catalog/values/KeyKinds.h"
#include "frame/records/EventIds.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "keys/wraps/KeyCaches.h"
#include "platform/base/ZkException.h"
#include "platform/clients/ClientProperties.h"
#include "platform/crypto/BuiltInPassPhrase.h"
#include "platform/crypto/Zkc.h"
#include "platform/jobs/ZKJobClient.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "platform/log/EvEvent.h"

using amhx::keys::mapCsec;
using amhx::keys::passPhraseMap;
using amhx::keys::restoreKeyMap;

namespace {

// Serves both the restore-access mode and the DR-tool access mode, which are read from separate
// client properties.
constexpr int kBuiltInPassPhraseMode = 0;
using archmgr::catalog::values::kUserPassPhrase;
// Applies to the DR-tool access mode only; unlockPriKey has no such case and rejects the value as
// invalid.
constexpr int kDrToolNothing = 2;
constexpr int kSyntheticFullJobType = 7;
// Used both as the operator event and as the job's pending cause, so the two report the same
// failure.
constexpr int kPassPhraseFailed = 0x0D00002B;

// The pass-phrase remembered for the job's restore task, or "".
std::string rememberedPassPhrase(int jobId) {
    // The task id is looked up before the lock is taken, so other users of the maps do not wait
    // for that call. The returned string is built while the lock is still held, so the map entry
    // cannot change during the copy.
    unsigned long long taskId = 0;
    if (!ZKManageDBForJM::getTaskIdForRestoreJob(jobId, taskId, ZKManageDBForJM::getDefaultQuadrelID())) return "";
    ZkCriticalSectionLock hold(&mapCsec);
    auto it = passPhraseMap.find(taskId);
    return it == passPhraseMap.end() ? "" : it->second;
}

// Creates the job's entry when it has none and replaces a key already kept for the client. Callers
// decrypt before calling, so a decryption that throws leaves the map as it was and the lock
// untaken.
void keepClientPriKey(int jobId, int clientId, const ZkcBucket& priKey) {
    ZkCriticalSectionLock hold(&mapCsec);
    restoreKeyMap[jobId].clientPriKeys[clientId] = priKey;
}

// The synthetic-full form opens with a pass-phrase every installation holds,
// so the job's own record, not the caller's word, must say it is one.
bool isSyntheticFullJob(int jobId) {
    // A job type that cannot be read counts as not synthetic full, so the key stays closed when in
    // doubt.
    int type = 0;
    return ZKManageDBForJM::GetJobTypeForJobID(jobId, type, ZKManageDBForJM::getDefaultQuadrelID(), nullptr,
                                               nullptr) &&
           type == kSyntheticFullJobType;
}

}  // namespace

// Reads the client's restore-access mode, then opens the one protected form of the private key
// that fits it: the built-in form here, the user or synthetic-full form in the two helpers below.
// Each success ends in keepClientPriKey, where the job's later key look-ups find the key.
int AMEncryption::unlockPriKey(int jobId, int clientId, const char* passPhrase, bool synthFullMode) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    const char* tag = "AMEncryption::unlockPriKey";
    if (jobId == 0) {
        log.write(tag, "Invalid jobId==0 passed to AMEncryption::unlockPriKey()");
        return -1;
    }
    if (clientId == 0) {
        log.write(tag, "Invalid client ID (0) passed to AMEncryption::unlockPriKey()");
        return -1;
    }
    try {
        ClientProperties client(clientId);
        int mode = 0;
        if (client.getRestoreAccessFlag(mode) != 0) {
            log.write(tag, "Failed to retrieve restore access mode for client [%d]", clientId);
            return -1;
        }
        std::string publicKey;
        if (client.getRSAPubKey(publicKey) != 0 || publicKey.empty()) return 0;  // no key pair

        std::string phrase = passPhrase ? passPhrase : "";
        // Held apart from phrase because unlockUserPriKey must know where the pass-phrase came
        // from: a remembered one that fails ends in -1, the caller's own in 0.
        const std::string remembered = rememberedPassPhrase(jobId);
        if (!remembered.empty()) phrase = remembered;

        // Neither passPhrase nor a remembered one is used in this mode; the key opens with the
        // built-in pass-phrase alone.
        if (mode == kBuiltInPassPhraseMode) {
            std::string protectedKey;
            if (client.getRSAPriKeyBPF(protectedKey) != 0 || protectedKey.empty()) {
                log.write(tag, "Failed to retrieve rsaPriKeyBPF for client [%d].", clientId);
                return -1;
            }
            keepClientPriKey(jobId, clientId,
                             Zkc::decryptRSAPriKey(Zkc::unWrapKey(protectedKey), zk::crypto::readBuiltInPassPhrase()));
            log.write(tag, "Unlocked and saved private key for client[%d]", clientId);
            return 0;
        }
        if (mode != kUserPassPhrase) {
            log.write(tag, "Invalid restore access mode for client [%d]", clientId);
            return -1;
        }
        if (phrase.empty()) return unlockSyntheticFullPriKey(jobId, clientId, synthFullMode);
        return unlockUserPriKey(jobId, clientId, phrase, !remembered.empty());
    } catch (const ZkException& e) {
        log.write(tag, "%s", e.getMessage().c_str());
        return -1;
    }
}

// Mode 1 without a pass-phrase: only a synthetic-full job may open the
// alternative form; any other job goes on without the key.
int AMEncryption::unlockSyntheticFullPriKey(int jobId, int clientId, bool synthFullMode) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    // The helpers log under the name of the public entry point, so one unlock reads as one
    // sequence in the log.
    const char* tag = "AMEncryption::unlockPriKey";
    if (synthFullMode) {
        // Checked before the stored key is even read, so a caller that sets synthFullMode for
        // another kind of job gets -1 and nothing is opened.
        if (!isSyntheticFullJob(jobId)) {
            log.write(tag, "Error: job [%d] is not a synthetic full job; the synthetic-full key of client [%d] is not "
                      "opened for it.", jobId, clientId);
            return -1;
        }
        std::string protectedKey;
        // A client without a synthetic-full form is no failure here: nothing is kept and the
        // method still returns 0.
        if (ClientProperties(clientId).getRSAPriKeySF(protectedKey) == 0 && !protectedKey.empty())
            keepClientPriKey(jobId, clientId,
                             Zkc::decryptRSAPriKey(Zkc::unWrapKey(protectedKey),
                                                   zk::crypto::readSyntheticFullPassPhrase()));
    }
    unsigned long long taskId = 0;
    // The result is not checked because the id serves the log line only; it stays 0 when no task
    // is found.
    ZKManageDBForJM::getTaskIdForRestoreJob(jobId, taskId, ZKManageDBForJM::getDefaultQuadrelID());
    log.write(tag, "WARNING: Pass-phrase protection is on for client [%d], but pass-phrase was not specified for "
              "taskId [%llu].", clientId, taskId);
    return 0;
}

int AMEncryption::unlockUserPriKey(int jobId, int clientId, const std::string& passPhrase, bool remembered) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    const char* tag = "AMEncryption::unlockPriKey";
    std::string protectedKey;
    if (ClientProperties(clientId).getRSAPriKeyUPF(protectedKey) != 0 || protectedKey.empty()) {
        log.write(tag, "Failed to retrieve rsaPriKeyUPF for client [%d].", clientId);
        return -1;
    }
    // Unwrapped outside the try below on purpose: damaged key text must not be reported as a wrong
    // pass-phrase. The exception goes to unlockPriKey, which logs it and returns -1.
    const ZkcBucket wrapped = Zkc::unWrapKey(protectedKey);
    ZkcBucket priKey;
    try {
        priKey = Zkc::decryptRSAPriKey(wrapped, passPhrase);
    } catch (const ZkException&) {  // a wrong pass-phrase and altered bytes look alike
        EvEvent event;
        event.CriticalEvent(kPassPhraseFailed, jobId, 0x100);
        log.write(tag, "Pass-phrase did not unlock the RSA private key for client [%d].", clientId);
        if (!remembered) return 0;  // the caller's own pass-phrase: its later key look-up fails there
        // With a remembered pass-phrase the job itself is marked with the cause, besides the event
        // above. If getHXName throws, the handler in unlockPriKey still makes the result -1.
        ZKJobClient job;
        job.init(getHXName(), 1, jobId);
        job.setPendingCause(kPassPhraseFailed, amhx::kPendingCauseMessageType);
        return -1;
    }
    keepClientPriKey(jobId, clientId, priKey);
    log.write(tag, "The RSA private key for client [%d] has been unlocked using pass-phrase.", clientId);
    log.write(tag, "Unlocked and saved private key for client[%d]", clientId);
    return 0;
}

int AMEncryption::getPrivateKeyForDrTool(int clientId, int subclientId, ZkcBucket& priKey, bool& userPassPhrase) {
    KeyLog log(0, 1, nullptr);
    const char* tag = "AMEncryption::getPriKeyForDrTool";
    // Cleared first, so that the early returns of 0 hand out an empty key and no leftover of the
    // caller's.
    priKey = ZkcBucket();
    int flag = 0;
    if (getSubclientEncryptionFlag(clientId, subclientId, flag) != 0) return -1;
    // Subclient modes 0 and 3 hand out nothing, and the client's DR-tool mode is then not even
    // read.
    if (flag == 0 || flag == 3) return 0;
    ClientProperties client(clientId);
    int mode = 0;
    if (client.getDrToolAccessFlag(mode) != 0) {
        log.write(tag, "Failed to retrieve DrTool access mode for client %d.", clientId);
        return -1;
    }
    if (mode == kDrToolNothing) return 0;
    if (mode != kBuiltInPassPhraseMode && mode != kUserPassPhrase) {
        log.write(tag, "Invalid DrTool access mode %d for client %d.", mode, clientId);
        return -1;
    }
    // Set only once a key is due to be handed out; the earlier returns leave the caller's value
    // alone, so it means something only together with a non-empty priKey.
    userPassPhrase = mode == kUserPassPhrase;
    std::string text;
    const int rc = userPassPhrase ? client.getRSAPriKeyUPF(text) : client.getRSAPriKeyBPF(text);
    if (rc != 0 || text.empty()) {
        log.write(tag, "Failed to retrieve RSA private key for client %d.", clientId);
        return -1;
    }
    try {
        // Removes only the outer wrap. The key stays encrypted under the user's or the built-in
        // pass-phrase, as userPassPhrase tells, and has to be decrypted with it before use.
        priKey = Zkc::unWrapKey(text);
    } catch (const ZkException& e) {
        log.write(tag, "Failed to retrieve RSA private key for client %d.", clientId);
        return -1;
    }
    log.write(tag, "Successfully retrieved RSA private key for client [%d] subclient [%d].", clientId, subclientId);
    return 0;
}
