// Body of the procedure archChunkToSFSegment: groups the work rows of a
// synthetic-full job read from one source copy that have no segment yet into
// segments of dynamic stream allocation (WorkRowSegments.h).
//
// Inputs: job, source copy, segment size in GB. Output: one row, o_error 0,
// an empty text, and the job's last segment id of the source copy (0 when
// the job has no rows from it).
#include "catalog/bodies/jobs/WorkRowSegments.h"

namespace archmgr::catalog {
namespace {

// Inputs: job, source copy.
constexpr const char* kLastSegmentSql =
    "SELECT COALESCE(MAX(segmentId), 0) FROM ArchChunkToReplicate WHERE AdminJobId = ? AND SrcCopyId = ?";
// Inputs: job, source copy.
constexpr const char* kUnsegmentedChunksSql =
    "SELECT ArchChunkId, ChunkQuadrelId, SUM(PhysicalSize) FROM ArchChunkToReplicate"
    " WHERE AdminJobId = ? AND SrcCopyId = ? AND segmentId = 0"
    " GROUP BY ArchChunkId, ChunkQuadrelId ORDER BY MIN(VolumeId), ArchChunkId, ChunkQuadrelId";
// Inputs: segment, chunk, chunk deployment, job, source copy.
constexpr const char* kAssignSql =
    "UPDATE ArchChunkToReplicate SET segmentId = ?1 WHERE AdminJobId = ?4 AND ArchChunkId = ?2"
    " AND ChunkQuadrelId = ?3 AND SrcCopyId = ?5 AND segmentId = 0";

int archChunkToSFSegmentBody(zk::db::ProcCall& call) {
    return segmentWorkRows(call, {kLastSegmentSql, kUnsegmentedChunksSql, kAssignSql});
}

const zk::db::ProcRegistrar registrar("archChunkToSFSegment", &archChunkToSFSegmentBody,
                                      {kLastSegmentSql, kUnsegmentedChunksSql, kAssignSql});

}  // namespace
}  // namespace archmgr::catalog
