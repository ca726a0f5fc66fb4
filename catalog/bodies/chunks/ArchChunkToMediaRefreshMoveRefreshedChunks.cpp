// Body of the procedure archChunkToMediaRefreshMoveRefreshedChunks: hands the
// data that a media refresh job has copied to a transitive copy back to the
// copy it refreshes, so that the copy's archive files lie on the new media.
// Inputs: the job, the transitive copy, its source copy.
//
// An archive file moves once every work row of the job for it and the copy is
// copied: the source copy's chunk mappings of the file go, the transitive
// copy's take their place (the chunks the job wrote), the source copy's
// archive-file copy takes their chunk count and size, and the transitive
// copy's archive-file copy goes. Files with rows not copied yet stay for the
// next job. A call for a copy without such rows (a source copy in the job's
// copy map) changes nothing and yields no row.
//
// Output: one row per volume that held moved chunks of the source copy, with
// its barcode: retVal 0 when it holds none of the copy's chunks any more (it
// is marked refreshed), 1 when some of its data are not refreshed yet.
#include <algorithm>
#include <vector>

#include "catalog/bodies/media/MediaRefreshStates.h"
#include "catalog/values/ChunkToReplicateStates.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kJob, kTransitiveCopy, kSourceCopy };
const DBValue kRefreshedState(static_cast<long long>(mediarefresh::kRefreshed));
const DBValue kCopiedState(static_cast<long long>(chunktoreplicate::kCopied));

constexpr long long kPartlyRefreshed = 1;

// The archive files not moved yet (the transitive copy still has its copy of
// them) whose work rows are all copied: ?1 job, ?2 transitive copy, ?3 source
// copy, ?4 copied.
constexpr const char* kCopiedFilesSql =
    "SELECT W.ArchFileId, W.QuadrelId FROM ArchChunkToReplicate W WHERE W.AdminJobId = ?1 AND W.DestCopyId = ?2"
    " AND W.SrcCopyId = ?3 AND EXISTS (SELECT 1 FROM archFileCopy T WHERE T.archFileId = W.ArchFileId"
    " AND T.quadrelId = W.QuadrelId AND T.archCopyId = ?2)"
    " GROUP BY W.ArchFileId, W.QuadrelId HAVING MIN(W.Status) = ?4 AND MAX(W.Status) = ?4";
enum FileColumn { kArchFileId, kQuadrelId };

// For one file (?1, ?2): ?3 the source copy, ?4 the transitive copy.
constexpr const char* kSourceVolumesSql =
    "SELECT DISTINCT C.volumeId FROM archChunkMapping M"
    " JOIN archChunk C ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId"
    " WHERE M.archFileId = ?1 AND M.quadrelId = ?2 AND M.archCopyId = ?3";
constexpr const char* kRefreshedDataSql =
    "SELECT COUNT(CASE WHEN archCopyId = ?4 THEN 1 END) > 0 AND SUM(CASE WHEN archCopyId = ?4 THEN logicalSize"
    " ELSE -logicalSize END) >= 0 FROM archChunkMapping WHERE archFileId = ?1 AND quadrelId = ?2"
    " AND archCopyId IN (?3, ?4)";
constexpr const char* kDropSourceChunksSql =
    "DELETE FROM archChunkMapping WHERE archFileId = ?1 AND quadrelId = ?2 AND archCopyId = ?3";
constexpr const char* kMoveChunksSql =
    "UPDATE archChunkMapping SET archCopyId = ?3 WHERE archFileId = ?1 AND quadrelId = ?2 AND archCopyId = ?4";
constexpr const char* kSourceFileCopySql =
    "UPDATE archFileCopy SET (lastChunkNumber, physicalSize, logicalSize) = (SELECT COALESCE(MAX(chunkNumber), 0),"
    " COALESCE(SUM(physicalSize), 0), COALESCE(SUM(logicalSize), 0) FROM archChunkMapping"
    " WHERE archFileId = ?1 AND quadrelId = ?2 AND archCopyId = ?3)"
    " WHERE archFileId = ?1 AND quadrelId = ?2 AND archCopyId = ?3";
constexpr const char* kDropTransitiveFileCopySql =
    "DELETE FROM archFileCopy WHERE archFileId = ?1 AND quadrelId = ?2 AND archCopyId = ?4";

// For one volume (?1): ?2 the source copy.
constexpr const char* kVolumeStateSql =
    "SELECT EXISTS (SELECT 1 FROM archChunk C"
    " JOIN archChunkMapping M ON M.archChunkId = C.id AND M.chunkQuadrelId = C.quadrelId AND M.archCopyId = ?2"
    " WHERE C.volumeId = ?1),"
    " COALESCE((SELECT MD.BarCode FROM MMVolume V JOIN MMMedia MD ON MD.MediaId = V.MediaId"
    " WHERE V.VolumeId = ?1), '')";
enum VolumeColumn { kStillHoldsData, kBarCode };
// ?1 the volume, ?2 refreshed, ?3 now.
constexpr const char* kMarkRefreshedSql =
    "UPDATE archMediaRefreshVolume SET Status = ?2, StatusTime = ?3 WHERE VolumeId = ?1";

// Moves one file's chunks, once the transitive copy holds them all (a file
// copied without them keeps its data where they are); adds the volumes of the
// source copy that it lay on to volumes.
int moveFile(ProcCall& call, const DBRowValues& file, std::vector<long long>& volumes) {
    const DBRowValues source = {file[kArchFileId], file[kQuadrelId], call.input(kSourceCopy)};
    DBRowValues both = source;
    both.push_back(call.input(kTransitiveCopy));
    std::vector<DBRowValues> left;
    int rc = call.query(kSourceVolumesSql, source, left);
    if (rc != DB_OK) return rc;
    for (const DBRowValues& volume : left) volumes.push_back(asInt64(volume[0]));
    DBRowValues refreshed;
    rc = call.queryOne(kRefreshedDataSql, both, refreshed);
    if (rc != DB_OK || asInt64(refreshed[0]) == 0) return rc;
    rc = call.exec(kDropSourceChunksSql, source);
    if (rc == DB_OK) rc = call.exec(kMoveChunksSql, both);
    if (rc == DB_OK) rc = call.exec(kSourceFileCopySql, source);
    if (rc == DB_OK) rc = call.exec(kDropTransitiveFileCopySql, both);
    return rc;
}

// Yields the row of a volume that moved chunks left, and marks it refreshed when they were its last.
int answerForVolume(ProcCall& call, long long volumeId) {
    DBRowValues state;
    int rc = call.queryOne(kVolumeStateSql, {DBValue(volumeId), call.input(kSourceCopy)}, state);
    if (rc != DB_OK) return rc;
    const bool partly = asInt64(state[kStillHoldsData]) != 0;
    if (!partly)
        rc = call.exec(kMarkRefreshedSql, {DBValue(volumeId), kRefreshedState,
                                           DBValue(static_cast<long long>(zk::seams::nowSeconds()))});
    if (rc != DB_OK) return rc;
    call.yield({partly ? kPartlyRefreshed : 0LL, state[kBarCode]});
    return DB_OK;
}

int archChunkToMediaRefreshMoveRefreshedChunksBody(ProcCall& call) {
    std::vector<DBRowValues> files;
    int rc = call.query(
        kCopiedFilesSql, {call.input(kJob), call.input(kTransitiveCopy), call.input(kSourceCopy), kCopiedState}, files);
    std::vector<long long> volumes;
    for (size_t i = 0; rc == DB_OK && i < files.size(); ++i) rc = moveFile(call, files[i], volumes);
    std::sort(volumes.begin(), volumes.end());
    volumes.erase(std::unique(volumes.begin(), volumes.end()), volumes.end());
    for (size_t i = 0; rc == DB_OK && i < volumes.size(); ++i) rc = answerForVolume(call, volumes[i]);
    return rc;
}

const ProcRegistrar registrar("archChunkToMediaRefreshMoveRefreshedChunks",
                              &archChunkToMediaRefreshMoveRefreshedChunksBody,
                              {kCopiedFilesSql, kSourceVolumesSql, kRefreshedDataSql, kDropSourceChunksSql,
                               kMoveChunksSql, kSourceFileCopySql, kDropTransitiveFileCopySql, kVolumeStateSql,
                               kMarkRefreshedSql});

}  // namespace
}  // namespace archmgr::catalog
