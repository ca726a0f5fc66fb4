// Body of the procedure archChunkToVerify2Insert: turns the chunks of a copy
// that a data-verification job verifies into work rows of archChunkToVerify2,
// one per piece of an archive file in a chunk, waiting for a reader.
//
// The jobs verified are those whose data-statistics row on the copy carries
// an archive-check mark of the selection (1 to be verified, 8 expired, 9
// either; the media list and the time window reach it as to-be-verified
// marks); a selection of 0 takes every job on the copy, as a dedup-database
// run does for the store's copy. Only valid archive-file copies with chunks
// count. A piece already in the work table of the job and copy keeps its row,
// so population can run again. A piece whose uncompressed size is not known
// (-1, as the earlier close versions record it) counts as nothing, as its
// close counted it.
//
// Inputs: job, copy, selection, new attempt (rows assigned to a reader of an
// earlier attempt wait again), skip new backups (jobs not complete on the
// copy, or started after the verification job, are left out), pick new
// backups (only jobs without rows of the job and copy yet). Output: one row,
// retVal 0 and the number of rows inserted.
#include "catalog/bodies/chunks/ChunkToVerifyStates.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace state = chunktoverify;

enum Input { kJobId, kCopyId, kSelection, kNewAttempt, kSkipNewBackups, kPickNewBackups };
constexpr long long kJobComplete = 100;

// Inputs: waiting, job, copy, assigned.
constexpr const char* kResetSql =
    "UPDATE archChunkToVerify2 SET Status = ?, streamReaderID = 0 WHERE AdminJobId = ? AND CopyId = ? AND Status = ?";

// ?1 job, ?2 copy, ?3 selection, ?4 skip new backups, ?5 pick new backups,
// ?6 a complete job's status, ?7 waiting.
constexpr const char* kInsertSql =
    "INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId,"
    " BackupJobId, ArchGroupId, StreamNum, ChunkNumber, lastChunkNumber, PhysicalOffset, LogicalOffset,"
    " PhysicalSize, LogicalSize, unCompBytesSize, VolumeId, MediaId, MediaGroupId, appId, fileType,"
    " archFileCopyFlags, encKeyType, fileMarkerNo, chunkCreateTime, chunkVersion, chunkPhysicalSize,"
    " chunkLogicalSize, chunkHwEncKey, Status)"
    " SELECT ?1, ?2, M.archChunkId, M.chunkQuadrelId, M.archFileId, M.quadrelId, D.jobId, F.archGroupId,"
    " FC.streamNum, M.chunkNumber, FC.lastChunkNumber, M.physicalOffset, M.logicalOffset, M.physicalSize,"
    " M.logicalSize, MAX(M.unCompSize, 0), C.volumeId, COALESCE(V.MediaId, 0), COALESCE(V.MediaGroupId, 0), F.appId,"
    " F.fileType, FC.flags, FC.encKeyType, C.fileMarkerNo, C.createTime, C.version, C.physicalSize, C.logicalSize,"
    " C.hwEncKey, ?7"
    " FROM JMJobDataStats D"
    " JOIN archChunkMapping M ON M.jobId = D.jobId AND M.quadrelId = D.quadrelId AND M.archCopyId = D.archGrpCopyId"
    " JOIN archFileCopy FC ON FC.archFileId = M.archFileId AND FC.quadrelId = M.quadrelId"
    " AND FC.archCopyId = M.archCopyId AND FC.isValid = 1"
    " JOIN archFile F ON F.id = M.archFileId AND F.quadrelId = M.quadrelId"
    " JOIN archChunk C ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId"
    " LEFT JOIN MMVolume V ON V.VolumeId = C.volumeId"
    " WHERE D.archGrpCopyId = ?2 AND (?3 = 0 OR (D.archCheckStatus & ?3) <> 0)"
    " AND (?4 = 0 OR (D.status = ?6 AND NOT EXISTS (SELECT 1 FROM JMBkpStats B JOIN JMAdminJobInfoTable A"
    " ON A.jobId = ?1 WHERE B.jobId = D.jobId AND B.quadrelId = D.quadrelId AND B.servStartDate > A.servStart)))"
    " AND (?5 = 0 OR NOT EXISTS (SELECT 1 FROM archChunkToVerify2 W WHERE W.AdminJobId = ?1 AND W.CopyId = ?2"
    " AND W.BackupJobId = D.jobId))"
    " ON CONFLICT DO NOTHING";

int archChunkToVerify2InsertBody(ProcCall& call) {
    const DBValue job = call.input(kJobId), copy = call.input(kCopyId);
    const DBValue waiting(static_cast<long long>(state::kWaiting));
    int rc = DB_OK;
    if (call.intInput(kNewAttempt) != 0) {
        rc = call.exec(kResetSql, {waiting, job, copy, DBValue(static_cast<long long>(state::kAssigned))});
        if (rc != DB_OK) return rc;
    }
    rc = call.exec(kInsertSql,
                   {job, copy, call.input(kSelection), DBValue(call.intInput(kSkipNewBackups) != 0 ? 1LL : 0LL),
                    DBValue(call.intInput(kPickNewBackups) != 0 ? 1LL : 0LL), DBValue(kJobComplete), waiting});
    if (rc != DB_OK) return rc;
    call.yield({0LL, call.changes()});
    return DB_OK;
}

const ProcRegistrar registrar("archChunkToVerify2Insert", &archChunkToVerify2InsertBody, {kResetSql, kInsertSql});

}  // namespace
}  // namespace archmgr::catalog
