// Bodies of the two procedures that come before a chunk's close: the look-up
// of a chunk that a media agent may go on writing, and the registration of a
// chunk on its volume.
//
// Registration adds the chunk's row with sizes 0; its pieces of archive files
// arrive with the close, which commits it. A chunk may be continued when it
// is the newest chunk of the archive file copy, lies on the volume the media
// agent is about to write on and holds pieces of that archive file only. A
// piece whose uncompressed size is not known (-1, as the earlier close
// versions record it) is continued from nothing, as its close counted it.
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kNoReusableChunk = -1;
constexpr long long kChunkOnOtherVolume = 1;

constexpr const char* kInsertChunkSql =
    "INSERT INTO archChunk (id, quadrelId, volumeId, createTime) VALUES (?, ?, ?, ?)"
    " ON CONFLICT (id, quadrelId) DO NOTHING";
constexpr const char* kChunkVolumeSql = "SELECT volumeId FROM archChunk WHERE id = ? AND quadrelId = ?";

constexpr const char* kNewestPieceSql =
    "SELECT M.archChunkId, M.chunkQuadrelId, M.physicalOffset, M.logicalOffset, M.physicalSize, M.logicalSize,"
    " MAX(M.unCompSize, 0), C.volumeId FROM archChunkMapping M"
    " JOIN archChunk C ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId"
    " WHERE M.archFileId = ? AND M.quadrelId = ? AND M.archCopyId = ?"
    " ORDER BY M.chunkNumber DESC, M.archChunkId DESC LIMIT 1";
constexpr const char* kOtherFilesInChunkSql =
    "SELECT COUNT(*) FROM archChunkMapping WHERE archChunkId = ? AND chunkQuadrelId = ?"
    " AND (archFileId <> ? OR quadrelId <> ?)";
constexpr const char* kFileSizesSql =
    "SELECT COALESCE(SUM(physicalSize), 0), COALESCE(SUM(logicalSize), 0) FROM archChunkMapping"
    " WHERE archFileId = ? AND quadrelId = ? AND archCopyId = ?";

// Inputs: chunk id, archive file, deployment, copy, volume. Output: retVal, 0
// when the chunk is registered on the volume (also when it was already), 1
// when the id names a chunk of another volume.
int chunkSetVolumeIdBody(ProcCall& call) {
    const DBValue quadrelId = call.intInput(2) != 0 ? call.input(2) : DBValue(kLocalDeployment);
    int rc = call.exec(kInsertChunkSql,
                       {call.input(0), quadrelId, call.input(4), DBValue(static_cast<long long>(zk::seams::nowSeconds()))});
    if (rc != DB_OK) return rc;
    long long retVal = 0;
    if (call.changes() == 0) {
        DBRowValues row;
        if ((rc = call.queryOne(kChunkVolumeSql, {call.input(0), quadrelId}, row)) != DB_OK) return rc;
        if (asInt64(row[0]) != call.intInput(4)) retVal = kChunkOnOtherVolume;
    }
    call.yield({DBValue(retVal)});
    return DB_OK;
}

void yieldNoReusableChunk(ProcCall& call) {
    DBRowValues row(10, DBValue(0LL));
    row[0] = DBValue(kNoReusableChunk);
    call.yield(std::move(row));
}

// Inputs: archive file, deployment, volume, copy. Output: retVal 0 with the
// chunk, its deployment, its piece's offsets and sizes and the archive file
// copy's sizes so far; retVal -1 when no chunk may be continued.
int getReUsableChunkIdBody(ProcCall& call) {
    const DBValue& archFileId = call.input(0);
    const DBValue& quadrelId = call.input(1);
    DBRowValues piece;
    int rc = call.queryOne(kNewestPieceSql, {archFileId, quadrelId, call.input(3)}, piece);
    if (rc == DB_NO_DATA || (rc == DB_OK && asInt64(piece[7]) != call.intInput(2))) {
        yieldNoReusableChunk(call);
        return DB_OK;
    }
    if (rc != DB_OK) return rc;
    DBRowValues others, sizes;
    if ((rc = call.queryOne(kOtherFilesInChunkSql, {piece[0], piece[1], archFileId, quadrelId}, others)) != DB_OK)
        return rc;
    if (asInt64(others[0]) != 0) {
        yieldNoReusableChunk(call);
        return DB_OK;
    }
    if ((rc = call.queryOne(kFileSizesSql, {archFileId, quadrelId, call.input(3)}, sizes)) != DB_OK) return rc;
    call.yield({DBValue(0LL), piece[0], piece[1], piece[2], piece[3], piece[4], piece[5], piece[6], sizes[0], sizes[1]});
    return DB_OK;
}

const ProcRegistrar setVolumeRegistrar("archChunkSetVolumeId", &chunkSetVolumeIdBody,
                                       {kInsertChunkSql, kChunkVolumeSql});
const ProcRegistrar reusableRegistrar("archGetReUsableChunkId", &getReUsableChunkIdBody,
                                      {kNewestPieceSql, kOtherFilesInChunkSql, kFileSizesSql});

}  // namespace
}  // namespace archmgr::catalog
