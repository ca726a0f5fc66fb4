// Body of the procedure archChunkToReplicateSegment: groups the work rows of
// an auxiliary-copy job and destination copy that have no segment yet into
// segments of dynamic stream allocation (WorkRowSegments.h).
//
// Inputs: job, destination copy, segment size in GB. Output: one row, o_error
// 0, an empty text, and the job's last segment id of the copy (0 when the job
// has no rows for it).
#include "catalog/bodies/jobs/WorkRowSegments.h"

namespace archmgr::catalog {
namespace {

// Inputs: job, destination copy.
constexpr const char* kLastSegmentSql =
    "SELECT COALESCE(MAX(segmentId), 0) FROM ArchChunkToReplicate WHERE AdminJobId = ? AND DestCopyId = ?";
// Inputs: job, destination copy.
constexpr const char* kUnsegmentedChunksSql =
    "SELECT ArchChunkId, ChunkQuadrelId, SUM(PhysicalSize) FROM ArchChunkToReplicate"
    " WHERE AdminJobId = ? AND DestCopyId = ? AND segmentId = 0"
    " GROUP BY ArchChunkId, ChunkQuadrelId ORDER BY MIN(VolumeId), ArchChunkId, ChunkQuadrelId";
// Inputs: segment, chunk, chunk deployment, job, destination copy.
constexpr const char* kAssignSql =
    "UPDATE ArchChunkToReplicate SET segmentId = ?1 WHERE AdminJobId = ?4 AND ArchChunkId = ?2"
    " AND ChunkQuadrelId = ?3 AND DestCopyId = ?5 AND segmentId = 0";

int archChunkToReplicateSegmentBody(zk::db::ProcCall& call) {
    return segmentWorkRows(call, {kLastSegmentSql, kUnsegmentedChunksSql, kAssignSql});
}

const zk::db::ProcRegistrar registrar("archChunkToReplicateSegment", &archChunkToReplicateSegmentBody,
                                      {kLastSegmentSql, kUnsegmentedChunksSql, kAssignSql});

}  // namespace
}  // namespace archmgr::catalog
