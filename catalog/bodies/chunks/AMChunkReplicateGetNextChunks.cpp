// Body of the procedure AMChunkReplicateGetNextChunks: hands a stream reader
// of an auxiliary-copy job its next chunks. A reader copies to the destination
// copies it holds a reservation on (its rows of ArchJobStreamStatus whose
// source and destination RC ids are both recorded); it gets the work rows
// waiting or failed on those copies, in segment, volume and chunk order, at
// most kChunksPerCall chunks a call. Every such row of a chosen chunk is
// assigned to the reader, so that it reads each chunk once for all its
// copies, and the reader's segment becomes that of its first chunk. A reader
// without reservations gets nothing.
//
// A synthetic-full job's work lives in the same table, its one destination's
// rows coming from several source copies: its reader takes only the rows of
// the source copy it reads (ReplicationReaderBodies.h).
//
// Each destination copy's next rows are found through the work table's index
// of (job, copy, status, segment, volume, chunk), so a call costs the same
// however many rows the job has. No operation window is kept here: no row
// carries a refusal code.
//
// Inputs: job, 0, 0, reader, 0, and two values of the controller (not used).
// Output: one row per assigned work row: the archive file with its backup job,
// the chunk, and the destination copy (the reader's drive pool there, and the
// archive file's copy on it: its sizes so far, flags, key type and whether it
// holds a key), then refusal code 0.
#include <tuple>
#include <vector>

#include "catalog/bodies/chunks/NextChunksInOrder.h"
#include "catalog/bodies/streams/ReplicationReaderBodies.h"
#include "catalog/values/ChunkToReplicateStates.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog::replicationreaders {
namespace {

using namespace zk::db;
namespace state = chunktoreplicate;

enum Input { kJobId, kStreamReaderId = 3 };
constexpr long long kChunksPerCall = 100;

// Inputs: job, reader.
constexpr const char* kReservationsSql =
    "SELECT DestCopyId, DestDrivePoolId, SrcCopyId FROM ArchJobStreamStatus WHERE JobId = ? AND StreamReaderId = ?"
    " AND DestCopyId > 0 AND SrcRCId > 0 AND DestRCId > 0 ORDER BY DestCopyId";
// Inputs: job, destination copy, status, most rows.
constexpr const char* kNextRowsSql =
    "SELECT segmentId, VolumeId, ArchChunkId, ChunkQuadrelId FROM ArchChunkToReplicate"
    " WHERE AdminJobId = ? AND DestCopyId = ? AND Status = ? ORDER BY segmentId, VolumeId, ArchChunkId LIMIT ?";
// Inputs: assigned, reader, job, chunk, chunk deployment, destination copy, waiting, failed.
constexpr const char* kAssignSql =
    "UPDATE ArchChunkToReplicate SET Status = ?, streamReaderID = ? WHERE AdminJobId = ? AND ArchChunkId = ?"
    " AND ChunkQuadrelId = ? AND DestCopyId = ? AND Status IN (?, ?)";
// Inputs: segment, job, reader.
constexpr const char* kReaderSegmentSql =
    "UPDATE ArchJobStreamStatus SET SegmentId = ? WHERE JobId = ? AND StreamReaderId = ?";
DBValue number(long long value) { return DBValue(value); }

// Assigns the chunk's rows on one copy to the reader and yields them.
int handOut(ProcCall& call, const HandOutForm& form, const NextChunk& chunk, const DBRowValues& copy) {
    const DBValue job = call.input(kJobId), reader = call.input(kStreamReaderId);
    const DBValue chunkId = number(std::get<2>(chunk)), chunkQuadrel = number(std::get<3>(chunk));
    int rc = call.exec(kAssignSql, {number(state::kAssigned), reader, job, chunkId, chunkQuadrel, copy[0],
                                    number(state::kWaiting), number(state::kFailed)});
    if (rc != DB_OK || call.changes() == 0) return rc;
    return call.yieldQuery(form.assignedRowsSql,
                           {copy[1], job, chunkId, chunkQuadrel, copy[0], number(state::kAssigned), reader});
}

const HandOutForm& auxiliaryCopyForm() {
    static const HandOutForm form{kNextRowsSql, assignedRowsSql("W.chunkHwEncKey", ", W.destSIDBStoreId, 0"), false};
    return form;
}

int amChunkReplicateGetNextChunksBody(ProcCall& call) { return handOutNextChunks(call, auxiliaryCopyForm()); }

const ProcRegistrar registrar("AMChunkReplicateGetNextChunks", &amChunkReplicateGetNextChunksBody,
                              handOutStatements(auxiliaryCopyForm()));

}  // namespace

int handOutNextChunks(ProcCall& call, const HandOutForm& form) {
    std::vector<DBRowValues> copies;
    int rc = call.query(kReservationsSql, {call.input(kJobId), call.input(kStreamReaderId)}, copies);
    if (rc != DB_OK || copies.empty()) return rc;
    std::vector<DBValue> copyIds;
    for (const DBRowValues& copy : copies) copyIds.push_back(copy[0]);
    const DBRowValues sourceCopy = form.bySourceCopy ? DBRowValues{copies.front()[2]} : DBRowValues{};
    std::vector<NextChunk> chunks;
    rc = nextChunksInOrder(call, form.nextRowsSql, call.input(kJobId), copyIds, state::kWaiting, state::kFailed,
                           kChunksPerCall, chunks, sourceCopy);
    if (rc != DB_OK || chunks.empty()) return rc;
    for (const NextChunk& chunk : chunks)
        for (const DBRowValues& copy : copies)
            if ((rc = handOut(call, form, chunk, copy)) != DB_OK) return rc;
    return call.exec(kReaderSegmentSql,
                     {number(std::get<0>(chunks.front())), call.input(kJobId), call.input(kStreamReaderId)});
}

// Inputs: destination drive pool, job, chunk, chunk deployment, destination copy, assigned, reader.
std::string assignedRowsSql(const char* column30, const char* lastColumns) {
    return std::string(
               "SELECT W.appId, COALESCE(A.appTypeId, 0), COALESCE(A.clientId, 0), COALESCE(J.fullCycleNum, 0),"
               " W.BackupJobId, COALESCE(J.servStartDate, 0), COALESCE(J.servEndDate, 0), W.ArchChunkId, W.ArchFileId,"
               " W.QuadrelId, W.DestCopyId, W.DestStreamNum, W.fileType, W.archFileCopyFlags, W.encKeyType,"
               " W.lastChunkNumber, W.ChunkNumber, W.PhysicalOffset, W.LogicalOffset, W.PhysicalSize, W.LogicalSize,"
               " W.VolumeId, W.MediaId, W.MediaGroupId, W.fileMarkerNo, W.chunkCreateTime, W.chunkVersion,"
               " W.chunkPhysicalSize, W.chunkLogicalSize, ") +
           column30 +
           ", W.extraFlags, COALESCE(D.physicalSize, 0), COALESCE(D.logicalSize, 0), ?, COALESCE(D.flags, 0),"
           " COALESCE(D.encKeyType, 0), CASE WHEN D.encKey <> '' OR D.encKeyId > 0 THEN 1 ELSE 0 END,"
           " W.unCompBytesSize" +
           lastColumns +
           " FROM ArchChunkToReplicate W"
           " LEFT JOIN APP_Application A ON A.id = W.appId"
           " LEFT JOIN JMBkpStats J ON J.jobId = W.BackupJobId AND J.quadrelId = W.QuadrelId"
           " LEFT JOIN archFileCopy D ON D.archFileId = W.ArchFileId AND D.quadrelId = W.QuadrelId"
           " AND D.archCopyId = W.DestCopyId"
           " WHERE W.AdminJobId = ? AND W.ArchChunkId = ? AND W.ChunkQuadrelId = ? AND W.DestCopyId = ?"
           " AND W.Status = ? AND W.streamReaderID = ? ORDER BY W.ArchFileId";
}

std::vector<std::string> handOutStatements(const HandOutForm& form) {
    return {kReservationsSql, form.nextRowsSql, kAssignSql, kReaderSegmentSql, form.assignedRowsSql};
}

}  // namespace archmgr::catalog::replicationreaders
