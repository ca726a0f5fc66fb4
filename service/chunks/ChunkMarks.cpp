// Marks that media agents set on what they wrote: the clip text of a chunk
// and the object name of an archive file. Both texts are bound as values, so
// quotes and other characters in them are stored as they stand.
#include <algorithm>
#include <cstring>

#include "Db/Tbl/archChunk.h"
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/Status.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "service/chunks/ChunkMarksMsgs.h"

namespace {

using zk::db::DB_OK;

constexpr const char* kObjNameTag = "AMHX::setAfileObjName()";

// 0 stored and committed, 2 not. A clip longer than its column is refused by
// the database layer, never stored cut.
int64_t storeClip(EvDebug& log, const ZKA_SetChunkCClipReq_t& req) {
    DBtran tran;
    if (int rc = tran.startTran(); rc != DB_OK) {
        log.debug("Error starting transaction in setChunkCClip(): %s", tran.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    ArchChunk chunk(&tran);
    chunk.setWhere("id = %lld AND quadrelId = %d", static_cast<long long>(req.archChunkId), kLocalDeployment);
    if (int rc = chunk.rowUpdate("cclip = '%s'", req.cclip ? req.cclip : ""); rc != DB_OK) {
        log.debug("AMHX::setChunkCClip(): Failed to update the clip of chunk [%lld]: %s",
                  static_cast<long long>(req.archChunkId), chunk.getErrorStr(rc));
        tran.rollbackTran();
        return amhx::kStatusFailed;
    }
    if (int rc = tran.commitTran(); rc != DB_OK) {
        log.debug("Error committing transaction in setChunkCClip(): [%d, %s]", rc, tran.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    return amhx::kStatusSuccess;
}

// Copies at most the column's characters of the name into the row.
void setObjName(ArchFile_t& row, const std::string& objName) {
    const size_t length = std::min(objName.size(), sizeof(row.objName1) - 1);
    std::memcpy(row.objName1, objName.data(), length);
    row.objName1[length] = '\0';
}

// Reads the archive file's row on tran and writes it back with the new name:
// 0, or 2 after logging the failed step.
int writeObjName(EvDebug& log, const SetAfileObjNameArgs_t& args, DBtran* tran) {
    const auto afileId = static_cast<unsigned long>(args.archFileId);
    const auto policyId = static_cast<unsigned long>(args.archGroupId);
    const auto quadrelId = static_cast<unsigned long>(args.quadrelId);
    ArchFile afile(tran);
    afile.setWhere("id = %lld and archGroupId = %lld and quadrelId = %lld", amhx::idValue(args.archFileId),
                   amhx::idValue(args.archGroupId), amhx::idValue(args.quadrelId));
    if (int rc = getOneRow(afile, false, -1, 0); rc != DB_OK) {
        log.Debug(kObjNameTag, "Error retrieving record for afile [%lu] Storage Policy [%lu] QuadrelId [%lu]: [%s]",
                  afileId, policyId, quadrelId, afile.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    setObjName(*afile.getDataPtr(), args.objName);
    if (int rc = afile.rowUpdate(nullptr); rc != DB_OK) {
        log.Debug(kObjNameTag, "Error updating record for afile [%lu] Storage Policy [%lu] QuadrelId [%lu]: [%s]",
                  afileId, policyId, quadrelId, afile.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    return amhx::kStatusSuccess;
}

// In the caller's transaction when it gives one (left open for it), else in
// one of our own: 0 or 2.
int storeObjName(EvDebug& log, const SetAfileObjNameArgs_t& args) {
    if (args.tran) return writeObjName(log, args, args.tran);
    DBtran tran;
    if (int rc = tran.startTran(); rc != DB_OK) {
        log.Debug(kObjNameTag, "Error starting transaction: [%s]", tran.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    if (int status = writeObjName(log, args, &tran); status != amhx::kStatusSuccess) {
        tran.rollbackTran();
        return status;
    }
    if (int rc = tran.commitTran(); rc != DB_OK) {
        log.Debug(kObjNameTag, "Error committing transaction: [%d, %s]", rc, tran.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    return amhx::kStatusSuccess;
}

}  // namespace

int ArchiveManagerHX::setChunkCClip(ZKA_SetChunkCClipReq_t* req) {
    ZKA_SetChunkCClipResp_t reply;
    reply.status = storeClip(log(), *req);
    sendRequestReply(&reply, sizeof(reply));
    return 0;
}

int ArchiveManagerHX::setAfileObjName(SetAfileObjNameArgs_t* args, SetAfileObjNameRet_t*) {
    const int status = storeObjName(log(), *args);
    if (inProcess()) return status;
    ZKA_SetAfileObjNameResp_t reply;
    reply.status = status;
    const bool sent = sendRequestReply(&reply, sizeof(reply)) == 1;
    if (status != amhx::kStatusSuccess) return status;
    if (!sent) {
        log().Debug(kObjNameTag, "Error sending successful reply to client");
        return amhx::kStatusReplyNotSent;
    }
    return amhx::kStatusSuccess;
}
