// Body of the procedure archChunkToRecoverDDBSegment: groups the work rows of
// a dedup-database recovery job and copy that have no segment yet into
// segments of dynamic stream allocation (WorkRowSegments.h), taken volume by
// volume in chunk order, so that a reader of a segment reads whole volume
// ranges.
//
// Inputs: job, copy, segment size in GB. Output: one row, o_error 0, an empty
// text, and the job's last segment id of the copy (0 when the job has no rows
// for it).
#include "catalog/bodies/jobs/WorkRowSegments.h"

namespace archmgr::catalog {
namespace {

// Inputs: job, copy.
constexpr const char* kLastSegmentSql =
    "SELECT COALESCE(MAX(segmentId), 0) FROM archChunkToRecoverDDB WHERE AdminJobId = ? AND CopyId = ?";
// Inputs: job, copy.
constexpr const char* kUnsegmentedChunksSql =
    "SELECT ArchChunkId, ChunkQuadrelId, PhysicalSize FROM archChunkToRecoverDDB"
    " WHERE AdminJobId = ? AND CopyId = ? AND segmentId = 0 ORDER BY VolumeId, ArchChunkId, ChunkQuadrelId";
// Inputs: segment, chunk, chunk deployment, job, copy.
constexpr const char* kAssignSql =
    "UPDATE archChunkToRecoverDDB SET segmentId = ?1 WHERE AdminJobId = ?4 AND ArchChunkId = ?2"
    " AND ChunkQuadrelId = ?3 AND CopyId = ?5 AND segmentId = 0";

int archChunkToRecoverDDBSegmentBody(zk::db::ProcCall& call) {
    return segmentWorkRows(call, {kLastSegmentSql, kUnsegmentedChunksSql, kAssignSql});
}

const zk::db::ProcRegistrar registrar("archChunkToRecoverDDBSegment", &archChunkToRecoverDDBSegmentBody,
                                      {kLastSegmentSql, kUnsegmentedChunksSql, kAssignSql});

}  // namespace
}  // namespace archmgr::catalog
