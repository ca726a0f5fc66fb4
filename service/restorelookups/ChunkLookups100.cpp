// The chunk look-ups of version 100: the chunk of an archive file on a copy
// that holds an offset, and the chunk after a given one, both through the
// procedure archGetChunkInfo. The reply lists the piece of the requested
// archive file only.
#include "Db/Proc/archGetChunkInfo.h"
#include "Db/Tbl/APP_Client.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/restorelookups/ChunkLookup.h"

using namespace amhx::restorelookups;

namespace {

using Reply100 = ChunkReply<ZKA_GetChunkResp100_t>;

constexpr int kReleaseSkippingFailedMedia = 15;
constexpr uint64_t kFlagSkipFailedMedia = 0x1;
constexpr uint64_t kFlagCloudLaptopFile = 0x1;

FoundChunk foundChunk(const ArchGetChunkInfo_t& row) {
    FoundChunk chunk;
    chunk.chunkId = row.o_chunkId;
    chunk.chunkQuadrelId = row.o_chunkQuadrelId;
    chunk.volumeId = row.o_volumeId;
    chunk.fileMarkerNo = row.o_fileMarkerNo;
    chunk.version = row.o_version;
    chunk.physicalSize = row.o_chunkPhysicalSize;
    chunk.logicalSize = row.o_chunkLogicalSize;
    chunk.hwEncKey = row.o_hwEncKey;
    return chunk;
}

void listPiece(const ArchGetChunkInfo_t& row, Reply100& reply) {
    ChunkMappingMsg_t& entry = reply.allocateEntries(1)[0];
    entry.archFileId = row.o_archFileId;
    entry.chunkNumber = row.o_chunkNumber;
    entry.physicalOffset = row.o_physicalOffset;
    entry.logicalOffset = row.o_logicalOffset;
    entry.physicalSize = row.o_physicalSize;
    entry.logicalSize = row.o_logicalSize;
}

// The procedure's row for the request's archive file, deployment and copy;
// ids that no 32-bit input can hold name no piece (100).
int readPiece(ArchGetChunkInfo& proc, uint64_t archFileId, uint64_t quadrelId, uint64_t archCopyId,
              int usePhysOrLog, long long physicalOffset, long long logicalOffset, int next, long long currentChunkId) {
    const auto ids = amhx::columns32(archFileId, quadrelId, archCopyId);
    if (!ids) return zk::db::DB_NO_DATA;
    proc.setValues((*ids)[0], (*ids)[1], (*ids)[2], usePhysOrLog, physicalOffset, logicalOffset, next, currentChunkId);
    return getOneRow(proc, false, -1, 0);
}

// Whether the caller's client is of the release whose failed media look-ups
// are left out: found by name, else by network host name. 0 with the answer,
// or the status that ends the request (logged).
int callerSkipsFailedMedia(const LookupLog& lg, const char* callerHost, bool& skips) {
    APP_Client client(nullptr);
    client.setIsolationType(amhx::kIsolationNoTran);
    client.setOrderBy("releaseId");
    int rc = zk::db::DB_NO_DATA;
    for (const char* where : {"name = '%s'", "net_hostname = '%s'"}) {
        client.resetClauses();
        client.setTop(1);
        client.setWhere(where, callerHost);
        if ((rc = getOneRow(client, false, -1, 0)) != zk::db::DB_NO_DATA) break;
    }
    if (rc == zk::db::DB_NO_DATA) {
        lg.log.DebugJob(lg.tag, lg.jobId,
                        "Error retrieving callerNetHostName [%s] info with retCode [%d], callerNetHostName does not "
                        "exist in app_client table.",
                        callerHost, rc);
        return rc;
    }
    if (rc != zk::db::DB_OK) {
        lg.log.DebugJob(lg.tag, lg.jobId,
                        "Error retrieving callerNetHostName [%s] info from app_client table with retCode [%d].",
                        callerHost, rc);
        return rc;
    }
    skips = client.getDataPtr()->releaseId == kReleaseSkippingFailedMedia;
    return zk::db::DB_OK;
}

// Medium, storage device and library into the reply unless the setting
// leaves the media manager out: 0, or the status that ends the request. With
// skipFailed a failure only ends the media look-ups.
int describeMedia(const LookupLog& lg, const FoundChunk& chunk, const char* callerHost, Reply100& reply,
                  bool lineNamesCaller, bool skipFailed) {
    if (ArchiveManagerHX::getChunkInfoOnly()) return amhx::kStatusSuccess;
    const auto failure = fillChunkMedia(chunk.volumeId, callerHost, reply.record.mediaInfo, reply.record.libInfo);
    if (!failure) return amhx::kStatusSuccess;
    logMediaFailure(lg, chunk, callerHost, *failure, lineNamesCaller);
    return skipFailed ? amhx::kStatusSuccess : mediaStatus(*failure);
}

// The piece of the procedure's row as the reply's one entry, and the reply sent.
int answerWithPiece(ArchiveManagerHX& hx, ArchGetChunkInfo& proc, Reply100& reply) {
    listPiece(*proc.getDataPtr(), reply);
    proc.closeCursor();
    return reply.send(hx, amhx::kStatusSuccess);
}

}  // namespace

int ArchiveManagerHX::getChunk(ZKA_GetChunkReq100_t* req) {
    Reply100 reply;
    const LookupLog lg{log(), "AMHX::getChunk100", static_cast<long long>(req->jobId)};
    const auto first = firstListedFile(lg, req->count, req->archFileIds);
    if (!first) return reply.send(*this, amhx::kStatusBadParameter);
    ArchGetChunkInfo proc(nullptr);
    const int rc = readPiece(proc, *first, req->quadrelId, req->archCopyId, req->usePhysOrLog != 0 ? 1 : 0,
                             req->maxPhysicalOffSet, req->maxLogicalOffSet, 0, 0);
    if (rc != zk::db::DB_OK) {
        logOffsetLookupFailure(lg, *req, *first, proc.getErrorStr(rc));
        return reply.send(*this, rc == zk::db::DB_NO_DATA ? kStatusNoChunk : amhx::kStatusFailed);
    }
    const ArchGetChunkInfo_t& row = *proc.getDataPtr();
    const FoundChunk chunk = foundChunk(row);
    reply.fill(chunk);
    if (row.o_IsCloudLaptopClientAF == 1) reply.record.flags |= kFlagCloudLaptopFile;
    const char* callerHost = req->callerNetHostName;
    if (int status = rewrapHardwareKey(*this, lg, chunk, callerHost, reply.keyText()); status != 0)
        return reply.send(*this, status);
    if (int status = describeMedia(lg, chunk, callerHost, reply, true, false); status != 0)
        return reply.send(*this, status);
    return answerWithPiece(*this, proc, reply);
}

int ArchiveManagerHX::getNextChunk(ZKA_GetNextChunkReq100_t* req) {
    Reply100 reply;
    const LookupLog lg{log(), "AMHX::getNextChunk100", static_cast<long long>(req->jobId)};
    const auto first = firstListedFile(lg, req->count, req->archFileIds);
    if (!first) return reply.send(*this, amhx::kStatusBadParameter);
    ArchGetChunkInfo proc(nullptr);
    const int rc = readPiece(proc, *first, req->quadrelId, req->archCopyId, 0, 0, 0, 1, req->currentChunkId);
    if (rc == zk::db::DB_NO_DATA) return reply.send(*this, kStatusNoChunk);  // no further chunk: nothing to log
    if (rc != zk::db::DB_OK) {
        logNextLookupFailure(lg, *req, *first, proc.getErrorStr(rc));
        return reply.send(*this, kStatusNextChunkDatabaseError);
    }
    const FoundChunk chunk = foundChunk(*proc.getDataPtr());
    reply.fill(chunk);
    const char* callerHost = req->callerNetHostName;
    if (int status = rewrapHardwareKey(*this, lg, chunk, callerHost, reply.keyText()); status != 0)
        return reply.send(*this, status);
    bool skipFailedMedia = (req->flags & kFlagSkipFailedMedia) != 0;
    if (callerHost && *callerHost) {
        bool releaseSkips = false;
        if (int status = callerSkipsFailedMedia(lg, callerHost, releaseSkips); status != 0)
            return reply.send(*this, status);
        skipFailedMedia = skipFailedMedia || releaseSkips;
    }
    if (int status = describeMedia(lg, chunk, callerHost, reply, false, skipFailedMedia); status != 0)
        return reply.send(*this, status);
    return answerWithPiece(*this, proc, reply);
}
