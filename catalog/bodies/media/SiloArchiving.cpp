// Bodies of the silo-archiving procedures: the chunks that a silo copy still
// has to archive from its dedup copy, and the mark of a volume it archived.
//
// The copy is a silo copy; the chunks it archives are those on the volumes of
// its source copy's (the dedup copy's) stores that are not archived yet (silo
// state below 2) and lie on a mount path. A media agent named by the caller
// narrows them to the mount paths of the master pools that its data paths of
// either copy reach. Chunk-to-silo flags are not kept by this catalogue: every
// chunk row carries 0.
#include <string>
#include <vector>

#include "Db/Proc/archGetSiloChunksByCopy.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace Col = zkfam::ArchGetSiloChunksByCopy_col;

constexpr long long kSiloMigrated = 2;

const std::string kDeploymentSql = "SELECT number, hxGUID FROM APP_Quadrel WHERE id = ?";

// Output order of the chunk rows: by mount path, then volume, then chunk.
const std::string kChunksSql =
    "WITH Dedup(copyId) AS (SELECT sourceCopyId FROM archGroupCopy WHERE id = ?1)"
    " SELECT V.SIDBStoreId, M.MountPathId, M.MountPathName, M.UserName, M.Password, V.VolumeId, V.VolumeName, C.id"
    " FROM Dedup JOIN archCopySIDBStore S ON S.CopyId = Dedup.copyId"
    " JOIN MMVolume V ON V.SIDBStoreId = S.SIDBStoreId AND V.SiloStatus IN (0, 1)"
    " JOIN MMMediaLocation L ON L.MediaId = V.MediaId"
    " JOIN MMMountPath M ON M.MountPathId = L.MountPathId"
    " JOIN archChunk C ON C.volumeId = V.VolumeId"
    " WHERE ?2 = 0 OR M.MasterPoolId IN (SELECT P.MasterPoolId FROM MMDataPath D"
    "  JOIN MMDrivePool P ON P.DrivePoolId = D.DrivePoolId WHERE D.CopyId IN (?1, Dedup.copyId) AND D.HostClientId = ?2)"
    " ORDER BY M.MountPathId, V.VolumeId, C.id";

enum ChunkQueryColumn { kStore, kMountPath, kMountPathName, kUserName, kPassword, kVolume, kVolumeName, kChunk };

DBRowValues emptyRow() {
    DBRowValues row(zkfam::ArchGetSiloChunksByCopy_columnCount, DBValue(0LL));
    for (size_t text : {Col::o_qdGUID, Col::o_MountPathName, Col::o_UserName, Col::o_UserPassword, Col::o_VolumeName})
        row[text] = DBValue(std::string());
    return row;
}

// Row 1: the number of mount paths (negated), of volumes and of chunks.
DBRowValues countsRow(const std::vector<DBRowValues>& chunks) {
    long long mountPaths = 0, volumes = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const bool newMountPath = i == 0 || asInt64(chunks[i][kMountPath]) != asInt64(chunks[i - 1][kMountPath]);
        mountPaths += newMountPath ? 1 : 0;
        volumes += newMountPath || asInt64(chunks[i][kVolume]) != asInt64(chunks[i - 1][kVolume]) ? 1 : 0;
    }
    DBRowValues row = emptyRow();
    row[Col::o_MountPathId] = DBValue(-mountPaths);
    row[Col::o_VolumeId] = DBValue(volumes);
    row[Col::o_ChunkId] = DBValue(static_cast<long long>(chunks.size()));
    return row;
}

DBRowValues chunkRow(const DBRowValues& chunk, const DBRowValues& deployment) {
    DBRowValues row = emptyRow();
    row[Col::o_QuadrelNumber] = deployment[0];
    row[Col::o_qdGUID] = deployment[1];
    row[Col::o_SIDBStoreId] = chunk[kStore];
    row[Col::o_MountPathId] = chunk[kMountPath];
    row[Col::o_MountPathName] = chunk[kMountPathName];
    row[Col::o_UserName] = chunk[kUserName];
    row[Col::o_UserPassword] = chunk[kPassword];
    row[Col::o_VolumeId] = chunk[kVolume];
    row[Col::o_VolumeName] = chunk[kVolumeName];
    row[Col::o_ChunkId] = chunk[kChunk];
    return row;
}

// Inputs: silo copy id, host client id (0: any), mode (0: the counts row, then
// the chunk rows; any other: the chunk rows alone, so that no row means that
// no chunk waits).
int getSiloChunksByCopyBody(ProcCall& call) {
    std::vector<DBRowValues> chunks;
    if (int rc = call.query(kChunksSql, {call.input(0), call.input(1)}, chunks)) return rc;
    if (call.intInput(2) == 0) call.yield(countsRow(chunks));
    if (chunks.empty()) return DB_OK;
    DBRowValues deployment{DBValue(0LL), DBValue(std::string())};
    const int rc = call.queryOne(kDeploymentSql, {DBValue(kLocalDeployment)}, deployment);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    for (const DBRowValues& chunk : chunks) call.yield(chunkRow(chunk, deployment));
    return DB_OK;
}

const ProcRegistrar chunksRegistrar("archGetSiloChunksByCopy", &getSiloChunksByCopyBody,
                                    {kChunksSql, kDeploymentSql});

const std::string kMarkMigratedSql = "UPDATE MMVolume SET SiloStatus = ? WHERE VolumeId = ?";
const std::string kCountArchFilesSql =
    "SELECT COUNT(*) FROM archFileSiloVolume WHERE siloVolumeId = ?";

// Input: the archived volume. Marks it migrated and answers the number of
// archive files with data on it; no row for a volume the catalogue lacks.
int setSiloVolumeMigratedBody(ProcCall& call) {
    if (int rc = call.exec(kMarkMigratedSql, {DBValue(kSiloMigrated), call.input(0)})) return rc;
    if (call.changes() == 0) return DB_OK;
    DBRowValues count;
    if (int rc = call.queryOne(kCountArchFilesSql, {call.input(0)}, count)) return rc;
    call.yield({count[0]});
    return DB_OK;
}

const ProcRegistrar migratedRegistrar("archSetSiloVolumeMigrated", &setSiloVolumeMigratedBody,
                                      {kMarkMigratedSql, kCountArchFilesSql});

}  // namespace
}  // namespace archmgr::catalog
