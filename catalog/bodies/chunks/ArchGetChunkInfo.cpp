// Body of the chunk look-up of a restore: the piece of an archive file on a
// copy that a media agent reads next, joined with its chunk.
//
// With the next-chunk switch 0 it is the piece with the highest chunk number
// that begins at or before the offset in the measure the switch names
// (physical for 0, logical otherwise), pieces of size 0 in that measure left
// out. With the switch 1 it is the piece with the lowest chunk number above
// that of the current chunk (the first piece when the current chunk is 0),
// pieces of physical size 0 left out. At most one row; none when no piece
// qualifies.
#include <string>

#include "Db/Proc/archGetChunkInfo.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// Clients that back up straight to cloud storage carry bit 0x10000000 in their status.
const std::string kPieceSelect =
    "SELECT M.archFileId, M.quadrelId, M.chunkNumber, M.physicalOffset, M.logicalOffset, M.physicalSize,"
    " M.logicalSize, M.archChunkId, M.chunkQuadrelId, C.volumeId, C.fileMarkerNo, C.version, C.physicalSize,"
    " C.logicalSize, C.hwEncKey,"
    " COALESCE((SELECT (CL.status & 268435456) <> 0 FROM archFile F JOIN APP_Application A ON A.id = F.appId"
    " JOIN APP_Client CL ON CL.id = A.clientId WHERE F.id = M.archFileId AND F.quadrelId = M.quadrelId), 0)"
    " FROM archChunkMapping M JOIN archChunk C ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId"
    " WHERE M.archFileId = ? AND M.quadrelId = ? AND M.archCopyId = ?";

const std::string kByPhysicalOffsetSql =
    kPieceSelect + " AND M.physicalOffset <= ? AND M.physicalSize > 0 ORDER BY M.chunkNumber DESC LIMIT 1";
const std::string kByLogicalOffsetSql =
    kPieceSelect + " AND M.logicalOffset <= ? AND M.logicalSize > 0 ORDER BY M.chunkNumber DESC LIMIT 1";
const std::string kFirstSql = kPieceSelect + " AND M.physicalSize > 0 ORDER BY M.chunkNumber ASC LIMIT 1";
const std::string kNextSql =
    kPieceSelect +
    " AND M.physicalSize > 0 AND M.chunkNumber > (SELECT chunkNumber FROM archChunkMapping WHERE archFileId = ?"
    " AND quadrelId = ? AND archCopyId = ? AND archChunkId = ?) ORDER BY M.chunkNumber ASC LIMIT 1";

enum Input { kArchFile, kQuadrel, kCopy, kUsePhysOrLog, kPhysicalOffset, kLogicalOffset, kNextChunk, kCurrentChunk };

int yieldPiece(ProcCall& call, const std::string& sql, const DBRowValues& params) {
    DBRowValues row;
    const int rc = call.queryOne(sql, params, row);
    if (rc == DB_NO_DATA) return DB_OK;
    if (rc != DB_OK) return rc;
    call.yield(std::move(row));
    return DB_OK;
}

int getChunkInfoBody(ProcCall& call) {
    const DBRowValues file = {call.input(kArchFile), call.input(kQuadrel), call.input(kCopy)};
    auto with = [&file](std::initializer_list<DBValue> more) {
        DBRowValues params = file;
        params.insert(params.end(), more);
        return params;
    };
    if (call.intInput(kNextChunk) == 0) {
        if (call.intInput(kUsePhysOrLog) == 0)
            return yieldPiece(call, kByPhysicalOffsetSql, with({call.input(kPhysicalOffset)}));
        return yieldPiece(call, kByLogicalOffsetSql, with({call.input(kLogicalOffset)}));
    }
    if (call.intInput(kCurrentChunk) == 0) return yieldPiece(call, kFirstSql, file);
    return yieldPiece(call, kNextSql, with({call.input(kArchFile), call.input(kQuadrel), call.input(kCopy),
                                            call.input(kCurrentChunk)}));
}

const ProcRegistrar registrar("archGetChunkInfo", &getChunkInfoBody,
                              {kByPhysicalOffsetSql, kByLogicalOffsetSql, kFirstSql, kNextSql});

}  // namespace
}  // namespace archmgr::catalog
