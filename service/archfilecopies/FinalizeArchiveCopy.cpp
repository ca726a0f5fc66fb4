// A media agent's request to finalise an archive file on one copy: the close
// procedure in a transaction of its own, tried again after a lock time-out,
// and then the copy's data key dropped from the backup-key cache. A close that
// the procedure refuses, or that fails for another reason, keeps the key.
#include "Db/Proc/archFileClose.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RetryRule.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "service/archfilecopies/ArchFileCopyMsgs.h"

namespace {

using zk::db::DB_OK;

constexpr const char* kTag = "AMHX::finalizeArchiveCopy";
constexpr int kNotRetried = -1;  // an attempt's code for a failure that is not tried again

// Request flags passed on to the close, and what each sets.
struct FlagMapping {
    uint64_t requestBit;
    int closeFlags;
    int closeExtraFlags;
};
constexpr FlagMapping kFlagMappings[] = {{0x4, 0x4, 0}, {0x10, 0x14, 0}, {0x2000, 0, 0x10000}};

struct Close {
    int archFileId, quadrelId, archGroupId, archCopyId;
    int closeFlags = 0, closeExtraFlags = 0;
    unsigned long af, ag, copy;  // as the log lines print them
    int failure = 0;             // the code of a failure that is not tried again
};

// One attempt: 0 closed and committed, a retryable code, or kNotRetried with
// close.failure set. Every failure rolls the transaction back.
int closeOnce(ArchiveManagerHX& hx, Close& c, int retryCount) {
    EvDebug& log = hx.log();
    DBtran tran;
    if (int rc = tran.startTran(); rc != DB_OK) {
        log.Debug(kTag, "Error starting transaction in finalizeArchiveCopy(): %s", tran.getErrorStr(rc));
        c.failure = rc;
        return kNotRetried;
    }
    ArchFileClose proc(&tran);
    proc.setValues(c.archFileId, c.quadrelId, c.archGroupId, c.archCopyId, c.closeFlags, c.closeExtraFlags);
    if (int rc = getOneRow(&proc, false, -1, 0); rc != DB_OK) {
        tran.rollbackTran();
        if (zk::db::isRetryable(rc)) {
            log.Debug(kTag,
                      "AMHX::finalizeArchiveCopy(): Failed to commit archFileId [%lu] archGroupId [%lu] copyId [%lu] "
                      "retryCount [%d]: %s",
                      c.af, c.ag, c.copy, retryCount, proc.getErrorStr(rc));
            return rc;
        }
        log.Debug(kTag, "AMHX::finalizeArchiveCopy(): Failed for archFileId [%lu] archGroupId [%lu] copyId [%lu]: %s",
                  c.af, c.ag, c.copy, proc.getErrorStr(rc));
        c.failure = rc;
        return kNotRetried;
    }
    if (const int retVal = proc.getDataPtr()->retVal; retVal != 0) {
        tran.rollbackTran();
        log.Debug(kTag,
                  "AMHX::finalizeArchiveCopy(): The close was refused for archFileId [%lu] archGroupId [%lu] copyId "
                  "[%lu]: retVal [%d]",
                  c.af, c.ag, c.copy, retVal);
        c.failure = amhx::kStatusFailed;
        return kNotRetried;
    }
    if (int rc = tran.commitTran(); rc != DB_OK) {
        log.Debug(kTag, "Error committing transaction in finalizeArchiveCopy(): [%d, %s]", rc, tran.getErrorStr(rc));
        c.failure = rc;
        return kNotRetried;
    }
    if (retryCount > 0 || ArchiveManagerHX::diagnosticLogging > 0)
        log.Debug(kTag, "AMHX::finalizeArchiveCopy(): Cmt AF[%lu] AG/Cop [%lu-%lu] retCnt [%d]", c.af, c.ag, c.copy,
                  retryCount);
    return DB_OK;
}

}  // namespace

int ArchiveManagerHX::finalizeArchiveCopy(ZKA_AfileFinalizeCopyReq_t* req) {
    ZKA_AfileFinalizeCopyResp_t reply;
    reply.status = amhx::kStatusFailed;
    const auto ids = amhx::columns32(req->archFileId, req->quadrelId, req->archGroupId, req->archCopyId);
    Close close{};
    close.af = static_cast<unsigned long>(req->archFileId);
    close.ag = static_cast<unsigned long>(req->archGroupId);
    close.copy = static_cast<unsigned long>(req->archCopyId);
    if (!ids) {  // an id too wide for its column would close another archive file's copy
        log().Debug(kTag, "AMHX::finalizeArchiveCopy(): Failed for archFileId [%lu] archGroupId [%lu] copyId [%lu]: %s",
                    close.af, close.ag, close.copy, "an id does not fit its column");
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    close.archFileId = (*ids)[0];
    close.quadrelId = (*ids)[1];
    close.archGroupId = (*ids)[2];
    close.archCopyId = (*ids)[3];
    for (const FlagMapping& m : kFlagMappings) {
        if (req->flags & m.requestBit) {
            close.closeFlags |= m.closeFlags;
            close.closeExtraFlags |= m.closeExtraFlags;
        }
    }
    const int rc = amhx::runWithRetries(amhx::lockTimeoutRule(&amhx::getArchiveDBMaxRetryTimes),
                                        [&](int retryCount) { return closeOnce(*this, close, retryCount); });
    if (rc == kNotRetried) {
        sendRequestReply(&reply, sizeof(reply));
        return close.failure;
    }
    // Closed, or the lock time-outs outlasted the retries: the writer is done
    // with the copy either way.
    AMEncryption(m_noSession, m_debug).forgetBackupEncKey({close.archFileId, close.archCopyId, close.quadrelId});
    if (rc == DB_OK) reply.status = amhx::kStatusSuccess;
    sendRequestReply(&reply, sizeof(reply));
    return 0;
}
