#pragma once
// What the report bodies of verification jobs do to the work rows of one
// chunk that a reader held, and the names they give for it.
//
// A chunk reported without error or skipped reason is verified, unless the
// report was a failure; one with an error code (or a failure report without
// either) has failed and waits for a reader again; one with only a skipped
// reason is skipped for that reason. Only the rows that the reporting reader
// holds change, so a late report cannot take a chunk from the reader now
// reading it.
#include <string>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog::chunktoverify {

// Inputs: status, skipped reason, error code, verified time, job, copy, chunk,
// chunk deployment, assigned, reader.
inline constexpr const char* kReaderOutcomeSql =
    "UPDATE archChunkToVerify2 SET Status = ?, SkippedReason = ?, ErrorCode = ?, VerifiedTime = ?,"
    " streamReaderID = 0"
    " WHERE AdminJobId = ? AND CopyId = ? AND ArchChunkId = ? AND ChunkQuadrelId = ? AND Status = ?"
    " AND streamReaderID = ?";

// Inputs: job, copy, chunk, chunk deployment.
inline constexpr const char* kChunkBackupJobsSql =
    "SELECT DISTINCT BackupJobId FROM archChunkToVerify2"
    " WHERE AdminJobId = ? AND CopyId = ? AND ArchChunkId = ? AND ChunkQuadrelId = ? ORDER BY BackupJobId";

// One chunk of a report, as the bodies read it from their inputs.
struct ReportedChunk {
    zk::db::DBValue jobId, copyId, chunkId, chunkQuadrelId, readerId;
    long long skippedReason = 0;
    long long errorCode = 0;
    bool failureReport = false;
};

// Records the chunk's outcome on the rows the reader holds: 0 or the error.
int recordReaderOutcome(zk::db::ProcCall& call, const ReportedChunk& chunk);

// The names of the chunk on the reader's copy (barcode, library, media type,
// mount path, policy, copy, media agent) and its backup jobs as "1,2,3": 0 or
// the error.
int chunkNames(zk::db::ProcCall& call, const ReportedChunk& chunk, zk::db::DBRowValues& names, std::string& jobIds);

}  // namespace archmgr::catalog::chunktoverify
