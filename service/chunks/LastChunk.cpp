// Where an archive file ends on a copy according to the catalogue: its piece
// with the highest chunk number. A transitive copy that holds no piece of the
// archive file answers with its source copy's piece at the chunk number that
// the archive file copy records as its last.
#include <optional>

#include "Db/Tbl/archChunkMapping.h"
#include "Db/Tbl/archFileCopy.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/CopyTypes.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "service/chunks/LastChunkMsgs.h"

namespace {

// Answers one request with between one and four single-row reads. The first takes the copy's own
// piece with the highest number; if it returns no row for whatever reason, sourceChunkOf reads the
// copy's record and then its archive file copy record to find where to look instead, and
// readSourcePiece fetches that piece. The ids travel through the helpers in one Request, and fill
// turns whichever row was found into the reply. A reply goes out on every path, so the peer learns
// the outcome from its status.
constexpr const char* kTag = "AMHX::getLastChunkOfAfile";
using archmgr::catalog::values::kTransitiveCopyType;

// The ids as signed long long, converted once so that they match the %lld of the where texts.
// archCopyId stays the requested copy even while the source copy is being read.
struct Request {
    long long archFileId;
    long long quadrelId;
    long long archCopyId;
};

// Writes every reply field and ends with the success status, so it may run only after a fetch that
// returned DB_OK. The ids come from the row and not from the request.
void fill(ZKA_GetLastChunkOfAfileResp_t& reply, const ArchChunkMapping_t& row) {
    reply.archFileId = static_cast<uint64_t>(static_cast<int64_t>(row.archFileId));
    reply.quadrelId = static_cast<uint64_t>(static_cast<int64_t>(row.quadrelId));
    reply.archCopyId = static_cast<uint64_t>(static_cast<int64_t>(row.archCopyId));
    reply.chunkNumber = row.chunkNumber;
    reply.archChunkId = row.archChunkId;
    reply.physicalOffset = row.physicalOffset;
    reply.logicalOffset = row.logicalOffset;
    reply.physicalSize = row.physicalSize;
    reply.logicalSize = row.logicalSize;
    reply.status = amhx::kStatusSuccess;
}

// The source copy and the recorded last chunk number of a transitive copy's
// archive file copy; nothing when the copy is not transitive, a read fails
// or no chunk is recorded.
struct SourceChunk {
    // Plain int as in the catalogue row, which is why the where text built from this struct uses
    // %d for the copy and the chunk number.
    int sourceCopyId;
    int chunkNumber;
};

std::optional<SourceChunk> sourceChunkOf(EvDebug& log, const Request& r) {
    log.Debug(kTag, "Checking if the request is for a transitive copy.");
    ArchGroupCopy copy(nullptr);
    copy.setWhere("id = %lld", r.archCopyId);
    // A missing row and a database error end the same way here: logged, and no source chunk.
    if (getOneRow(copy, false, -1, 0) != zk::db::DB_OK) {
        log.Debug(kTag, "Failed to read AGC table by copyId [%ld]", static_cast<long>(r.archCopyId));
        return std::nullopt;
    }
    // An ordinary copy without pieces stops here, and the caller keeps the result of its own first
    // read.
    if (copy.getDataPtr()->type != kTransitiveCopyType) {
        log.DebugLvl(kTag, kDebugNotable, "CopyId [%ld] is not a transitive copy.", static_cast<long>(r.archCopyId));
        return std::nullopt;
    }
    log.Debug(kTag, "Copy [%ld] is a transitive copy. Getting last chunk number...", static_cast<long>(r.archCopyId));
    ArchFileCopy fileCopy(nullptr);
    fileCopy.setWhere("archFileId = %lld AND archCopyId = %lld AND quadrelId = %lld ", r.archFileId, r.archCopyId,
                      r.quadrelId);
    if (getOneRow(fileCopy, false, -1, 0) != zk::db::DB_OK) {
        log.Debug(kTag, "Failed to get AFC record for AF[%ld] COPY [%ld] QDID [%ld]", static_cast<long>(r.archFileId),
                  static_cast<long>(r.archCopyId), static_cast<long>(r.quadrelId));
        return std::nullopt;
    }
    const int lastChunkNumber = fileCopy.getDataPtr()->lastChunkNumber;
    log.Debug(kTag, "Last Chunk Number from AFC table [%d].", lastChunkNumber);
    // Zero or a negative number counts as nothing recorded: 0 ends the look-up, while 7 makes the
    // caller fetch piece 7 of the source copy.
    if (lastChunkNumber <= 0) return std::nullopt;
    return SourceChunk{copy.getDataPtr()->sourceCopyId, lastChunkNumber};
}

// Fills the reply from the source copy's piece: 0, or the fetch's result.
int readSourcePiece(EvDebug& log, const Request& r, const SourceChunk& source, ZKA_GetLastChunkOfAfileResp_t& reply) {
    ArchChunkMapping piece(nullptr);
    piece.setIsolationType(amhx::kIsolationNoTran);
    piece.setTop(1);
    // Asks for the exact recorded number and not for the source copy's highest. If the source
    // holds pieces 1 to 9 and 7 is recorded, piece 7 is the answer.
    piece.setWhere("archFileId = %lld AND quadrelId = %lld AND archCopyId = %d AND chunkNumber = %d", r.archFileId,
                   r.quadrelId, source.sourceCopyId, source.chunkNumber);
    const int rc = getOneRow(piece, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log.Debug(kTag, "Failed to get chunk info. Copy [%d] AFID [%ld] ChunkNumber [%d] QDID [%ld]",
                  source.sourceCopyId, static_cast<long>(r.archFileId), source.chunkNumber,
                  static_cast<long>(r.quadrelId));
        return rc;
    }
    const ArchChunkMapping_t& row = *piece.getDataPtr();
    fill(reply, row);
    log.Debug(kTag,
              "Read chunk from source copy [%d]. Got the last chunk [%lld] chunkNumber [%d] physicalOffset [%lld] "
              "logicalOffset [%lld] physicalSize [%lld] logicalSize [%lld] for archFileId [%ld] quadrelId [%ld] "
              "archCopyId [%ld]",
              source.sourceCopyId, row.archChunkId, row.chunkNumber, row.physicalOffset, row.logicalOffset,
              row.physicalSize, row.logicalSize, static_cast<long>(r.archFileId), static_cast<long>(r.quadrelId),
              static_cast<long>(r.archCopyId));
    return rc;
}

}  // namespace

int ArchiveManagerHX::getLastChunkOfAfile(ZKA_GetLastChunkOfAfileReq_t* req) {
    ZKA_GetLastChunkOfAfileResp_t reply;
    const Request r{amhx::idValue(req->archFileId), amhx::idValue(req->quadrelId), amhx::idValue(req->archCopyId)};
    ArchChunkMapping last(nullptr);
    last.setIsolationType(amhx::kIsolationNoTran);
    last.setTop(1);
    last.setWhere("archFileId = %lld AND quadrelId = %lld AND archCopyId = %lld", r.archFileId, r.quadrelId,
                  r.archCopyId);
    // Together with setTop(1) this picks the last piece: of pieces 1, 2 and 3 the row for 3 comes
    // back. Without the order the single row could be any of them.
    last.setOrderBy("chunkNumber DESC");
    int rc = getOneRow(last, false, -1, 0);
    if (rc == zk::db::DB_OK) {
        const ArchChunkMapping_t& row = *last.getDataPtr();
        fill(reply, row);
        if (diagnosticLogging > 0)
            log().Debug(kTag,
                        "Got the last chunk [%lld] chunkNumber [%d] physicalOffset [%lld] logicalOffset [%lld] "
                        "physicalSize [%lld] logicalSize [%lld] for archFileId [%ld] quadrelId [%ld] archCopyId [%ld]",
                        row.archChunkId, row.chunkNumber, row.physicalOffset, row.logicalOffset, row.physicalSize,
                        row.logicalSize, static_cast<long>(r.archFileId), static_cast<long>(r.quadrelId),
                        static_cast<long>(r.archCopyId));
    } else {
        // Must run before the fallback, which may overwrite rc with the result of another read.
        log().Debug(kTag, "%s", last.getErrorStr(rc));
        // Tried after any failed first read, not just after DB_NO_DATA. rc changes only when a
        // source chunk was found; otherwise the first read's result stands and decides the status
        // below, even if a read inside sourceChunkOf failed.
        if (const auto source = sourceChunkOf(log(), r)) rc = readSourcePiece(log(), r, *source, reply);
        // Skipped when the source piece was found, since fill has then set the status. DB_NO_DATA
        // becomes 1, every other code 2.
        if (rc != zk::db::DB_OK)
            reply.status = rc == zk::db::DB_NO_DATA ? amhx::kStatusNothingFound : amhx::kStatusFailed;
    }
    return sendRequestReply(&reply, sizeof(reply));
}
