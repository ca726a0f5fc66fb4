// Body of the procedure AMChunkRecoverDDBGetNextChunks: hands a stream reader
// of a dedup-database recovery job its next volume range. A reader reads the
// copy of its row of ArchJobStreamStatus once it holds a reservation there
// (an RC id above 0). Its range is the first chunk waiting or failed on that
// copy in segment, volume and chunk order, with every other chunk waiting or
// failed of the same volume in the same segment: a volume that two segments
// share is read as two ranges. Those rows are assigned to the reader, and the
// reader's segment and volume become the range's. A reader without a
// reservation, or a job without work, gets nothing.
//
// The first chunk is found through the work table's index of (job, copy,
// status, segment, volume, chunk) and the range through that of (job,
// reader, status), so a call costs the same however many rows the job has.
//
// Inputs: job, reader. Output: one row per chunk of the range, in chunk
// order, with the range's lowest and highest chunk ids (the current one is
// the lowest), the volume's mount paths and block size.
#include <tuple>
#include <vector>

#include "catalog/bodies/ChunkToRecoverDDBStates.h"
#include "catalog/bodies/NextChunksInOrder.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace state = chunktorecoverddb;

enum Input { kJobId, kStreamReaderId };

// Inputs: job, reader, no destination.
constexpr const char* kReservationSql =
    "SELECT SrcCopyId FROM ArchJobStreamStatus WHERE JobId = ? AND StreamReaderId = ? AND DestCopyId = ?"
    " AND SrcRCId > 0";
// Inputs: job, copy, status, most rows.
constexpr const char* kNextRowsSql =
    "SELECT segmentId, VolumeId, ArchChunkId, ChunkQuadrelId FROM archChunkToRecoverDDB"
    " WHERE AdminJobId = ? AND CopyId = ? AND Status = ? ORDER BY segmentId, VolumeId, ArchChunkId LIMIT ?";
// Inputs: assigned, reader, job, copy, waiting, failed, segment, volume.
constexpr const char* kAssignSql =
    "UPDATE archChunkToRecoverDDB SET Status = ?, streamReaderID = ? WHERE AdminJobId = ? AND CopyId = ?"
    " AND Status IN (?, ?) AND segmentId = ? AND VolumeId = ?";
// Inputs: segment, volume, job, reader.
constexpr const char* kReaderRangeSql =
    "UPDATE ArchJobStreamStatus SET SegmentId = ?, FirstVolumeId = ? WHERE JobId = ? AND StreamReaderId = ?";
// Inputs: job, reader, assigned, segment, volume.
constexpr const char* kRangeSql =
    "SELECT MIN(ArchChunkId), MAX(ArchChunkId) FROM archChunkToRecoverDDB"
    " WHERE AdminJobId = ? AND streamReaderID = ? AND Status = ? AND segmentId = ? AND VolumeId = ?";
// Inputs: lowest chunk, highest chunk, lowest chunk, job, reader, assigned, segment, volume.
constexpr const char* kRangeRowsSql =
    "SELECT VolumeId, ?, ?, ?, MountPathId, CacheMountPathId, ArchChunkId, ChunkQuadrelId, PhysicalSize,"
    " LogicalSize, ApplicationSize, VolBlockSize FROM archChunkToRecoverDDB"
    " WHERE AdminJobId = ? AND streamReaderID = ? AND Status = ? AND segmentId = ? AND VolumeId = ?"
    " ORDER BY ArchChunkId, ChunkQuadrelId";

DBValue number(long long value) { return DBValue(value); }

int getNextChunksBody(ProcCall& call) {
    const DBValue job = call.input(kJobId), reader = call.input(kStreamReaderId);
    DBRowValues reservation;
    int rc = call.queryOne(kReservationSql, {job, reader, number(state::kNoDestination)}, reservation);
    if (rc != DB_OK) return rc == DB_NO_DATA ? DB_OK : rc;
    const DBValue copyId = reservation[0];
    std::vector<NextChunk> first;
    rc = nextChunksInOrder(call, kNextRowsSql, job, {copyId}, state::kWaiting, state::kFailed, 1, first);
    if (rc != DB_OK || first.empty()) return rc;
    const DBValue segment = number(std::get<0>(first.front())), volume = number(std::get<1>(first.front()));
    const DBValue assigned = number(state::kAssigned);
    rc = call.exec(kAssignSql, {assigned, reader, job, copyId, number(state::kWaiting), number(state::kFailed),
                                segment, volume});
    if (rc == DB_OK) rc = call.exec(kReaderRangeSql, {segment, volume, job, reader});
    DBRowValues range;
    if (rc == DB_OK) rc = call.queryOne(kRangeSql, {job, reader, assigned, segment, volume}, range);
    if (rc != DB_OK) return rc;
    return call.yieldQuery(kRangeRowsSql, {range[0], range[1], range[0], job, reader, assigned, segment, volume});
}

const ProcRegistrar registrar("AMChunkRecoverDDBGetNextChunks", &getNextChunksBody,
                              {kReservationSql, kNextRowsSql, kAssignSql, kReaderRangeSql, kRangeSql,
                               kRangeRowsSql});

}  // namespace
}  // namespace archmgr::catalog
