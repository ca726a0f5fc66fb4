// The data mover type of an archive file on a copy, as the catalogue's
// procedure gives it; the procedure's own failure (a media manager error code
// in its row) is answered apart from a failed read.
#include "Db/Proc/archDataMoverType.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/mediaagentqueries/JobQueriesMsgs.h"

namespace {

// Sends one reply for each request, whichever way it ends. The handler refuses a request that has
// neither a copy id nor an archive file id, and otherwise lets readDataMoverType fill the reply
// record the two share. That helper writes either a type or a failure status, so a success keeps
// the status 0 the record started with. The handler then sends the record and returns its status.
constexpr const char* kTag = "AMHX::getDatamoverType";

// The reply's type and status from the procedure's row; ids too wide for the
// procedure's inputs name no archive file.
void readDataMoverType(EvDebug& log, const ZKA_GetDatamoverTypeReq_t& req, ZKA_GetDatamoverTypeResp_t& reply) {
    const auto jobId = amhx::idValue(req.jobId);
    const auto fileId = static_cast<unsigned long>(req.archFileId);
    const auto quadrelId = static_cast<unsigned long>(req.quadrelId);
    const auto copyId = static_cast<unsigned long>(req.archCopyId);
    // The four ids are converted as one set, and their order here must match the indexes passed to
    // setValues below.
    const auto ids = amhx::columns32(req.archFileId, req.quadrelId, req.archCopyId, req.jobId);
    ArchDataMoverType mover(nullptr);
    mover.setIsolationType(amhx::kIsolationNoTran);
    // Starting from "no data" lets ids that could not be converted take the same failure path as
    // an empty result: the procedure is not run and the status is 2.
    int rc = zk::db::DB_NO_DATA;
    if (ids) {
        mover.setValues((*ids)[0], (*ids)[1], (*ids)[2], (*ids)[3]);
        rc = getOneRow(&mover, false, -1, 0);
    }
    if (rc != zk::db::DB_OK) {
        log.DebugJob(kTag, jobId,
                     "Failed to retrieve datamover type from archFileId [%lu] quadrelId [%lu] archCopyId [%lu]: %s",
                     fileId, quadrelId, copyId, mover.getErrorStr(rc));
        reply.status = amhx::kStatusFailed;
        return;
    }
    const ArchDataMoverType_t& row = *mover.getDataPtr();
    // The read worked but the procedure reported an error of its own. With o_MMErrorCode 5 the
    // reply carries status 5 and type 0.
    if (row.o_MMErrorCode != 0) {
        log.DebugJob(kTag, jobId,
                     "Failed to retrieve datamover type from archFileId [%lu] quadrelId [%lu] archCopyId [%lu]: "
                     "MMError [%d]",
                     fileId, quadrelId, copyId, row.o_MMErrorCode);
        reply.status = row.o_MMErrorCode;
        return;
    }
    reply.dataMoverType = static_cast<uint32_t>(row.o_DataMoverType);
}

}  // namespace

int ArchiveManagerHX::getDatamoverType(ZKA_GetDatamoverTypeReq_t* req) {
    ZKA_GetDatamoverTypeResp_t reply;
    // One of the two ids is enough: archCopyId 0 with archFileId 7 goes on to the procedure.
    if (req->archCopyId == 0 && req->archFileId == 0) {
        log().DebugJob(kTag, amhx::idValue(req->jobId),
                       "Can't get data mover type because both archCopyId [%lu] and archFileId [%lu] are invalid.",
                       static_cast<unsigned long>(req->archCopyId), static_cast<unsigned long>(req->archFileId));
        reply.status = amhx::kStatusBadParameter;
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusBadParameter;
    }
    readDataMoverType(log(), *req, reply);
    sendRequestReply(&reply, sizeof(reply));
    if (diagnosticLogging > 0)
        log().DebugJob(kTag, amhx::idValue(req->jobId),
                       "Got datamover type [%d] from archFileId [%lu] quadrelId [%lu] archCopyId [%lu]",
                       static_cast<int>(reply.dataMoverType), static_cast<unsigned long>(req->archFileId),
                       static_cast<unsigned long>(req->quadrelId), static_cast<unsigned long>(req->archCopyId));
    return static_cast<int>(reply.status);
}
