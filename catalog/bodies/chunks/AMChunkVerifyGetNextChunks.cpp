// Body of the procedure AMChunkVerifyGetNextChunks: hands a stream reader of a
// data-verification job its next chunks. A reader reads the copy of its row
// of ArchJobStreamStatus once it holds a reservation there (an RC id above 0);
// it gets the work rows of that copy waiting or failed, in segment, volume and
// chunk order, at most kChunksPerCall chunks a call, each chunk with all its
// rows. Those rows are assigned to the reader, and the reader's segment
// becomes that of its first chunk. A reader without a reservation gets
// nothing.
//
// The copy's next rows are found through the work table's index of (job,
// copy, status, segment, volume, chunk), so a call costs the same however many
// rows the job has.
//
// Inputs: job, 0, 0, reader, 0. Output: one row per assigned work row: the
// archive file with its backup job, its piece on the copy and the chunk; the
// destination columns are 0.
#include <tuple>
#include <vector>

#include "catalog/bodies/chunks/ChunkToVerifyStates.h"
#include "catalog/bodies/chunks/NextChunksInOrder.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace state = chunktoverify;

enum Input { kJobId, kStreamReaderId = 3 };
constexpr long long kChunksPerCall = 100;

// Inputs: job, reader, no destination.
constexpr const char* kReservationSql =
    "SELECT SrcCopyId FROM ArchJobStreamStatus WHERE JobId = ? AND StreamReaderId = ? AND DestCopyId = ?"
    " AND SrcRCId > 0";
// Inputs: job, copy, status, most rows.
constexpr const char* kNextRowsSql =
    "SELECT segmentId, VolumeId, ArchChunkId, ChunkQuadrelId FROM archChunkToVerify2"
    " WHERE AdminJobId = ? AND CopyId = ? AND Status = ? ORDER BY segmentId, VolumeId, ArchChunkId LIMIT ?";
// Inputs: assigned, reader, job, copy, chunk, chunk deployment, waiting, failed.
constexpr const char* kAssignSql =
    "UPDATE archChunkToVerify2 SET Status = ?, streamReaderID = ? WHERE AdminJobId = ? AND CopyId = ?"
    " AND ArchChunkId = ? AND ChunkQuadrelId = ? AND Status IN (?, ?)";
// Inputs: segment, job, reader.
constexpr const char* kReaderSegmentSql =
    "UPDATE ArchJobStreamStatus SET SegmentId = ? WHERE JobId = ? AND StreamReaderId = ?";
// Inputs: job, copy, chunk, chunk deployment, assigned, reader.
constexpr const char* kAssignedRowsSql =
    "SELECT W.appId, COALESCE(A.appTypeId, 0), COALESCE(A.clientId, 0), COALESCE(J.fullCycleNum, 0),"
    " W.BackupJobId, COALESCE(J.servStartDate, 0), COALESCE(J.servEndDate, 0), W.ArchChunkId, W.ArchFileId,"
    " W.QuadrelId, W.CopyId, W.StreamNum, W.fileType, W.archFileCopyFlags, W.encKeyType,"
    " W.lastChunkNumber, W.ChunkNumber, W.PhysicalOffset, W.LogicalOffset, W.PhysicalSize, W.LogicalSize,"
    " W.VolumeId, W.MediaId, W.MediaGroupId, W.fileMarkerNo, W.chunkCreateTime, W.chunkVersion,"
    " W.chunkPhysicalSize, W.chunkLogicalSize, W.chunkHwEncKey, W.extraFlags, 0, 0, 0, 0, 0, 0, W.unCompBytesSize"
    " FROM archChunkToVerify2 W"
    " LEFT JOIN APP_Application A ON A.id = W.appId"
    " LEFT JOIN JMBkpStats J ON J.jobId = W.BackupJobId AND J.quadrelId = W.QuadrelId"
    " WHERE W.AdminJobId = ? AND W.CopyId = ? AND W.ArchChunkId = ? AND W.ChunkQuadrelId = ? AND W.Status = ?"
    " AND W.streamReaderID = ? ORDER BY W.ArchFileId";

DBValue number(long long value) { return DBValue(value); }

// Assigns the chunk's rows to the reader and yields them.
int handOut(ProcCall& call, const NextChunk& chunk, const DBValue& copyId) {
    const DBValue job = call.input(kJobId), reader = call.input(kStreamReaderId);
    const DBValue chunkId = number(std::get<2>(chunk)), chunkQuadrel = number(std::get<3>(chunk));
    int rc = call.exec(kAssignSql, {number(state::kAssigned), reader, job, copyId, chunkId, chunkQuadrel,
                                    number(state::kWaiting), number(state::kFailed)});
    if (rc != DB_OK || call.changes() == 0) return rc;
    return call.yieldQuery(kAssignedRowsSql, {job, copyId, chunkId, chunkQuadrel, number(state::kAssigned), reader});
}

int getNextChunksBody(ProcCall& call) {
    DBRowValues reservation;
    int rc = call.queryOne(kReservationSql, {call.input(kJobId), call.input(kStreamReaderId),
                                             number(state::kNoDestination)},
                           reservation);
    if (rc != DB_OK) return rc == DB_NO_DATA ? DB_OK : rc;
    std::vector<NextChunk> chunks;
    rc = nextChunksInOrder(call, kNextRowsSql, call.input(kJobId), {reservation[0]}, state::kWaiting,
                           state::kFailed, kChunksPerCall, chunks);
    if (rc != DB_OK || chunks.empty()) return rc;
    for (const NextChunk& chunk : chunks)
        if ((rc = handOut(call, chunk, reservation[0])) != DB_OK) return rc;
    return call.exec(kReaderSegmentSql,
                     {number(std::get<0>(chunks.front())), call.input(kJobId), call.input(kStreamReaderId)});
}

const ProcRegistrar registrar("AMChunkVerifyGetNextChunks", &getNextChunksBody,
                              {kReservationSql, kNextRowsSql, kAssignSql, kReaderSegmentSql, kAssignedRowsSql});

}  // namespace
}  // namespace archmgr::catalog
