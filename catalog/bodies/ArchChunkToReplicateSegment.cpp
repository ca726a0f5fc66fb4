// Body of the procedure archChunkToReplicateSegment: groups the work rows of
// an auxiliary-copy job and destination copy that have no segment yet into
// segments of dynamic stream allocation. A segment is whole chunks (every row
// of a chunk goes to one segment), taken volume by volume so that a reader of
// one segment mounts few media, and a new one starts once the data of the
// current one reaches the segment size; the last may be smaller. Rows added by
// a later population get new segments after the job's existing ones, which
// readers may already be copying. A segment size below 1 puts all new rows in
// one segment.
//
// Inputs: job, destination copy, segment size in GB. Output: one row, o_error
// 0, an empty text, and the job's last segment id of the copy (0 when the job
// has no rows for it).
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kJobId, kDestCopyId, kSegmentGB };
constexpr long long kBytesPerGB = 1024LL * 1024 * 1024;

// Inputs: job, destination copy.
constexpr const char* kLastSegmentSql =
    "SELECT COALESCE(MAX(segmentId), 0) FROM ArchChunkToReplicate WHERE AdminJobId = ? AND DestCopyId = ?";
// Inputs: job, destination copy.
constexpr const char* kUnsegmentedChunksSql =
    "SELECT ArchChunkId, ChunkQuadrelId, SUM(PhysicalSize) FROM ArchChunkToReplicate"
    " WHERE AdminJobId = ? AND DestCopyId = ? AND segmentId = 0"
    " GROUP BY ArchChunkId, ChunkQuadrelId ORDER BY MIN(VolumeId), ArchChunkId, ChunkQuadrelId";
// Inputs: segment, job, chunk, chunk deployment, destination copy.
constexpr const char* kAssignSql =
    "UPDATE ArchChunkToReplicate SET segmentId = ? WHERE AdminJobId = ? AND ArchChunkId = ? AND ChunkQuadrelId = ?"
    " AND DestCopyId = ? AND segmentId = 0";

int archChunkToReplicateSegmentBody(ProcCall& call) {
    const DBValue job = call.input(kJobId), destCopy = call.input(kDestCopyId);
    DBRowValues last;
    int rc = call.queryOne(kLastSegmentSql, {job, destCopy}, last);
    if (rc != DB_OK) return rc;
    std::vector<DBRowValues> chunks;
    if ((rc = call.query(kUnsegmentedChunksSql, {job, destCopy}, chunks)) != DB_OK) return rc;
    const long long segmentBytes = call.intInput(kSegmentGB) > 0 ? call.intInput(kSegmentGB) * kBytesPerGB : 0;
    long long segment = asInt64(last[0]), filled = 0;
    bool opened = false;  // the first new chunk opens a segment after the existing ones
    for (const DBRowValues& chunk : chunks) {
        if (!opened || (segmentBytes > 0 && filled >= segmentBytes)) {
            ++segment;
            filled = 0;
            opened = true;
        }
        filled += asInt64(chunk[2]);
        if ((rc = call.exec(kAssignSql, {DBValue(segment), job, chunk[0], chunk[1], destCopy})) != DB_OK) return rc;
    }
    call.yield({0LL, std::string(), segment});
    return DB_OK;
}

const ProcRegistrar registrar("archChunkToReplicateSegment", &archChunkToReplicateSegmentBody,
                              {kLastSegmentSql, kUnsegmentedChunksSql, kAssignSql});

}  // namespace
}  // namespace archmgr::catalog
