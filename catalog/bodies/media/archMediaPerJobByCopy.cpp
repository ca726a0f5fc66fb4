// Body of the cursor archMediaPerJobByCopy: the media that hold, on a copy, the
// data of the policy's archive files of the copy's jobs (complete or waiting
// there, of the aged selection, inside the window and level selection): one row
// per job, archive-file deployment and medium, with the medium's barcode, or
// for a disk medium the name of its mount path.
//
// Inputs: copy, aged selector, level selector, start-time window (begin, end),
// every client, client-list document. Output: job, deployment, medium, barcode.
#include <string>

#include "catalog/bodies/copies/CopyJobSelection.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
using namespace copyjobs;

const std::string kSql =
    std::string("WITH Jobs AS (SELECT DISTINCT J.jobId, J.quadrelId FROM JMJobDataStats J"
                " WHERE J.archGrpCopyId = ?1 AND J.status IN (100, 102, 103) AND ") +
    kAgedFilter + " AND " + kClientFilter + "), Kept AS (SELECT J.jobId, J.quadrelId FROM Jobs J WHERE " +
    kWindowFilter +
    "), Chunks AS (SELECT DISTINCT K.jobId, AF.quadrelId AS AFquadrelId, M.archChunkId, M.chunkQuadrelId"
    " FROM Kept K"
    " CROSS JOIN archFile AF ON AF.jobId = K.jobId AND AF.quadrelId = K.quadrelId"
    " AND AF.archGroupId = (SELECT archGroupId FROM archGroupCopy WHERE id = ?1)"
    " CROSS JOIN archChunkMapping M ON M.archFileId = AF.id AND M.quadrelId = AF.quadrelId AND M.archCopyId = ?1),"
    " Media AS (SELECT DISTINCT H.jobId, H.AFquadrelId, V.MediaId FROM Chunks H"
    " CROSS JOIN archChunk C ON C.id = H.archChunkId AND C.quadrelId = H.chunkQuadrelId"
    " CROSS JOIN MMVolume V ON V.VolumeId = C.volumeId)"
    " SELECT X.jobId, X.AFquadrelId, X.MediaId,"
    " CASE WHEN MM.MediaTypeId = 10001 THEN (SELECT P.MountPathName FROM MMS2getMountPathNameGUIView P"
    " WHERE P.MediaId = X.MediaId LIMIT 1) ELSE MM.BarCode END"
    " FROM Media X LEFT JOIN MMMedia MM ON MM.MediaId = X.MediaId"
    " ORDER BY X.AFquadrelId, X.jobId, X.MediaId";

int archMediaPerJobByCopyBody(ProcCall& call) {
    return yieldCursorSelection(call, kSql, true);
}

const ProcRegistrar registrar("archMediaPerJobByCopy", &archMediaPerJobByCopyBody, {kSql});

}  // namespace
}  // namespace archmgr::catalog
