// The oldest archive file of a subclient, or of a client's subclients of one
// application type.
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/joblookups/JobLookupsMsgs.h"

namespace {
constexpr const char* kTag = "AMHX::getOldestAfileByApp";

// A named subclient counts every archive file, valid or not; otherwise only
// valid ones of the client's subclients of the type.
void selectArchiveFiles(ArchFile& files, const ZKA_GetOldestAfileByAppReq_t& req) {
    if (req.appId > 0)
        files.setWhere("appId = %d", req.appId);
    else
        files.setWhere(
            "appId IN (SELECT id FROM APP_Application WHERE clientId = %d AND appTypeId = %d) AND isValid = 1",
            req.clientId, req.appTypeId);
}
}  // namespace

int ArchiveManagerHX::getOldestAfileByApp(ZKA_GetOldestAfileByAppReq_t* req) {
    ZKA_GetOldestAfileByAppResp_t reply;
    ArchFile files(nullptr);
    files.setIsolationType(amhx::kIsolationNoTran);
    files.setTop(1);
    files.setOrderBy("cTime ASC");
    selectArchiveFiles(files, *req);
    const int rc = getOneRow(files, false, -1, 0);
    if (rc == zk::db::DB_OK) {
        const ArchFile_t& file = *files.getDataPtr();
        reply = {amhx::kStatusSuccess, file.id, file.quadrelId, file.archGroupId, file.fileType, file.cTime, 0, 0};
    } else if (rc == zk::db::DB_NO_DATA) {
        reply.status = amhx::kStatusNothingFound;
    } else {
        log().DebugJob(kTag, req->jobId, "Encountered a DB error for clientId [%d] appTypeId [%d] appId [%d]: %s",
                       req->clientId, req->appTypeId, req->appId, files.getErrorStr(rc));
        reply.status = amhx::kStatusFailed;
    }
    sendRequestReply(&reply, sizeof(reply));
    return reply.status;
}
