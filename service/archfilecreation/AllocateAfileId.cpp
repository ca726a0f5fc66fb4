// The oldest creation request: an archive file id allocated through the
// creating procedure, with the data key of its copy. No client row, no copy
// check, only two request bits; the key is cached but never unwrapped from
// the catalogue or handed to another process.
#include <string>

#include "Db/Proc/archFileCreate.h"
#include "catalog/access/RetryRule.h"
#include "frame/ArchiveManagerHX.h"
#include "keys/datakeys/BackupEncKeyRecords.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/seams/Seams.h"
#include "service/archfilecreation/ArchFileCreation.h"
#include "service/archfilecreation/CreationMsgs.h"
#include "service/archfilecreation/CreationRules.h"
#include "service/common/JobPendingCause.h"

namespace {

constexpr const char* kTag = "AMHX::allocateAfileId";
constexpr int kEventDedupNeedsNoPassPhrase = 0x50000047;
constexpr uint64_t kRequestCopyFlag = 0x1;  // archive-file-copy flag 0x1
constexpr uint64_t kRequestFileFlag = 0x2;  // archive file flag 0x1

// Keeps one request's state across all attempts at creating the file. keyStep fills the key
// fields, allocateAfileId sets the level, flags and cTime, and attempt sends them to the procedure
// and stores what comes back. The service and the request are held by reference, so both must
// outlive this object, and keyStep rewrites the request's isValid in place.
struct Allocation {
    Allocation(ArchiveManagerHX& service, ZKA_AllocAfileIdReq_t& req)
        : hx(service), request(req), encryption(service.inProcess() ? 1 : 0, &service.log()) {}

    ArchiveManagerHX& hx;
    ZKA_AllocAfileIdReq_t& request;
    AMEncryption encryption;
    CreateBackupEncKeyRet_t key;
    std::string storedText;
    // The stored key's type and id as the procedure gets them. Both stay 0 when no stored key came
    // back, even if key.encKeyId holds a value.
    int encKeyType = 0;
    int encKeyId = 0;
    int level = 0;
    int fileFlags = 0;
    int copyFlags = 0;
    int64_t cTime = 0;
    // Stays 0 until the procedure returns a row with an id, which is how allocateAfileId tells
    // spent retries from a file that was made.
    int archFileId = 0;

    // A null name becomes an empty one, since it goes both to the procedure and to %s in the log
    // lines.
    const char* name() const { return request.name ? request.name : ""; }
    int keyStep(int& result);
    int attempt(DBtran& tran, int retryCount, int& status);
    void logError(const char* errorText);
    void raiseRefusal();
};

// 0 to go on, or the reply's status (result: the key service's answer).
int Allocation::keyStep(int& result) {
    CreateBackupEncKeyArgs_t args;
    args.appId = static_cast<int32_t>(request.appId);
    args.archCopyId = static_cast<int32_t>(request.archCopyId);
    args.jobId = request.jobId;
    result = encryption.createBackupEncKey(&args, &key);
    if (result == amhx::archfilecreation::kStatusKeyRefused) return amhx::archfilecreation::kStatusKeyRefused;
    // An answer of 1 also lets the creation go on: the block for the stored key is then skipped
    // and the procedure gets an empty key text.
    if (result != 0 && result != 1) {
        hx.log().DebugJob(kTag, request.jobId, "createBackupEncKey failed with return code [%d].", result);
        return amhx::archfilecreation::kStatusCreationFailed;
    }
    if (result == 0 && !key.storedKey.empty()) {
        AMEncryption::EncTypeAndKeyLenToEncKeyType(key.encType, key.keyLen, encKeyType);
        encKeyId = key.encKeyId;
        // A text that cannot be made or is too long stops the creation here, before any
        // transaction has started.
        if (!amhx::archfilecreation::creationKeyText(hx, kTag, request.jobId, key.storedKey, storedText))
            return amhx::archfilecreation::kStatusCreationFailed;
    }
    // Not reached for a file type that takes no key, so such a file keeps the isValid it was sent
    // with.
    request.isValid = amhx::archfilecreation::validFlagFor(request.isValid, key.appTypeId);
    return 0;
}

// The procedure's code for the retry rule, or 0 once the attempt has ended
// for good (status then says how).
int Allocation::attempt(DBtran& tran, int retryCount, int& status) {
    // Returning 0 with status set stops the retry rule: a transaction that does not start is not
    // tried again.
    if (int rc = tran.startTran(); rc != 0) {
        hx.log().DebugJob(kTag, request.jobId, "Error starting transaction: %s", tran.getErrorStr(rc));
        status = amhx::archfilecreation::kStatusCreationFailed;
        return 0;
    }
    ArchFileCreate proc(&tran);
    proc.setValues(name(), static_cast<int>(request.head.quadrelId), static_cast<int>(request.head.archGroupId),
                   "N/A", fileFlags, static_cast<int>(request.appId), static_cast<int>(request.fileType),
                   static_cast<int>(cTime), static_cast<int>(request.jobId), level,
                   static_cast<int>(request.isValid), key.encRSA, encKeyType, storedText.c_str(),
                   static_cast<int>(request.archCopyId), copyFlags, static_cast<int>(request.clientId), 0, 0, 0, 0,
                   encKeyId);
    const int rc = getOneRow(&proc, false, -1, 0);
    // Only the code goes back to the rule here, and status stays 0. The rollback has to come
    // before the return because the next attempt calls startTran on the same tran object.
    if (zk::db::isRetryable(rc)) {
        hx.log().DebugJob(kTag, request.jobId, "A lock request timeout when creating a new archive file. retryCount [%d]",
                          retryCount);
        tran.rollbackTran();
        return rc;
    }
    const ArchFileCreate_t& row = *proc.getDataPtr();
    // A call that succeeds but returns id 0 counts as a failure too, and its text then has to be
    // supplied by hand because there is no database error to print.
    if (rc != 0 || row.o_archFileId == 0) {
        tran.rollbackTran();
        status = amhx::archfilecreation::kStatusCreationFailed;
        logError(rc != 0 ? proc.getErrorStr(rc) : "no archive file id");
        return 0;
    }
    archFileId = row.o_archFileId;  // the reply carries them even when the commit fails
    cTime = row.o_cTime;
    // A failed commit is final, whatever its code, because the code is logged but not returned to
    // the retry rule.
    if (int commit = tran.commitTran(); commit != 0) {
        hx.log().DebugJob(kTag, request.jobId, "Error committing transaction: [%d, %s]", commit,
                          tran.getErrorStr(commit));
        status = amhx::archfilecreation::kStatusCreationFailed;
        return 0;
    }
    hx.log().DebugJob(kTag, request.jobId,
                      "Created AF[%d] name[%s] AG[%lu] flags[%d] app[%lu] fileType[%lu] cTime[%lu] jobId[%lld] "
                      "bkpLvl[%d] isValid[%lu] encRSA[%d] encKeyType[%d] encKeyId[%d] Cop[%lu] AFC_flags[%d] "
                      "clientId[%lu]",
                      archFileId, name(), static_cast<unsigned long>(request.head.archGroupId), fileFlags,
                      static_cast<unsigned long>(request.appId), static_cast<unsigned long>(request.fileType),
                      static_cast<unsigned long>(cTime), static_cast<long long>(request.jobId), level,
                      static_cast<unsigned long>(request.isValid), key.encRSA, encKeyType, encKeyId,
                      static_cast<unsigned long>(request.archCopyId), copyFlags,
                      static_cast<unsigned long>(request.clientId));
    return 0;
}

// Called by attempt when the procedure fails and by allocateAfileId when the retries are spent. In
// both cases cTime is still the time that was sent, since only a row with an id replaces it.
void Allocation::logError(const char* errorText) {
    hx.log().DebugJob(kTag, request.jobId,
                      "Error creating a new archive file with name[%s] archGroupId[%lu] flags[%d] appId[%lu] "
                      "fileType[%lu] cTime[%lu] jobId[%lld] backupLevel[%d] isValid[%lu] encRSA[%d] "
                      "encKeyType[%d] encKeyId[%d] archCopyId[%lu] AFC_flags[%d] clientId[%lu]: %s",
                      name(), static_cast<unsigned long>(request.head.archGroupId), fileFlags,
                      static_cast<unsigned long>(request.appId), static_cast<unsigned long>(request.fileType),
                      static_cast<unsigned long>(cTime), static_cast<long long>(request.jobId), level,
                      static_cast<unsigned long>(request.isValid), key.encRSA, encKeyType, encKeyId,
                      static_cast<unsigned long>(request.archCopyId), copyFlags,
                      static_cast<unsigned long>(request.clientId), errorText);
}

// A dedup copy cannot take a key that only the user's pass-phrase opens:
// the operator and the job are told.
void Allocation::raiseRefusal() {
    hx.log().DebugJob(kTag, request.jobId,
                      "For a single instanced copy, encryption which requires passphrase for restore is not supported.");
    EvEvent event;
    event.CriticalEvent(kEventDedupNeedsNoPassPhrase, 0, 0);
    // The pending cause carries the same event number as the critical event, so the job and the
    // operator's message can be matched.
    amhx::common::setJobPendingCause(hx, kTag, request.jobId, kEventDedupNeedsNoPassPhrase);
}

}  // namespace

// Runs the target check, the key step, the creation with its retries and the caching in that
// order, and sends one reply on each path. A failed key step or creation returns the reply's
// status; a failed target check and a success return what sendRequestReply returns.
int ArchiveManagerHX::allocateAfileId(ZKA_AllocAfileIdReq_t* request) {
    ZKA_AllocAfileIdResp_t reply;
    ArchiveFileCreationFields_t target;
    target.head = request->head;
    target.appId = request->appId;
    target.archCopyId = request->archCopyId;  // no copy (0) is allowed here, a copy too wide for its column is not
    target.jobId = request->jobId;
    target.clientId = request->clientId;  // goes to the creating procedure, so it must fit its input too
    if (int status = amhx::archfilecreation::checkCreationTarget(*this, target, false, kTag); status != 0) {
        reply.status = status;
        return sendRequestReply(&reply, sizeof(reply));
    }
    Allocation a(*this, *request);
    const bool keyed = !amhx::archfilecreation::isNoKeyAllocationType(request->fileType);
    if (keyed) {
        int result = 0;
        if (int status = a.keyStep(result); status != 0) {
            reply.status = status;
            // The reply goes out before the refusal is raised, so the requester does not wait for
            // the event and the job update.
            sendRequestReply(&reply, sizeof(reply));
            if (status == amhx::archfilecreation::kStatusKeyRefused) a.raiseRefusal();
            return status;
        }
    }
    a.level = amhx::archfilecreation::mappedBackupLevel(request->backupLevel, request->fileType);
    // Each request bit lands as 0x1 in a word of its own. Request flags 0x3 give fileFlags 1 and
    // copyFlags 1, flags 0x2 give fileFlags 1 and copyFlags 0, and other bits are dropped.
    if (request->flags & kRequestFileFlag) a.fileFlags |= 0x1;
    if (request->flags & kRequestCopyFlag) a.copyFlags |= 0x1;
    reply.head.quadrelId = request->head.quadrelId;
    reply.head.archGroupId = request->head.archGroupId;
    // Read once before the retries, so each attempt sends the same time. The copy put into the
    // reply at this point is what the requester gets if the retries run out.
    a.cTime = zk::seams::nowSeconds();
    reply.cTime = static_cast<uint64_t>(a.cTime);

    DBtran tran;
    int status = 0;
    const int rc = amhx::runWithRetries(amhx::lockTimeoutRule([] { return amhx::getArchiveDBMaxRetryTimes(); }),
                                        [&](int retryCount) { return a.attempt(tran, retryCount, status); });
    // An attempt that ends for good leaves a non-zero status or a non-zero id, so both being 0
    // means that none did. rc then supplies the error text.
    if (status == 0 && a.archFileId == 0) {  // the retries are spent
        status = amhx::archfilecreation::kStatusCreationFailed;
        reply.status = status;
        sendRequestReply(&reply, sizeof(reply));
        a.logError(zk::db::resultText(rc));
        return status;
    }
    // Also done for failures: after a failed commit the reply holds the procedure's id and time,
    // and after a failed start or procedure call it holds id 0 and the clock's time.
    reply.head.archFileId = static_cast<uint64_t>(static_cast<int64_t>(a.archFileId));
    reply.cTime = static_cast<uint64_t>(a.cTime);
    if (status != 0) {
        reply.status = status;
        sendRequestReply(&reply, sizeof(reply));
        return status;
    }
    // Caching waits for the commit because the entry is addressed by the new file's id. If the key
    // step gave no plain key, nothing is cached.
    if (keyed && !a.key.key.empty()) {
        AMEncryptionKey_t value;
        value.encType = a.key.encType;
        value.keyLen = a.key.keyLen;
        value.encKeyId = a.key.encKeyId;
        value.key = a.key.key;
        // File, copy and quadrelId stand in the same order as in finalizeArchiveCopy, which
        // forgets the key by them; a different order here would leave the entry behind.
        a.encryption.rememberBackupEncKey(
            {a.archFileId, static_cast<int32_t>(request->archCopyId), static_cast<int32_t>(request->head.quadrelId)},
            value);
    }
    return sendRequestReply(&reply, sizeof(reply));
}
