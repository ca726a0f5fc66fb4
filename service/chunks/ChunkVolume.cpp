// Registration of a chunk on its volume before its data is written: the chunk
// row is added in a transaction of its own, tried again after a lock time-out.
// Three forms share it: the first version (no archive file or copy), version
// 80 and the in-process form of version 80.
#include "Db/Proc/archChunkSetVolumeId.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RetryRule.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "service/chunks/ChunkIdMsgs.h"

namespace {

using zk::db::DB_OK;

constexpr int kGiveUp = -1;  // an attempt's code for a failure that is not tried again

// Both request forms are brought to this one shape so that the same code registers them. The first
// version has no archive file or copy and leaves those two ids 0; firstVersion picks the log tag
// and wording and does not change the database call.
struct Registration {
    long long archChunkId;
    uint64_t archFileId;
    uint64_t quadrelId;
    uint64_t archCopyId;
    uint64_t volumeId;
    bool firstVersion;
};

const char* tagOf(const Registration& r) {
    return r.firstVersion ? "AMHX::setVolumeIdForChunk" : "AMHX::setVolumeIdForChunk80";
}

// The first version's text leaves out the archive file and copy, which are 0 there. The casts keep
// the 64-bit ids in step with the %lu conversions.
void logAdded(EvDebug& log, const Registration& r, int retryCount) {
    const auto q = static_cast<unsigned long>(r.quadrelId), v = static_cast<unsigned long>(r.volumeId);
    if (r.firstVersion)
        log.Debug(tagOf(r), "Added a chunk for archChunkId [%lld] quadrelId [%lu] volumeId [%lu] retryCount [%d]",
                  r.archChunkId, q, v, retryCount);
    else
        log.Debug(tagOf(r),
                  "Added a chunk for archChunkId [%lld] archFileId [%lu] quadrelId [%lu] archCopyId [%lu] volumeId "
                  "[%lu] retryCount [%d]",
                  r.archChunkId, static_cast<unsigned long>(r.archFileId), q, static_cast<unsigned long>(r.archCopyId),
                  v, retryCount);
}

// Serves two cases: ids that do not fit, where no procedure has run and retVal is given as 0, and
// a call whose outcome is final.
void logRefused(EvDebug& log, const Registration& r, int retVal, const char* text) {
    const auto q = static_cast<unsigned long>(r.quadrelId), v = static_cast<unsigned long>(r.volumeId);
    if (r.firstVersion)
        log.Debug(tagOf(r), "Failed to set volumeId [%lu] for chunk [%lld] quadrelId [%lu] volumeId [%lu]: retVal [%d] %s",
                  v, r.archChunkId, q, v, retVal, text);
    else
        log.Debug(tagOf(r), "Failed to set volumeId for chunk [%lld] quadrelId [%lu] volumeId [%lu]: retVal [%d] %s",
                  r.archChunkId, q, v, retVal, text);
}

// One attempt: 0 registered and committed, a retryable database code, or kGiveUp.
int registerOnce(ArchiveManagerHX& hx, const Registration& r, int retryCount) {
    EvDebug& log = hx.log();
    // An id too wide for its column could only register some other chunk.
    const auto inputs = amhx::columns32(r.archFileId, r.quadrelId, r.archCopyId, r.volumeId);
    // Tested before the transaction starts, so leaving here has nothing to roll back.
    if (!inputs) {
        logRefused(log, r, 0, "an id does not fit its column");
        return kGiveUp;
    }
    // The transaction belongs to this attempt alone; a repeated attempt builds a new one instead
    // of going on with one that was rolled back.
    DBtran tran;
    // A transaction that cannot be started ends the registration at once: the code is logged but
    // not passed to the retry rule.
    if (int rc = tran.startTran(); rc != DB_OK) {
        log.Debug(tagOf(r), "Error starting transaction: %s", tran.getErrorStr(rc));
        return kGiveUp;
    }
    ArchChunkSetVolumeId proc(&tran);
    // The names bind by position, so they must stay in the order in which the ids were given to
    // columns32.
    const auto [archFileId, quadrelId, archCopyId, volumeId] = *inputs;
    proc.setValues(r.archChunkId, archFileId, quadrelId, archCopyId, volumeId);
    const int rc = getOneRow(proc, false, -1, 0);
    // Two results must agree: rc says whether the call gave its row, retVal is the procedure's own
    // answer. A row with retVal 5, say, is a refusal although rc is DB_OK, and goes on to the
    // rollback below.
    if (rc == DB_OK && proc.getDataPtr()->retVal == 0) {
        // A failed commit becomes kGiveUp whatever its code, so the insert is not repeated after a
        // commit with an error.
        if (int commit = tran.commitTran(); commit != DB_OK) {
            log.Debug(tagOf(r), "Error committing transaction: [%d, %s]", commit, tran.getErrorStr(commit));
            return kGiveUp;
        }
        // A success at the first attempt is logged just when diagnostic logging is on; one that
        // needed a retry is logged regardless.
        if (retryCount > 0 || ArchiveManagerHX::diagnosticLogging > 0) logAdded(log, r, retryCount);
        return DB_OK;
    }
    // Rolled back before the outcome is sorted, so that a retry does not start while this
    // attempt's transaction is still open.
    tran.rollbackTran();
    if (zk::db::isRetryable(rc)) {
        log.Debug(tagOf(r), "Failed to add a chunk for archChunkId [%lld] quadrelId [%lu] volumeId [%lu] retryCount [%d]: %s",
                  r.archChunkId, static_cast<unsigned long>(r.quadrelId), static_cast<unsigned long>(r.volumeId),
                  retryCount, proc.getErrorStr(rc));
        // The database code itself is returned, since the retry rule decides by it; kGiveUp here
        // would end the attempts.
        return rc;
    }
    logRefused(log, r, proc.getDataPtr()->retVal, proc.getErrorStr(rc));
    return kGiveUp;
}

// 0 registered, 2 failed; the catalogue is unchanged on failure.
int registerChunk(ArchiveManagerHX& hx, const Registration& r) {
    // Zero and negative ids are turned away before any database work.
    if (r.archChunkId <= 0) {
        hx.log().Debug(tagOf(r), "Invalid chunk ID [%lld]", r.archChunkId);
        return amhx::kStatusFailed;
    }
    // Each pass runs registerOnce from the start with the current retry count. Whatever code is
    // left at the end, a lock time-out after the last attempt included, is reduced to success or
    // failure for the reply.
    const int rc = amhx::runWithRetries(amhx::lockTimeoutRule(&amhx::getArchiveDBMaxRetryTimes),
                                        [&](int retryCount) { return registerOnce(hx, r, retryCount); });
    return rc == DB_OK ? amhx::kStatusSuccess : amhx::kStatusFailed;
}

// The values fill Registration by position, so a field added or moved there must be added or moved
// here too.
Registration of80(const ZKA_SetVolumeIdForChunk80Req_t& req) {
    return {req.archChunkId, req.archFileId, req.quadrelId, req.archCopyId, req.volumeId, false};
}

}  // namespace

// The reply is sent on failure as well. The return value is that of the send; the outcome of the
// registration travels in reply.status.
int ArchiveManagerHX::setVolumeIdForChunk(ZKA_SetVolumeIdForChunkReq_t* req) {
    ZKA_SetVolumeIdForChunkResp_t reply;
    reply.status = registerChunk(*this, {req->archChunkId, 0, req->quadrelId, 0, req->volumeId, true});
    return sendRequestReply(&reply, sizeof(reply));
}

int ArchiveManagerHX::setVolumeIdForChunk(ZKA_SetVolumeIdForChunk80Req_t* req) {
    ZKA_SetVolumeIdForChunk80Resp_t reply;
    reply.status = registerChunk(*this, of80(*req));
    return sendRequestReply(&reply, sizeof(reply));
}

// Nothing is sent here: the status, 0 or 2, is both stored in the reply and returned. The reply is
// reset first so that no value from an earlier use by the caller remains. getNextCommittedChunkId
// tests the returned value and sets it as its error code.
int ArchiveManagerHX::setVolumeIdForChunk(ZKA_SetVolumeIdForChunk80Req_t* req, ZKA_SetVolumeIdForChunk80Resp_t& reply) {
    reply = ZKA_SetVolumeIdForChunk80Resp_t{};
    reply.status = registerChunk(*this, of80(*req));
    return static_cast<int>(reply.status);
}
