// The media agents' requests for the id of the chunk they are about to write.
#include "Db/Proc/archGetReUsableChunkId.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "service/chunks/ChunkIdMsgs.h"

namespace {

// Two overloads answer the request for a chunk id. The one without arguments draws the next id at
// once; the other first lets offerReusableChunk look for a chunk to continue and draws an id only
// when there is none. The two steps communicate through the reply itself: an archChunkId still 0
// after the look-up means that nothing was offered.
constexpr const char* kTag = "ArchiveManagerHX::getNewChunkId";

// Fills the reply from the chunk that the catalogue offers to continue; a
// look-up that fails or offers none leaves the reply's chunk id 0.
void offerReusableChunk(ArchiveManagerHX& hx, const ZKA_GetNewChunkId110Req_t& req, ZKA_GetNewChunkId110Resp_t& reply) {
    // An id too wide for its column names no chunk.
    const auto ids = amhx::columns32(req.archFileId, req.quadrelId, req.volumeId, req.archCopyId);
    // A zero in any of the four ids ends the look-up before the procedure is called, so such a
    // request gets a new chunk.
    if (!ids || req.archFileId == 0 || req.quadrelId == 0 || req.volumeId == 0 || req.archCopyId == 0) return;
    const auto [archFileId, quadrelId, volumeId, archCopyId] = *ids;
    ArchGetReUsableChunkId proc(nullptr);
    proc.setValues(archFileId, quadrelId, volumeId, archCopyId);
    const int rc = getOneRow(proc, false, -1, 0);
    const ArchGetReUsableChunkId_t& row = *proc.getDataPtr();
    // Both results must be good: rc tells whether the row was fetched, retVal what the procedure
    // decided. With rc DB_OK, a retVal of 3 is logged below, while -1 passes without a message;
    // neither touches the reply.
    if (rc == zk::db::DB_OK && row.retVal == 0) {
        reply.archChunkId = row.archChunkId;
        reply.chunkQuadrelId = row.chunkQuadrelId;
        reply.physicalOffset = row.physicalOffset;
        reply.logicalOffset = row.logicalOffset;
        reply.physicalSize = row.physicalSize;
        reply.logicalSize = row.logicalSize;
        reply.unCompSize = row.unCompSize;
        reply.afPhysicalSize = row.afPhysicalSize;
        reply.afLogicalSize = row.afLogicalSize;
        // Marks the id as an existing chunk, whose offsets and sizes were copied above.
        reply.isNewChunk = 0;
        reply.status = amhx::kStatusSuccess;
    } else if (rc != zk::db::DB_OK || row.retVal > 0) {
        hx.log().DebugJob(kTag, static_cast<long long>(req.jobId),
                          "Failed to get reusable chunk for for ArchFileId[%lu], QuadrelId [%lu], CopyId [%lu] and "
                          "VolumeId [%lu].: \n%s",
                          static_cast<unsigned long>(req.archFileId), static_cast<unsigned long>(req.quadrelId),
                          static_cast<unsigned long>(req.archCopyId), static_cast<unsigned long>(req.volumeId),
                          proc.getErrorStr(rc));
    }
}

}  // namespace

int ArchiveManagerHX::getNewChunkId() {
    ZKA_GetNewChunkIdResp_t reply;
    reply.archChunkId = getNextChunkID();
    // The reply is sent even when no id could be drawn; the status carries the failure.
    if (reply.archChunkId <= 0) reply.status = amhx::kStatusFailed;
    return sendRequestReply(&reply, sizeof(reply));
}

int ArchiveManagerHX::getNewChunkId(ZKA_GetNewChunkId110Req_t* req) {
    ZKA_GetNewChunkId110Resp_t reply;
    log().DebugLvl(kTag, kDebugDump,
                   "Getting getNewChunkId for ArchFileId[%lu], QuadrelId [%lu], CopyId [%lu] and VolumeId [%lu].",
                   static_cast<unsigned long>(req->archFileId), static_cast<unsigned long>(req->quadrelId),
                   static_cast<unsigned long>(req->archCopyId), static_cast<unsigned long>(req->volumeId));
    offerReusableChunk(*this, *req, reply);
    // Has to follow the look-up, because drawing first would overwrite an offered chunk. A failed
    // look-up is not reported to the peer as an error: it leads here like an empty one, and only a
    // failed draw sets the failed status.
    if (reply.archChunkId == 0) {
        reply.archChunkId = getNextChunkID();
        reply.isNewChunk = 1;
        if (reply.archChunkId <= 0) reply.status = amhx::kStatusFailed;
    }
    return sendRequestReply(&reply, sizeof(reply));
}
