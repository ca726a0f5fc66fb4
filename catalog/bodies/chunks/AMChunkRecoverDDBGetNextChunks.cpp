// Body of the procedure AMChunkRecoverDDBGetNextChunks: hands a stream reader
// of a dedup-database recovery job its next volume range. A reader reads the
// copy of its row of ArchJobStreamStatus once it holds a reservation there
// (an RC id above 0). It keeps to its segment while the segment has work
// (chunks waiting or failed); then it takes the first segment with work that
// no other reader of the job is in, and, when every such segment has its
// reader, helps in the first segment with work. Its range is the segment's
// first chunk with work in volume and chunk order, with every other chunk
// with work of the same volume and deployment in that segment (a volume
// report names one deployment for its range): a volume that two segments
// share is read as two ranges. Those rows are assigned to the reader, and the
// reader's segment and volume become the range's. A reader without a
// reservation, or a job without work, gets nothing.
//
// Every look-up walks the work table's index of (job, copy, status, segment,
// volume, chunk) from its start for one status at a time, or that of (job,
// reader, status), so a call costs the same however many rows the job has.
//
// Inputs: job, reader. Output: one row per chunk of the range, in chunk
// order, with the range's lowest and highest chunk ids (the current one is
// the lowest), the volume's mount paths and block size.
#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

#include "catalog/bodies/chunks/ChunkToRecoverDDBStates.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace state = chunktorecoverddb;

enum Input { kJobId, kStreamReaderId };

// Inputs: job, reader, no destination.
constexpr const char* kReservationSql =
    "SELECT SrcCopyId, SegmentId FROM ArchJobStreamStatus WHERE JobId = ? AND StreamReaderId = ? AND DestCopyId = ?"
    " AND SrcRCId > 0";
// The first chunk of a status in (segment, volume, chunk) order: ?1 job, ?2 copy, ?3 status and
// - in the reader's segment ?4:
constexpr const char* kFirstInSegmentSql =
    "SELECT segmentId, VolumeId, ArchChunkId, ChunkQuadrelId FROM archChunkToRecoverDDB"
    " WHERE AdminJobId = ?1 AND CopyId = ?2 AND Status = ?3 AND segmentId = ?4 ORDER BY VolumeId, ArchChunkId LIMIT 1";
// - in a segment that no reader but ?4 is in (?5 no destination):
constexpr const char* kFirstInFreeSegmentSql =
    "SELECT segmentId, VolumeId, ArchChunkId, ChunkQuadrelId FROM archChunkToRecoverDDB"
    " WHERE AdminJobId = ?1 AND CopyId = ?2 AND Status = ?3 AND segmentId NOT IN (SELECT COALESCE(SegmentId, 0)"
    " FROM ArchJobStreamStatus WHERE JobId = ?1 AND StreamReaderId <> ?4 AND DestCopyId = ?5)"
    " ORDER BY segmentId, VolumeId, ArchChunkId LIMIT 1";
// - anywhere:
constexpr const char* kFirstAnywhereSql =
    "SELECT segmentId, VolumeId, ArchChunkId, ChunkQuadrelId FROM archChunkToRecoverDDB"
    " WHERE AdminJobId = ?1 AND CopyId = ?2 AND Status = ?3 ORDER BY segmentId, VolumeId, ArchChunkId LIMIT 1";
// Inputs: assigned, reader, job, copy, waiting, failed, segment, volume, chunk deployment.
constexpr const char* kAssignSql =
    "UPDATE archChunkToRecoverDDB SET Status = ?, streamReaderID = ? WHERE AdminJobId = ? AND CopyId = ?"
    " AND Status IN (?, ?) AND segmentId = ? AND VolumeId = ? AND ChunkQuadrelId = ?";
// Inputs: segment, volume, job, reader.
constexpr const char* kReaderRangeSql =
    "UPDATE ArchJobStreamStatus SET SegmentId = ?, FirstVolumeId = ? WHERE JobId = ? AND StreamReaderId = ?";
// Inputs: job, reader, assigned, segment, volume, chunk deployment.
constexpr const char* kRangeSql =
    "SELECT MIN(ArchChunkId), MAX(ArchChunkId) FROM archChunkToRecoverDDB WHERE AdminJobId = ? AND streamReaderID = ?"
    " AND Status = ? AND segmentId = ? AND VolumeId = ? AND ChunkQuadrelId = ?";
// Inputs: lowest chunk, highest chunk, lowest chunk, job, reader, assigned, segment, volume, chunk deployment.
constexpr const char* kRangeRowsSql =
    "SELECT VolumeId, ?, ?, ?, MountPathId, CacheMountPathId, ArchChunkId, ChunkQuadrelId, PhysicalSize,"
    " LogicalSize, ApplicationSize, VolBlockSize FROM archChunkToRecoverDDB WHERE AdminJobId = ?"
    " AND streamReaderID = ? AND Status = ? AND segmentId = ? AND VolumeId = ? AND ChunkQuadrelId = ?"
    " ORDER BY ArchChunkId";

using FirstChunk = std::tuple<long long, long long, long long, long long>;  // segment, volume, chunk, deployment

DBValue number(long long value) { return DBValue(value); }

// The first chunk with work that the statement finds (its inputs: job, copy,
// status, then extra), waiting or failed, whichever comes first.
int firstChunk(ProcCall& call, const char* sql, const DBValue& copyId, const DBRowValues& extra,
               std::optional<FirstChunk>& first) {
    for (long long status : {state::kWaiting, state::kFailed}) {
        DBRowValues inputs{call.input(kJobId), copyId, number(status)}, row;
        inputs.insert(inputs.end(), extra.begin(), extra.end());
        const int rc = call.queryOne(sql, inputs, row);
        if (rc == DB_NO_DATA) continue;
        if (rc != DB_OK) return rc;
        const FirstChunk found{asInt64(row[0]), asInt64(row[1]), asInt64(row[2]), asInt64(row[3])};
        first = first ? std::min(*first, found) : found;
    }
    return DB_OK;
}

// The reader's next range: in its segment, in a segment of its own, or anywhere.
int nextRange(ProcCall& call, const DBValue& copyId, const DBValue& segment, std::optional<FirstChunk>& first) {
    int rc = asInt64(segment) > 0 ? firstChunk(call, kFirstInSegmentSql, copyId, {segment}, first) : DB_OK;
    if (rc == DB_OK && !first)
        rc = firstChunk(call, kFirstInFreeSegmentSql, copyId,
                        {call.input(kStreamReaderId), number(state::kNoDestination)}, first);
    if (rc == DB_OK && !first) rc = firstChunk(call, kFirstAnywhereSql, copyId, {}, first);
    return rc;
}

int getNextChunksBody(ProcCall& call) {
    const DBValue job = call.input(kJobId), reader = call.input(kStreamReaderId);
    DBRowValues reservation;
    int rc = call.queryOne(kReservationSql, {job, reader, number(state::kNoDestination)}, reservation);
    if (rc != DB_OK) return rc == DB_NO_DATA ? DB_OK : rc;
    const DBValue copyId = reservation[0];
    std::optional<FirstChunk> first;
    rc = nextRange(call, copyId, reservation[1], first);
    if (rc != DB_OK || !first) return rc;
    const DBValue segment = number(std::get<0>(*first)), volume = number(std::get<1>(*first));
    const DBValue quadrelId = number(std::get<3>(*first)), assigned = number(state::kAssigned);
    rc = call.exec(kAssignSql, {assigned, reader, job, copyId, number(state::kWaiting), number(state::kFailed),
                                segment, volume, quadrelId});
    if (rc == DB_OK) rc = call.exec(kReaderRangeSql, {segment, volume, job, reader});
    DBRowValues range;
    if (rc == DB_OK) rc = call.queryOne(kRangeSql, {job, reader, assigned, segment, volume, quadrelId}, range);
    if (rc != DB_OK) return rc;
    return call.yieldQuery(kRangeRowsSql,
                           {range[0], range[1], range[0], job, reader, assigned, segment, volume, quadrelId});
}

const ProcRegistrar registrar("AMChunkRecoverDDBGetNextChunks", &getNextChunksBody,
                              {kReservationSql, kFirstInSegmentSql, kFirstInFreeSegmentSql, kFirstAnywhereSql,
                               kAssignSql, kReaderRangeSql, kRangeSql, kRangeRowsSql});

}  // namespace
}  // namespace archmgr::catalog
