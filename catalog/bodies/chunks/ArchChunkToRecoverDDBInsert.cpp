// Body of the procedure archChunkToRecoverDDBInsert: lists the next batch of
// the volumes of the copy that feeds a dedup store as work rows of
// archChunkToRecoverDDB, one per chunk of the copy, waiting for a reader.
//
// A batch is the chunks not yet listed for the job that lie on the first
// kVolumesPerBatch volumes holding such chunks, in volume id order: a batch
// stays one short write, readers start on the first volumes while the
// populator lists the rest, and chunks written later to a volume already
// listed join the next batch. The chunks of the copy are those of the jobs
// with data on it. A row's mount path is that of the volume's medium (0 when
// the media manager places it on none); the catalogue keeps no cache mount
// path or block size of a volume (0), and a chunk's application size is its
// logical size.
//
// Inputs: job, copy, store, new attempt (rows held by readers of an earlier
// attempt wait again), populateOption (not read: every population lists the
// next batch). Output: one row: retVal 0, and hasMoreBatchesToRun 1 when
// chunks of the copy remain unlisted after the batch, else 0.
#include "catalog/bodies/chunks/ChunkToRecoverDDBStates.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace state = chunktorecoverddb;

enum Input { kJobId, kCopyId, kStoreId, kNewAttempt };

// The chunks of the copy that the job has not listed; ?1 job, ?2 copy.
#define UNLISTED_CHUNKS                                                                                            \
    " FROM JMJobDataStats D"                                                                                       \
    " JOIN archChunkMapping M ON M.jobId = D.jobId AND M.quadrelId = D.quadrelId AND M.archCopyId = D.archGrpCopyId" \
    " JOIN archChunk C ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId"                                 \
    " WHERE D.archGrpCopyId = ?2 AND NOT EXISTS (SELECT 1 FROM archChunkToRecoverDDB W WHERE W.AdminJobId = ?1"    \
    " AND W.ArchChunkId = C.id AND W.ChunkQuadrelId = C.quadrelId)"

// Inputs: waiting, job, copy, assigned.
constexpr const char* kResetSql =
    "UPDATE archChunkToRecoverDDB SET Status = ?, streamReaderID = 0 WHERE AdminJobId = ? AND CopyId = ?"
    " AND Status = ?";
// ?1 job, ?2 copy, ?3 volumes per batch: the last volume of the next batch (null when none is left).
constexpr const char* kBatchEndSql =
    "SELECT MAX(B.volumeId) FROM (SELECT DISTINCT C.volumeId" UNLISTED_CHUNKS " ORDER BY C.volumeId LIMIT ?3) B";
// Input: job.
constexpr const char* kNextBatchSql =
    "SELECT COALESCE(MAX(BatchNumber), 0) + 1 FROM archChunkToRecoverDDB WHERE AdminJobId = ?";
// ?1 job, ?2 copy, ?3 store, ?4 batch, ?5 waiting, ?6 last volume of the batch.
constexpr const char* kInsertSql =
    "INSERT INTO archChunkToRecoverDDB (AdminJobId, CopyId, SIDBStoreId, VolumeId, ArchChunkId, ChunkQuadrelId,"
    " MountPathId, CacheMountPathId, VolBlockSize, PhysicalSize, LogicalSize, ApplicationSize, BatchNumber,"
    " segmentId, streamReaderID, Status, SkippedReason, ErrorCode)"
    " SELECT ?1, ?2, ?3, C.volumeId, C.id, C.quadrelId, COALESCE(L.MountPathId, 0), 0, 0, C.physicalSize,"
    " C.logicalSize, C.logicalSize, ?4, 0, 0, ?5, 0, 0"
    " FROM JMJobDataStats D"
    " JOIN archChunkMapping M ON M.jobId = D.jobId AND M.quadrelId = D.quadrelId AND M.archCopyId = D.archGrpCopyId"
    " JOIN archChunk C ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId"
    " LEFT JOIN MMVolume V ON V.VolumeId = C.volumeId"
    " LEFT JOIN MMMediaLocation L ON L.MediaId = V.MediaId"
    " WHERE D.archGrpCopyId = ?2 AND C.volumeId <= ?6"
    " ON CONFLICT DO NOTHING";
// ?1 job, ?2 copy: whether unlisted chunks remain.
constexpr const char* kMoreSql = "SELECT EXISTS (SELECT 1" UNLISTED_CHUNKS ")";

#undef UNLISTED_CHUNKS

DBValue value(long long number) { return DBValue(number); }

int archChunkToRecoverDDBInsertBody(ProcCall& call) {
    const DBValue job = call.input(kJobId), copy = call.input(kCopyId);
    int rc = DB_OK;
    if (call.intInput(kNewAttempt) != 0 &&
        (rc = call.exec(kResetSql, {value(state::kWaiting), job, copy, value(state::kAssigned)})) != DB_OK)
        return rc;
    DBRowValues batchEnd, batch, more;
    if ((rc = call.queryOne(kBatchEndSql, {job, copy, value(state::kVolumesPerBatch)}, batchEnd)) != DB_OK)
        return rc;
    if (!isNull(batchEnd[0])) {
        if ((rc = call.queryOne(kNextBatchSql, {job}, batch)) != DB_OK) return rc;
        rc = call.exec(kInsertSql,
                       {job, copy, call.input(kStoreId), batch[0], value(state::kWaiting), batchEnd[0]});
        if (rc != DB_OK) return rc;
    }
    if ((rc = call.queryOne(kMoreSql, {job, copy}, more)) != DB_OK) return rc;
    call.yield({0LL, asInt64(more[0]) != 0 ? 1LL : 0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archChunkToRecoverDDBInsert", &archChunkToRecoverDDBInsertBody,
                              {kResetSql, kBatchEndSql, kNextBatchSql, kInsertSql, kMoreSql});

}  // namespace
}  // namespace archmgr::catalog
