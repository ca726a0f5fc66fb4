// The transferred and saved data sizes of a deduplicated archive-file copy,
// written as one statement; a copy without its dedup row is reported, not
// given one.
#include "Db/Tbl/archFileCopyDedup.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/afilecopyinfo/CopyInfoMsgs.h"

int ArchiveManagerHX::SetTransDedupDataSize(ZKA_SetTransDedupDataSizeReq_t* req) {
    constexpr const char* kTag = "AMHX::SetTransDedupDataSize";
    ZKA_SetTransDedupDataSizeResp_t reply;
    // Ids that do not fit their columns name no dedup row: the answer is that
    // of a copy without one.
    const auto ids = amhx::columns32(req->archFileId, req->quadrelId, req->copyId);
    ArchFileCopyDedup dedup(nullptr);
    int rc = zk::db::DB_NO_DATA;
    if (ids) {
        const auto [archFileId, quadrelId, copyId] = *ids;
        dedup.setWhere("archFileId = %d AND quadrelId = %d AND archCopyId = %d", archFileId, quadrelId, copyId);
        rc = dedup.rowUpdate("transDataSize = %lld, savedDataSize = %lld", static_cast<long long>(req->transDataSize),
                             static_cast<long long>(req->savedDataSize));
    }
    if (rc == zk::db::DB_NO_DATA) {
        log().DebugJob(kTag, req->jobId,
                       "No archFileCopyDedup table entry for archFileId [%u] quadrelId [%u] archCopyId [%u]",
                       req->archFileId, req->quadrelId, req->copyId);
        reply.status = amhx::kStatusNothingFound;
    } else if (rc != zk::db::DB_OK) {
        log().DebugJob(kTag, req->jobId,
                       "Encountered a DB error for archFileId [%u] quadrelId [%u] archCopyId [%u]: %s", req->archFileId,
                       req->quadrelId, req->copyId, dedup.getErrorStr(rc));
        reply.status = amhx::kStatusFailed;
    }
    return sendRequestReply(&reply, sizeof(reply));
}
