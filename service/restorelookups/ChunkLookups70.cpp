// The chunk look-ups of version 70: the chunk of an archive file on a copy
// that holds an offset, and the chunk after a given one, read from the chunk
// mapping and chunk tables. The reply lists the chunk's pieces of every
// archive file the request names.
#include "Db/Tbl/archChunk.h"
#include "Db/Tbl/archChunkMapping.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/restorelookups/ChunkLookup.h"

using namespace amhx::restorelookups;

namespace {

using Reply70 = ChunkReply<ZKA_GetChunkResp70_t>;

// What both version-70 requests give for the steps after the piece is found.
struct Request70 {
    long long quadrelId;
    uint32_t count;
    const uint64_t* archFileIds;
    const char* callerHost;
    bool next;  // the next-chunk request: failures of the medium and library look-ups are only logged
};

// The chunk row into chunk: 0, or the read's result (logged).
int readChunk(const LookupLog& lg, const Request70& r, FoundChunk& chunk) {
    ArchChunk table(nullptr);
    table.setIsolationType(amhx::kIsolationNoTran);
    table.setWhere("id = %lld AND quadrelId = %d", chunk.chunkId, chunk.chunkQuadrelId);
    const int rc = getOneRow(table, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        lg.log.DebugJob(lg.tag, lg.jobId,
                        r.next ? "Error retrieving archChunk for archChunkId [%lld] quadrelId [%d]: %s"
                               : "Error retrieving archChunk for archChunkd [%lld] quadrelId [%d]: %s",
                        chunk.chunkId, chunk.chunkQuadrelId, table.getErrorStr(rc));
        return rc;
    }
    const ArchChunk_t& row = *table.getDataPtr();
    chunk.volumeId = row.volumeId;
    chunk.fileMarkerNo = row.fileMarkerNo;
    chunk.version = row.version;
    chunk.physicalSize = row.physicalSize;
    chunk.logicalSize = row.logicalSize;
    chunk.hwEncKey = row.hwEncKey;
    return zk::db::DB_OK;
}

// Medium, storage device and library into the reply: 0, or the status that ends the request.
int describeMedia(const LookupLog& lg, const Request70& r, const FoundChunk& chunk, Reply70& reply) {
    REL100MMMediaInfoForDM media;
    std::optional<MediaFailure> failure = lookUpMedium(chunk.volumeId, r.callerHost, media);
    if (failure) {
        logMediaFailure(lg, chunk, r.callerHost, *failure, true);
        if (!r.next) return mediaStatus(*failure);
    }
    if ((failure = lookUpStorageDevice(media))) {
        logMediaFailure(lg, chunk, r.callerHost, *failure, true);
        return mediaStatus(*failure);
    }
    ArchiveManagerHX::assignStruct(media, reply.record.mediaInfo);
    if ((failure = lookUpLibrary(media.libraryId, reply.record.libInfo))) {
        logMediaFailure(lg, chunk, r.callerHost, *failure, true);
        if (!r.next) return mediaStatus(*failure);
    }
    return amhx::kStatusSuccess;
}

bool listed(const Request70& r, int archFileId) {
    for (uint32_t i = 0; i < r.count; ++i)
        if (static_cast<int64_t>(r.archFileIds[i]) == archFileId) return true;
    return false;
}

// The chunk's pieces of the listed archive files in physical offset order, one
// entry per piece and never more than the request's count: 0, or the fetch's
// result (logged) with the entries filled so far.
int listPieces(const LookupLog& lg, const Request70& r, const FoundChunk& chunk, Reply70& reply) {
    ChunkMappingMsg_t* entries = reply.allocateEntries(r.count);
    ArchChunkMapping pieces(nullptr);
    pieces.setIsolationType(amhx::kIsolationNoTran);
    pieces.setWhere("archChunkId = %lld AND quadrelId = %lld", chunk.chunkId, r.quadrelId);
    pieces.setOrderBy("physicalOffset ASC");
    uint32_t filled = 0;
    int state = 0;
    int rc = zk::db::DB_NO_DATA;
    while (filled < r.count && (rc = getNextRow(pieces, &state, -1, 0)) == zk::db::DB_OK) {
        const ArchChunkMapping_t& row = *pieces.getDataPtr();
        if (!listed(r, row.archFileId)) continue;
        ChunkMappingMsg_t& entry = entries[filled++];
        entry.archFileId = row.archFileId;
        entry.chunkNumber = row.chunkNumber;
        entry.physicalOffset = row.physicalOffset;
        entry.logicalOffset = row.logicalOffset;
        entry.physicalSize = row.physicalSize;
        entry.logicalSize = row.logicalSize;
    }
    pieces.closeCursor();
    if (filled == r.count || rc == zk::db::DB_NO_DATA) return zk::db::DB_OK;
    lg.log.DebugJob(lg.tag, lg.jobId, "Error retrieving archChunkMapping for archChunkId [%lld] quadrelId [%lu]: %s",
                    chunk.chunkId, static_cast<unsigned long>(r.quadrelId), pieces.getErrorStr(rc));
    return rc;
}

// From the piece found to the reply: the chunk, its key, its media and the
// listed pieces. The send result.
int answer(ArchiveManagerHX& hx, const LookupLog& lg, const Request70& r, FoundChunk& chunk, Reply70& reply) {
    if (int rc = readChunk(lg, r, chunk); rc != zk::db::DB_OK) return reply.send(hx, rc);
    reply.fill(chunk);
    if (int status = rewrapHardwareKey(hx, lg, chunk, r.callerHost, reply.keyText()); status != 0)
        return reply.send(hx, status);
    if (!ArchiveManagerHX::getChunkInfoOnly()) {
        if (int status = describeMedia(lg, r, chunk, reply); status != 0) return reply.send(hx, status);
    }
    return reply.send(hx, listPieces(lg, r, chunk, reply));
}

// The piece that a mapping read found: its chunk and the chunk's deployment.
FoundChunk pieceChunk(ArchChunkMapping& mapping) {
    FoundChunk chunk;
    chunk.chunkId = mapping.getDataPtr()->archChunkId;
    chunk.chunkQuadrelId = mapping.getDataPtr()->chunkQuadrelId;
    return chunk;
}

}  // namespace

int ArchiveManagerHX::getChunk(ZKA_GetChunkReq70_t* req) {
    Reply70 reply;
    const LookupLog lg{log(), "AMHX::getChunk", static_cast<long long>(req->jobId)};
    const auto first = firstListedFile(lg, req->count, req->archFileIds);
    if (!first) return reply.send(*this, amhx::kStatusBadParameter);
    ArchChunkMapping mapping(nullptr);
    mapping.setIsolationType(amhx::kIsolationNoTran);
    mapping.setTop(1);
    const char* where = req->usePhysOrLog == 0
                            ? "archFileId = %lld AND quadrelId = %lld AND archCopyId = %lld AND physicalOffset <= "
                              "%lld AND physicalSize > 0"
                            : "archFileId = %lld AND quadrelId = %lld AND archCopyId = %lld AND logicalOffset <= "
                              "%lld AND logicalSize > 0";
    mapping.setWhere(where, amhx::idValue(*first), amhx::idValue(req->quadrelId), amhx::idValue(req->archCopyId),
                     static_cast<long long>(req->usePhysOrLog == 0 ? req->maxPhysicalOffSet : req->maxLogicalOffSet));
    mapping.setOrderBy("chunkNumber DESC");
    const int rc = getOneRow(mapping, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        logOffsetLookupFailure(lg, *req, *first, mapping.getErrorStr(rc));
        return reply.send(*this, rc == zk::db::DB_NO_DATA ? kStatusNoChunk : amhx::kStatusFailed);
    }
    FoundChunk chunk = pieceChunk(mapping);
    mapping.closeCursor();
    const Request70 r{amhx::idValue(req->quadrelId), req->count, req->archFileIds, req->callerNetHostName, false};
    return answer(*this, lg, r, chunk, reply);
}

int ArchiveManagerHX::getNextChunk(ZKA_GetNextChunkReq70_t* req) {
    Reply70 reply;
    const LookupLog lg{log(), "AMHX::getNextChunk", static_cast<long long>(req->jobId)};
    const auto first = firstListedFile(lg, req->count, req->archFileIds);
    if (!first) return reply.send(*this, amhx::kStatusBadParameter);
    const long long file = amhx::idValue(*first), quadrel = amhx::idValue(req->quadrelId),
                    copy = amhx::idValue(req->archCopyId);
    ArchChunkMapping mapping(nullptr);
    mapping.setIsolationType(amhx::kIsolationNoTran);
    mapping.setTop(1);
    if (req->currentChunkId == 0)
        mapping.setWhere(
            "archFileId = %lld AND quadrelId = %lld AND archCopyId = %lld AND archChunkId > %lld AND physicalSize > 0",
            file, quadrel, copy, static_cast<long long>(req->currentChunkId));
    else
        mapping.setWhere("archFileId = %lld AND quadrelId = %lld AND archCopyId = %lld AND physicalSize > 0 "
                         "\t\t\t\t\tAND chunkNumber > (SELECT chunkNumber FROM archChunkMapping WHERE archFileId = "
                         "%lld AND quadrelId = %lld AND archCopyId = %lld AND archChunkId = %lld)",
                         file, quadrel, copy, file, quadrel, copy, static_cast<long long>(req->currentChunkId));
    mapping.setOrderBy("chunkNumber ASC");
    const int rc = getOneRow(mapping, false, -1, 0);
    if (rc == zk::db::DB_NO_DATA) return reply.send(*this, kStatusNoChunk);  // no further chunk: nothing to log
    if (rc != zk::db::DB_OK) {
        logNextLookupFailure(lg, *req, *first, mapping.getErrorStr(rc));
        return reply.send(*this, kStatusNextChunkDatabaseError);
    }
    FoundChunk chunk = pieceChunk(mapping);
    mapping.closeCursor();
    const Request70 r{quadrel, req->count, req->archFileIds, req->callerNetHostName, true};
    return answer(*this, lg, r, chunk, reply);
}
