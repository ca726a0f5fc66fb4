// An archive file cut back to its valid bytes after an incomplete write: the
// catalogue drops its pieces beyond that point in one transaction, or says
// why it refuses (the refusal reaches the media agent as it stands).
#include "Db/Proc/archDeleteExtraChunks.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/ExtraChunkAnswers.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "service/chunks/LastChunkMsgs.h"

namespace {

constexpr const char* kTag = "AMHX::setLastChunkOfAfile";
using archmgr::catalog::values::kNotOnChunkBoundary;
using archmgr::catalog::values::kLastChunkNumberMismatch;
using archmgr::catalog::values::kDataAgingDisabled;

// The refusals of the procedure that reach the media agent as they stand.
struct Refusal {
    int retVal;
    const char* reason;
};
constexpr Refusal kRefusals[] = {
    {kNotOnChunkBoundary, "The size of archive file does not line up on a chunk boundary."},
    {kLastChunkNumberMismatch, "The sequence number of last chunk does not match the total number of chunks."},
};

// The reply for a refusal of the procedure, logged.
int64_t refusal(EvDebug& log, const ZKA_SetLastChunkOfAfileReq_t& req, int retVal) {
    const auto archFileId = static_cast<long>(req.archFileId), quadrelId = static_cast<long>(req.quadrelId);
    const long long validBytes = req.validBytes;
    if (retVal == kDataAgingDisabled) {
        log.Debug(kTag, "Return code [%d]. Data Aging Activity is disabled..", retVal);
        return retVal;
    }
    for (const Refusal& r : kRefusals) {
        if (r.retVal != retVal) continue;
        log.Debug(kTag, "Return code [%d]. %s archFileId [%ld] args->quadrelId [%ld] args->validBytes [%lld]", retVal,
                  r.reason, archFileId, quadrelId, validBytes);
        return retVal;
    }
    log.Debug(kTag, "Unexpected return code [%d]. archFileId [%ld] args->quadrelId [%ld] args->validBytes [%lld]",
              retVal, archFileId, quadrelId, validBytes);
    return amhx::kStatusFailed;
}

int64_t truncate(EvDebug& log, const ZKA_SetLastChunkOfAfileReq_t& req) {
    // An id too wide for its column names no archive file: never cut the one of its low half.
    const auto ids = amhx::columns32(req.archFileId, req.quadrelId);
    if (!ids) {
        log.Debug(kTag, "An id does not fit its column. archFileId [%llu] quadrelId [%llu]",
                  static_cast<unsigned long long>(req.archFileId), static_cast<unsigned long long>(req.quadrelId));
        return amhx::kStatusFailed;
    }
    DBtran tran;
    if (int rc = tran.startTran(); rc != zk::db::DB_OK) {
        log.Debug(kTag, "Error starting transaction: %s", tran.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    ArchDeleteExtraChunks proc(&tran);
    proc.setValues((*ids)[0], (*ids)[1], static_cast<long long>(req.validBytes));
    if (int rc = getOneRow(proc, false, -1, 0); rc != zk::db::DB_OK) {
        tran.rollbackTran();
        log.Debug(kTag, "%s", proc.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    if (const int retVal = proc.getDataPtr()->o_retVal; retVal != 0) {
        tran.rollbackTran();
        return refusal(log, req, retVal);
    }
    if (int rc = tran.commitTran(); rc != zk::db::DB_OK) {
        log.Debug(kTag, "Error committing transaction: [%d, %s]", rc, tran.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    return amhx::kStatusSuccess;
}

}  // namespace

int ArchiveManagerHX::setLastChunkOfAfile(ZKA_SetLastChunkOfAfileReq_t* req) {
    ZKA_SetLastChunkOfAfileResp_t reply;
    reply.status = truncate(log(), *req);
    return sendRequestReply(&reply, sizeof(reply));
}
