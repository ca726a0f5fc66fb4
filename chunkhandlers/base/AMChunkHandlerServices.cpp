// Services of every chunk handler besides the job lock: a media agent's
// network password, a data key stored for a destination copy, and the status
// of a job's stream readers.
#include "Db/Proc/archSaveEncKey.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/ArchJobStreamStatus.h"
#include "catalog/access/CatalogReads.h"
#include "chunkhandlers/base/AMChunkHandler.h"
#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/db/DBtran.h"

using amhx::kStatusFailed;

namespace {

// The first three are answers of the save procedure, read from errorCode. kNoKey is a return value
// of saveEncKeyToDB itself: it shares -1 with kNoCopyInfo, but a caller never gets the procedure's
// -1, because that case returns kStatusFailed.
constexpr int kStored = 0;
constexpr int kNoCopyInfo = -1;
constexpr int kNoDedupStore = -2;
constexpr int kNoKey = -1;

}  // namespace

// Returns 0 with the clear password, or kPasswordFailed. The output is emptied first and filled
// only after decryption succeeds, so it is empty on both failure paths.
int AMChunkHandler::getMediaAgentPassword(int mediaAgentId, std::string& password) {
    constexpr const char* kTag = "getMediaAgentPassword";
    password.clear();
    APP_Client client(nullptr);
    client.setIsolationType(amhx::kIsolationNoTran);
    client.setWhere("id = %d", mediaAgentId);
    if (int rc = getOneRow(client, false, -1, 0); rc != 0) {
        getDebugHandler()->DebugJob(kTag, m_jobId, "Error retrieving net_password for media agent [%d]: %s",
                                    mediaAgentId, client.getErrorStr(rc));
        return kPasswordFailed;
    }
    // The stored text never stands in for the password: a caller that went on
    // with it would wrap keys under the cipher text.
    std::string clear;
    if (ZKPassword::decrypt(client.getDataPtr()->client_password, clear) != ZKPassword::kOk) {
        getDebugHandler()->DebugJob(kTag, m_jobId, "Error decrypting net_password for media agent [%d]", mediaAgentId);
        return kPasswordFailed;
    }
    password = std::move(clear);
    return 0;
}

// Makes a key for the destination copy and stores it in one transaction. Returns 0 once committed,
// kNoKey when no key could be made, the database's own code when the commit fails, and
// kStatusFailed otherwise. Callers should therefore compare with 0 rather than with one failure
// value.
int AMChunkHandler::saveEncKeyToDB(int archFileId, int quadrelId, int destCopyId, int encType, int keyLen,
                                   int keyTypeCode, int jobId, int streamReaderId) {
    constexpr const char* kTag = "AMChunkHandler::saveEncKeyToDB";
    EvDebug* log = getDebugHandler();
    // The key service may save the shared key of the client and copy in a
    // transaction of its own: the key is made before this transaction takes
    // the catalogue's write lock, so that neither waits on the other.
    char key[1024] = "";
    // Both values go through the key call and are then stored beside the key, so the row describes
    // the key that was made with them.
    int encRSA = 0;
    int sharedKeyId = 0;
    AMEncryption encryption(0, log);
    encryption.getScrambledEncKey(encType, keyLen, key, sizeof(key), destCopyId, encRSA, jobId, archFileId,
                                  sharedKeyId);
    // An empty key text is the only sign of failure looked at here. Because the buffer starts out
    // empty, a call that writes nothing is caught as well. No transaction is open yet, so there is
    // nothing to roll back.
    if (key[0] == '\0') {
        log->DebugJob(kTag, jobId,
                      "Marking job status to FAIL - getScrambledEncKey failed for archFileId [%d] quadrelId [%d] "
                      "copy [%d]",
                      archFileId, quadrelId, destCopyId);
        return kNoKey;
    }
    DBtran tran;
    if (int rc = tran.startTran(); rc != 0) {
        log->DebugJob(kTag, jobId, "Error starting transaction in ArMgrHX::saveEncKeyToDB() - %s",
                      tran.getErrorStr(rc));
        return kStatusFailed;
    }
    // The save runs on this transaction, which lets the rollbacks below undo whatever the
    // procedure wrote.
    ArchSaveEncKey save(&tran);
    save.setQueryTimeout(m_queryTimeout);
    save.setValues(archFileId, quadrelId, destCopyId, streamReaderId, jobId, encRSA, keyTypeCode, key, sharedKeyId);
    const int rc = getOneRow(save, false, -1, 0);
    // Two results are checked in turn: rc tells whether the procedure ran and gave its row,
    // errorCode what it decided. The second is read only when the first is 0, since the row holds
    // no answer otherwise.
    if (rc != 0) {
        tran.rollbackTran();
        log->DebugJob(kTag, jobId, "Error in saveEncKeyToDB() for archFileId [%d] quadrelId [%d] archCopyId [%d]: %s",
                      archFileId, quadrelId, destCopyId, save.getErrorStr(rc));
        return kStatusFailed;
    }
    const int result = save.getDataPtr()->errorCode;
    if (result == kStored) {
        // The key counts as stored only after the commit. A failed commit hands back its own code,
        // not kStatusFailed.
        if (int commit = tran.commitTran(); commit != 0) {
            log->DebugJob(kTag, jobId, "Error committing transaction in ArMgrHX::saveEncKeyToDB() - [%d, %s]", commit,
                          tran.getErrorStr(commit));
            return commit;
        }
        return 0;
    }
    // The procedure ran but refused the key. Its work is undone before the reason is logged, and
    // the branches below differ only in the log text.
    tran.rollbackTran();
    if (result == kNoCopyInfo) {
        log->DebugJob(kTag, jobId, "Error in saveEncKeyToDB() when retriving copy information for archCopyId [%d]",
                      destCopyId);
    } else if (result == kNoDedupStore) {
        log->DebugJob(kTag, jobId,
                      "Error in saveEncKeyToDB() when retriving SIDBStoreId for archFileId [%d] quadrelId [%d] "
                      "archCopyId [%d]",
                      archFileId, quadrelId, destCopyId);
    } else {
        log->DebugJob(kTag, jobId, "Error in saveEncKeyToDB() for archFileId [%d] quadrelId [%d] archCopyId [%d]: %s",
                      archFileId, quadrelId, destCopyId, save.getErrorStr(rc));
    }
    return kStatusFailed;
}

// Sets the status on the narrowest set of rows the ids allow. A positive streamReaderId wins and
// srcRCId is then ignored; with neither positive, every reader row of the job changes. For job 12,
// reader 0 and srcRCId 5, the filter is JobId = 12 AND SrcRCId = 5. Passing 0 for both by mistake
// would thus overwrite the status of all the job's readers.
bool AMChunkHandler::setStreamReaderStatus(int jobId, int streamReaderId, int srcRCId, int status) {
    ArchJobStreamStatus readers(nullptr);
    if (streamReaderId > 0)
        readers.setWhere("JobId = %d AND StreamReaderId = %d", jobId, streamReaderId);
    else if (srcRCId > 0)
        readers.setWhere("JobId = %d AND SrcRCId = %d", jobId, srcRCId);
    else
        readers.setWhere("JobId = %d", jobId);
    const int rc = readers.rowUpdate("Status = %d", status);
    // Code 100 counts as success along with 0. Other codes are logged and reported only through
    // the return value; unlike listMediaAgents, this method does not call setDatabaseFailure.
    if (rc == 0 || rc == 100) return true;
    getDebugHandler()->DebugJob("AMChunkHandler::setStreamReaderStatus", m_jobId,
                                "Error updating stream reader status in table ArchJobStreamStatus for JobId [%d] "
                                "StreamReaderId [%d] SourceRCId [%d]: %s",
                                jobId, streamReaderId, srcRCId, readers.getErrorStr(rc));
    return false;
}
