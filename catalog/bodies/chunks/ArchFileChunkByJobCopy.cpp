// Body of the procedure archFileChunkByJobCopy: the archive files of a job on
// one copy with the chunks they lie in, one row per archive file and chunk,
// in archive file id and then chunk number order.
//
// Inputs: jobId, quadrelId (of the job's archive files), archCopyId. A chunk
// whose volume or medium the media tables do not know still gives its row,
// with 0 and an empty barcode in their place.
#include <vector>

#include "Db/Proc/archFileChunkByJobCopy.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kChunksOfJobSql =
    "SELECT M.archChunkId, AF.id, AF.quadrelId, AF.name, AF.fileType, AFC.streamNum, M.chunkNumber, "
    "M.physicalOffset, M.logicalOffset, M.physicalSize, M.logicalSize, C.fileMarkerNo, C.version, "
    "C.physicalSize, C.logicalSize, C.volumeId, COALESCE(V.MediaId, 0), COALESCE(MM.BarCode, ''), "
    "COALESCE(MM.MediaTypeId, 0), COALESCE(V.MediaGroupId, 0) "
    "FROM archFile AF "
    "JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId AND AFC.archCopyId = ? "
    "JOIN archChunkMapping M ON M.archFileId = AF.id AND M.quadrelId = AF.quadrelId AND M.archCopyId = ? "
    "JOIN archChunk C ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId "
    "LEFT JOIN MMVolume V ON V.VolumeId = C.volumeId "
    "LEFT JOIN MMMedia MM ON MM.MediaId = V.MediaId "
    "WHERE AF.jobId = ? AND AF.quadrelId = ? "
    "ORDER BY AF.id, M.chunkNumber, M.archChunkId";

int archFileChunkByJobCopyBody(zk::db::ProcCall& call) {
    const long long jobId = call.intInput(0);
    const long long quadrelId = call.intInput(1);
    const long long archCopyId = call.intInput(2);
    std::vector<zk::db::DBRowValues> rows;
    int rc = call.query(kChunksOfJobSql, {archCopyId, archCopyId, jobId, quadrelId}, rows);
    if (rc != zk::db::DB_OK) return rc;
    for (auto& row : rows) call.yield(std::move(row));
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("archFileChunkByJobCopy", &archFileChunkByJobCopyBody, {kChunksOfJobSql});

}  // namespace
}  // namespace archmgr::catalog
