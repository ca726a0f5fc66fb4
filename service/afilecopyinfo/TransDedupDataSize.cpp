// The transferred and saved data sizes of a deduplicated archive-file copy,
// written as one statement; a copy without its dedup row is reported, not
// given one.
#include "Db/Tbl/archFileCopyDedup.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/afilecopyinfo/CopyInfoMsgs.h"

int ArchiveManagerHX::SetTransDedupDataSize(ZKA_SetTransDedupDataSizeReq_t* req) {
    constexpr const char* kTag = "AMHX::SetTransDedupDataSize";
    ZKA_SetTransDedupDataSizeResp_t reply;
    const int archFileId = static_cast<int>(req->archFileId);
    const int quadrelId = static_cast<int>(req->quadrelId);
    const int copyId = static_cast<int>(req->copyId);
    ArchFileCopyDedup dedup(nullptr);
    dedup.setWhere("archFileId = %d AND quadrelId = %d AND archCopyId = %d", archFileId, quadrelId, copyId);
    const int rc = dedup.rowUpdate("transDataSize = %lld, savedDataSize = %lld",
                                   static_cast<long long>(req->transDataSize),
                                   static_cast<long long>(req->savedDataSize));
    if (rc == zk::db::DB_NO_DATA) {
        log().DebugJob(kTag, req->jobId,
                       "No archFileCopyDedup table entry for archFileId [%d] quadrelId [%d] archCopyId [%d]",
                       archFileId, quadrelId, copyId);
        reply.status = amhx::kStatusNothingFound;
    } else if (rc != zk::db::DB_OK) {
        log().DebugJob(kTag, req->jobId,
                       "Encountered a DB error for archFileId [%d] quadrelId [%d] archCopyId [%d]: %s", archFileId,
                       quadrelId, copyId, dedup.getErrorStr(rc));
        reply.status = amhx::kStatusFailed;
    }
    return sendRequestReply(&reply, sizeof(reply));
}
