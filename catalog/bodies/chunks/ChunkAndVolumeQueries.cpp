// Bodies of the chunk and volume queries: the chunk pieces of a job, the
// volumes a job or an auxiliary-copy job wrote, and whether a medium holds
// chunks of a subclient. Read only.
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// Inputs: job, deployment, archive file type (0 every type), copy precedence
// (0 the file's lowest-numbered readable copy), include aged data (0: valid
// copies only), exclude system state, exclude invalid archive files, prefer
// accessible copies. The system-state switch and the accessibility preference
// select nothing in this catalogue: no subclient is marked as system state and
// every copy counts as accessible. The copy is chosen once per archive file,
// then its pieces are read. Rows ascend by (chunk, archive file).
constexpr const char* kChunksOfJobSql =
    "WITH Files AS (SELECT AF.id, AF.quadrelId, AF.archGroupId, AF.appId, AF.fileType,"
    " (SELECT F2.archCopyId FROM archFileCopy F2 JOIN archGroupCopy G2 ON G2.id = F2.archCopyId"
    " WHERE F2.archFileId = AF.id AND F2.quadrelId = AF.quadrelId AND (?5 = 1 OR F2.isValid = 1)"
    " AND (?4 <= 0 OR G2.copy = ?4) ORDER BY G2.copy LIMIT 1) AS archCopyId"
    " FROM archFile AF"
    " WHERE AF.jobId = ?1 AND AF.quadrelId = ?2 AND (?3 = 0 OR AF.fileType = ?3) AND (?6 = 0 OR AF.isValid = 1))"
    " SELECT F.archGroupId, M.archCopyId, AFC.streamNum, COALESCE(V.MediaGroupId, 0), COALESCE(V.MediaId, 0),"
    " C.volumeId, M.archChunkId, C.fileMarkerNo, C.version, C.physicalSize, C.logicalSize, F.appId,"
    " COALESCE(A.appTypeId, 0), F.fileType, F.id, M.chunkNumber, M.physicalOffset, M.logicalOffset,"
    " M.physicalSize, M.logicalSize"
    " FROM Files F"
    " JOIN archFileCopy AFC ON AFC.archFileId = F.id AND AFC.quadrelId = F.quadrelId AND AFC.archCopyId = F.archCopyId"
    " JOIN archChunkMapping M ON M.archFileId = F.id AND M.quadrelId = F.quadrelId AND M.archCopyId = F.archCopyId"
    " JOIN archChunk C ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId"
    " LEFT JOIN MMVolume V ON V.VolumeId = C.volumeId"
    " LEFT JOIN APP_Application A ON A.id = F.appId"
    " ORDER BY M.archChunkId, F.id";

int chunksOfJobBody(ProcCall& call) {
    return yieldQueryRows(call, kChunksOfJobSql,
                          {call.input(0), call.input(1), call.input(2), call.input(3), call.input(4), call.input(6)});
}

// The volume queries: the media tables keep no volume or media flags (0), and
// a volume's name stands for its medium's unique id.
//
// Inputs: ?1 job, ?2 copy (0 every copy), ?3 deployment of the job (0 the
// local one, 2), ?4 1 for volumes of valid archive-file copies only.
constexpr const char* kVolumesOfJobSql =
    "SELECT DISTINCT M.archCopyId, C.volumeId, 0, COALESCE(V.MediaId, 0), COALESCE(V.VolumeName, ''),"
    " COALESCE(MM.BarCode, ''), COALESCE(MM.MediaTypeId, 0), 0"
    " FROM archFile AF"
    " JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId"
    " AND (?2 = 0 OR AFC.archCopyId = ?2) AND (?4 = 0 OR AFC.isValid = 1)"
    " JOIN archChunkMapping M ON M.archFileId = AF.id AND M.quadrelId = AF.quadrelId AND M.archCopyId = AFC.archCopyId"
    " JOIN archChunk C ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId"
    " LEFT JOIN MMVolume V ON V.VolumeId = C.volumeId LEFT JOIN MMMedia MM ON MM.MediaId = V.MediaId"
    " WHERE AF.jobId = ?1 AND AF.quadrelId = CASE WHEN ?3 = 0 THEN 2 ELSE ?3 END"
    " ORDER BY M.archCopyId, C.volumeId";

// Inputs: ?1 the auxiliary-copy job that wrote the pieces, ?2 copy (0 every
// copy), ?3 1 for volumes of valid archive-file copies only.
constexpr const char* kVolumesOfAuxCopyJobSql =
    "SELECT DISTINCT M.archCopyId, C.volumeId, 0, COALESCE(V.MediaId, 0), COALESCE(V.VolumeName, ''),"
    " COALESCE(MM.BarCode, ''), COALESCE(MM.MediaTypeId, 0), 0"
    " FROM archChunkMapping M"
    " JOIN archFileCopy AFC ON AFC.archFileId = M.archFileId AND AFC.quadrelId = M.quadrelId"
    " AND AFC.archCopyId = M.archCopyId AND (?3 = 0 OR AFC.isValid = 1)"
    " JOIN archChunk C ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId"
    " LEFT JOIN MMVolume V ON V.VolumeId = C.volumeId LEFT JOIN MMMedia MM ON MM.MediaId = V.MediaId"
    " WHERE M.jobId = ?1 AND (?2 = 0 OR M.archCopyId = ?2)"
    " ORDER BY M.archCopyId, C.volumeId";

int volumesOfJobBody(ProcCall& call) {
    return yieldQueryRows(call, kVolumesOfJobSql, {call.input(0), call.input(1), call.input(2), call.input(3)});
}

int volumesOfAuxCopyJobBody(ProcCall& call) {
    return yieldQueryRows(call, kVolumesOfAuxCopyJobSql, {call.input(0), call.input(1), call.input(2)});
}

// Inputs: ?1 medium, ?2 subclient, ?3 copy (0 every copy), a fourth unused.
// One row: 1 when a chunk on the medium holds a piece of the subclient, else 0.
constexpr const char* kMediumHasChunkSql =
    "SELECT EXISTS (SELECT 1 FROM MMVolume V"
    " JOIN archChunk C ON C.volumeId = V.VolumeId"
    " JOIN archChunkMapping M ON M.archChunkId = C.id AND M.chunkQuadrelId = C.quadrelId"
    " JOIN archFile AF ON AF.id = M.archFileId AND AF.quadrelId = M.quadrelId"
    " WHERE V.MediaId = ?1 AND AF.appId = ?2 AND (?3 = 0 OR M.archCopyId = ?3))";

int mediumHasChunkBody(ProcCall& call) {
    return yieldQueryRows(call, kMediumHasChunkSql, {call.input(0), call.input(1), call.input(2)});
}

const ProcRegistrar chunksRegistrar("archChunkByJob", &chunksOfJobBody, {kChunksOfJobSql});
const ProcRegistrar volumesRegistrar("archVolumeByJob", &volumesOfJobBody, {kVolumesOfJobSql});
const ProcRegistrar auxVolumesRegistrar("archVolumeByAuxCopyJob", &volumesOfAuxCopyJobBody, {kVolumesOfAuxCopyJobSql});
const ProcRegistrar mediumRegistrar("archMediaHasChunkForApp", &mediumHasChunkBody, {kMediumHasChunkSql});

}  // namespace
}  // namespace archmgr::catalog
