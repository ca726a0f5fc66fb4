// Body of the procedure archChunkToVerify2Segment: groups the work rows of a
// data-verification job and copy that have no segment yet into segments of
// dynamic stream allocation (WorkRowSegments.h), as replication does.
//
// Inputs: job, copy, segment size in GB. Output: one row, o_error 0, an empty
// text, and the job's last segment id of the copy (0 when the job has no rows
// for it).
#include "catalog/bodies/jobs/WorkRowSegments.h"

namespace archmgr::catalog {
namespace {

// Inputs: job, copy.
constexpr const char* kLastSegmentSql =
    "SELECT COALESCE(MAX(segmentId), 0) FROM archChunkToVerify2 WHERE AdminJobId = ? AND CopyId = ?";
// Inputs: job, copy.
constexpr const char* kUnsegmentedChunksSql =
    "SELECT ArchChunkId, ChunkQuadrelId, SUM(PhysicalSize) FROM archChunkToVerify2"
    " WHERE AdminJobId = ? AND CopyId = ? AND segmentId = 0"
    " GROUP BY ArchChunkId, ChunkQuadrelId ORDER BY MIN(VolumeId), ArchChunkId, ChunkQuadrelId";
// Inputs: segment, chunk, chunk deployment, job, copy.
constexpr const char* kAssignSql =
    "UPDATE archChunkToVerify2 SET segmentId = ?1 WHERE AdminJobId = ?4 AND CopyId = ?5 AND ArchChunkId = ?2"
    " AND ChunkQuadrelId = ?3 AND segmentId = 0";

int archChunkToVerify2SegmentBody(zk::db::ProcCall& call) {
    return segmentWorkRows(call, {kLastSegmentSql, kUnsegmentedChunksSql, kAssignSql});
}

const zk::db::ProcRegistrar registrar("archChunkToVerify2Segment", &archChunkToVerify2SegmentBody,
                                      {kLastSegmentSql, kUnsegmentedChunksSql, kAssignSql});

}  // namespace
}  // namespace archmgr::catalog
