// The plain data key of one archive file copy for a restore, copy or
// verification job: from the job's restore keys, else from the catalogue,
// opened with the company's, the copy's and the client's private keys as
// the stored key's encRSA says; a file written under network encryption only
// gets a key made for the job. A key that cannot be opened raises an operator
// event and the job's pending cause, and nothing is kept for it.
#include <string>
#include <variant>
#include <vector>

#include "Db/Proc/archFileCopyByPrecedence.h"
#include "Db/Proc/archFileEncryptionInfo.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/MMMiscDB.h"
#include "catalog/values/ArchFileCopyFlags.h"
#include "frame/records/EventIds.h"
#include "keys/datakeys/HostProcess.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "keys/wraps/KeyCaches.h"
#include "platform/base/ZkException.h"
#include "platform/clients/ArMgrClientAPI.h"
#include "platform/clients/ZKClient.h"
#include "platform/crypto/Zkc.h"
#include "platform/jobs/ZKBkpJobClient.h"
#include "platform/jobs/ZKJobClient.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "platform/log/EvEvent.h"
#include "platform/settings/ZKGlobalParam.h"

using amhx::keys::mapCsec;
using amhx::keys::restoreKeyMap;

namespace {

constexpr const char* kTag = "AMEncryption::getRestoreEncKey";
constexpr int kCompanyKeyFailed = 0x0D0000D1;
constexpr int kCopyKeyFailed = 0x0D0000AB;
constexpr int kClientKeyFailed = 0x0D00002D;
constexpr int kKeyLookupException = 0x0D0000C3;
constexpr int kJobEndedByKeyFailure = 14;  // the job type that cannot go on without its keys
using archmgr::catalog::values::kCopyWrittenFlag;
constexpr int kSubclientNetworkOnlyFrom = 2;  // subclient modes 0 and 1 write no key at all
constexpr int kExchangeRequestKind = 5;
constexpr int kAnyCopy = 0;  // a copy id, or a copy precedence, that names none

using EventArg = std::variant<int, std::string>;

template <class Sink>
void append(Sink& sink, const std::vector<EventArg>& args) {
    for (const EventArg& arg : args) {
        if (const int* number = std::get_if<int>(&arg))
            sink << *number;
        else
            sink << std::get<std::string>(arg).c_str();
    }
}

void setPendingCause(AMEncryption& enc, KeyLog& log, int jobId, int messageId, const std::vector<EventArg>& args) {
    try {
        ZKJobClient job;
        job.init(enc.getHXName(), 1, jobId);
        append(job, args);
        job.setPendingCause(messageId, amhx::kPendingCauseMessageType);
    } catch (const ZkException& e) {
        log.write(kTag, "Failed to set pending cause [0x%08X]: %s", static_cast<unsigned>(messageId),
                  e.getMessage().c_str());
    }
}

void endJobOfKeyFailureType(AMEncryption& enc, KeyLog& log, int jobId) {
    int type = 0;
    if (!ZKManageDBForJM::GetJobTypeForJobID(jobId, type, ZKManageDBForJM::getDefaultQuadrelID(), nullptr, nullptr) ||
        type != kJobEndedByKeyFailure)
        return;
    try {
        ZKBkpJobClient job;
        job.init(enc.getHXName(), jobId, 0, 1, false, nullptr);
        job.complete(2, 2, 0, 0);
    } catch (const ZkException& e) {
        log.write(kTag, "Failed to end job: %s", e.getMessage().c_str());
    }
}

// The operator event and the job's pending cause of a key that could not be
// opened; a job that cannot go on without it is ended.
void reportKeyFailure(AMEncryption& enc, KeyLog& log, int jobId, int messageId, const std::vector<EventArg>& args) {
    EvEvent event;
    append(event, args);
    event.CriticalEvent(messageId, jobId, 0);
    setPendingCause(enc, log, jobId, messageId, args);
    endJobOfKeyFailureType(enc, log, jobId);
}

void reportCopyKeyFailure(AMEncryption& enc, KeyLog& log, int jobId, const ArchFileCopyKey_t& key) {
    MMDebug mmDebug;
    MMMiscDB misc(mmDebug);
    ArchGroupCopy_t copy;
    if (misc.getSPCopyInfo(key.archCopyId, copy, nullptr) != 0) {
        log.write(kTag, "Error: Failed to get copy [%d] name from Hubrix database, ErrorCode[%d].", key.archCopyId,
                  misc.getErrorCode());
        return;
    }
    ArchGroup_t policy;
    if (misc.getSPInfo(copy.archGroupId, policy, nullptr) != 0) {
        log.write(kTag, "Error: Failed to get storage policy name for copy [%d] from Hubrix database, ErrorCode[%d].",
                  key.archCopyId, misc.getErrorCode());
        return;
    }
    reportKeyFailure(enc, log, jobId, kCopyKeyFailed, {key.archFileId, std::string(policy.name), std::string(copy.name)});
}

void reportClientKeyFailure(AMEncryption& enc, KeyLog& log, int jobId, const ArchFileCopyKey_t& key, int clientId) {
    std::string name;
    if (ZKClient(static_cast<unsigned long>(clientId)).getShortName(name) != 0) name = std::to_string(clientId);
    reportKeyFailure(enc, log, jobId, kClientKeyFailed, {key.archFileId, name});
}

bool findInJobKeys(int jobId, const ArchFileCopyKey_t& key, AMEncryptionKey_t& out) {
    ZkCriticalSectionLock hold(&mapCsec);
    auto job = restoreKeyMap.find(jobId);
    if (job == restoreKeyMap.end()) return false;
    auto it = job->second.archFileKeys.find(key);
    if (it == job->second.archFileKeys.end()) return false;
    out = it->second;
    return true;
}

// Keeps the key with the job's restore keys. A network-only key that another
// request of the job made meanwhile wins, so that the job uses one key.
void keepInJobKeys(KeyLog& log, int jobId, const ArchFileCopyKey_t& key, AMEncryptionKey_t& out, bool networkOnly) {
    ZkCriticalSectionLock hold(&mapCsec);
    auto& keys = restoreKeyMap[jobId].archFileKeys;
    auto it = keys.find(key);
    if (networkOnly && it != keys.end()) {
        out = it->second;
        log.write(kTag,
                  "Restore key is retrieved from memory for archFileId [%d] quadrelId [%d] archCopyId [%d]. encType "
                  "[%d] keyLen [%d]",
                  key.archFileId, key.quadrelId, key.archCopyId, out.encType, out.keyLen);
        return;
    }
    keys[key] = out;
    log.write(kTag,
              "Restore key is stored in memory for archFileId [%d] quadrelId [%d] archCopyId [%d]. encType [%d] "
              "keyLen [%d]",
              key.archFileId, key.quadrelId, key.archCopyId, out.encType, out.keyLen);
}

// The client daemon asks the media-management process, which makes and keeps
// the job's network-only key, so both processes hand out the same one.
int exchangeRestoreKey(KeyLog& log, int jobId, const ArchFileCopyKey_t& key, AMEncryptionKey_t& out) {
    log.write(kTag, "Performing Key exchange request with RuderAdurare.");
    ExchangeKeyInfoArgs_t args;
    args.quadrelId = key.quadrelId;
    args.jobId = jobId;
    args.field3 = kExchangeRequestKind;
    args.operation = kExchangeGetRestoreKey;
    args.archFileId = key.archFileId;
    args.archCopyId = key.archCopyId;
    ExchangeKeyInfoRet_t ret;
    if (ArMgrClientAPI().exchangeKeyInfo(args, ret) != 0 || ret.status != 0 || ret.encKey.empty()) {
        // Data read with an empty key would not decrypt: the job must not go on as if it had one.
        log.write(kTag, "Unable to exchange key info with RuderAdurare.");
        return -1;
    }
    out.key = Zkc::unWrapKey(ret.encKey);
    out.encType = ret.encType;
    out.keyLen = ret.keyLen;
    out.encKeyId = 0;
    return 0;
}

// The copy whose key a request that names no copy gets: the one a restore that
// names no copy reads the archive file from, the readable copy of lowest
// precedence with the restore's own settings. The copies of one archive file
// may hold different keys (an auxiliary copy can be encrypted anew), and a
// primary copy may have aged while a later copy still holds the file. 0 with
// copyId set, 1 when no copy can be read, or the database's result.
int copyToRestoreFrom(KeyLog& log, const ArchFileCopyKey_t& key, int& copyId) {
    bool includeAged = false;
    ZKGlobalParam::getShowAgedDataOption(includeAged, nullptr);
    int preferred = 0;
    ZKGlobalParam::getAutoCopyPrecedence(preferred, nullptr);
    ArchFileCopyByPrecedence proc(nullptr);
    proc.setValues(key.archFileId, key.quadrelId, kAnyCopy, includeAged ? 1 : 0, preferred, preferred);
    if (int rc = getOneRow(&proc, false, -1, 0); rc != 0) {
        log.write(kTag, "Procedure ArchFileCopyByPrecedence failed for archFileId [%d] quadrelId [%d]: %s",
                  key.archFileId, key.quadrelId, proc.getErrorStr(rc));
        return rc;
    }
    if (proc.getDataPtr()->r_errorCode != 0) {
        log.write(kTag, "archFileId [%d] quadrelId [%d] has no copy to restore from. errorCode [%d]", key.archFileId,
                  key.quadrelId, proc.getDataPtr()->r_errorCode);
        return 1;
    }
    copyId = proc.getDataPtr()->r_copyId;
    return 0;
}

}  // namespace

int AMEncryption::getRestoreEncKey(int jobId, const ArchFileCopyKey_t& key, AMEncryptionKey_t& out,
                                   bool& networkOnly) {
    networkOnly = false;
    out.encType = out.keyLen = out.encKeyId = 0;
    try {
        return findRestoreEncKey(jobId, key, out, networkOnly);
    } catch (const ZkException& e) {
        KeyLog log(jobId, m_useLocalDebug, m_debug);
        log.write(kTag, "AFId[%d] copyId[%d] Err[%s]", key.archFileId, key.archCopyId, e.getMessage().c_str());
        setPendingCause(*this, log, jobId, kKeyLookupException, {e.getMessage()});
        return -1;
    }
}

int AMEncryption::findRestoreEncKey(int jobId, const ArchFileCopyKey_t& key, AMEncryptionKey_t& out,
                                    bool& networkOnly) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    if (jobId == 0) ZK_THROW("Invalid jobId==0 passed to AMEncryption::getRestoreEncKey()");
    if (findInJobKeys(jobId, key, out)) {
        log.write(kTag, "Restore encKey is found in memory for archFileId [%d] quadrelId [%d] archCopyId [%d]",
                  key.archFileId, key.quadrelId, key.archCopyId);
        return 0;
    }
    log.write(kTag, "Restore encKey is not found in memory for archFileId [%d] quadrelId [%d] copyId[%d] ",
              key.archFileId, key.quadrelId, key.archCopyId);

    // The archive file copy whose key is read and opened; the job keeps it
    // under the key it was asked for.
    ArchFileCopyKey_t copy = key;
    if (key.archCopyId == kAnyCopy)
        if (int rc = copyToRestoreFrom(log, key, copy.archCopyId); rc != 0) return rc;
    ArchFileEncryptionInfo info(nullptr);
    info.setValues(copy.archFileId, copy.quadrelId, copy.archCopyId);
    if (int rc = getOneRow(&info, false, -1, 0); rc != 0) {
        log.write(kTag, "Procedure ArchFileEncryptionInfo failed for archFileId [%d] archCopyId [%d]: %s",
                  copy.archFileId, copy.archCopyId, info.getErrorStr(rc));
        return rc;
    }
    const ArchFileEncryptionInfo_t& row = *info.getDataPtr();
    if (!(row.o_AFC_flags & kCopyWrittenFlag) && row.o_jobId < 1) {
        log.write(kTag, "archFileId [%d] quadrelId [%d] was not found", key.archFileId, key.quadrelId);
        return 1;
    }
    EncKeyTypeToEncTypeAndKeyLen(row.o_encKeyType, out.encType, out.keyLen);

    if (out.encType != 0 && row.o_encKey[0] != '\0') {
        if (int rc = openStoredKey(jobId, copy, row, out); rc != 0) return rc;
    } else {
        if (row.o_subclientEnc < kSubclientNetworkOnlyFrom) return 1;
        if (amhx::keys::inClientDaemon()) {
            if (exchangeRestoreKey(log, jobId, copy, out) != 0) return -1;
            networkOnly = true;
            return 0;  // the media-management process keeps it
        }
        if (row.o_appEncKeyLen < 8) {
            log.write(kTag, "Error: No key length is set for the network encryption of archFileId [%d].",
                      key.archFileId);
            return -1;
        }
        out.key = Zkc::getRand(static_cast<size_t>(row.o_appEncKeyLen) / 8);
        out.encType = row.o_appEncType;
        out.keyLen = row.o_appEncKeyLen;
        out.encKeyId = 0;
        networkOnly = true;
    }
    keepInJobKeys(log, jobId, key, out, networkOnly);
    return 0;
}

// Opens the stored key by its encRSA bits: the company's wrap, then the
// copy's, then the client's, each working on what the one before opened.
int AMEncryption::openStoredKey(int jobId, const ArchFileCopyKey_t& key, const ArchFileEncryptionInfo_t& row,
                                AMEncryptionKey_t& out) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    out.encKeyId = row.o_encKeyId;
    ZkcBucket bytes = Zkc::unWrapKey(row.o_encKey);
    const int encRSA = row.o_encRSA;
    if (encRSA != 0 && !(encRSA & (kEncRSACompany | kEncRSACopy | kEncRSAClient))) {
        // Bytes still wrapped under an unknown key are no data key.
        log.write(kTag, "Error: Unknown encRSA [%d] of the key of archFileId [%d] quadrelId [%d] copyId [%d].",
                  encRSA, key.archFileId, key.quadrelId, key.archCopyId);
        return -1;
    }
    if (encRSA & kEncRSACompany) {
        if (getCompanyRSADecryptedKey(row.o_companyId, key.archFileId, key.quadrelId, key.archCopyId, bytes, bytes,
                                      jobId) != 0) {
            log.write(kTag,
                      "Error: Failed to unlock data encryption key for companyId [%d] archfileId [%d] quadrelId [%d] "
                      "copyId [%d].",
                      row.o_companyId, key.archFileId, key.quadrelId, key.archCopyId);
            reportKeyFailure(*this, log, jobId, kCompanyKeyFailed, {});
            return -1;
        }
    }
    if (encRSA & kEncRSACopy) {
        if (getCopyRSADecryptedKey(key.archCopyId, bytes, bytes, jobId, encRSA) != 0) {
            reportCopyKeyFailure(*this, log, jobId, key);
            return -1;
        }
    }
    if (encRSA & kEncRSAClient) {
        if (getClientRSADecryptedKey(0, key.archFileId, key.quadrelId, key.archCopyId, bytes, bytes, jobId) != 0) {
            reportClientKeyFailure(*this, log, jobId, key, row.o_clientId);
            return -1;
        }
    }
    out.key = bytes;
    return 0;
}
