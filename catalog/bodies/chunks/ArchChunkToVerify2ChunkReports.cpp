// Bodies of the procedures archChunkToVerify2HandleSuccessReportStatus and
// archChunkToVerify2HandleFailedReportStatus: one chunk of a verification
// job's copy, as a reader's chunk report gives it.
//
// A verified chunk: its rows of the job and copy that are not verified or
// skipped yet become verified, and the reply gives their logical (application)
// and physical (backup) sizes, so that a chunk reported twice counts once.
// A failed chunk: the rows the reader holds record the reader's values
// (ChunkToVerifyReportRows.h), and the reply names where the chunk lies and
// its backup jobs. Both report types of a failure are recorded alike.
#include <string>

#include "catalog/bodies/chunks/ChunkSourceNames.h"
#include "catalog/bodies/chunks/ChunkToVerifyReportRows.h"
#include "catalog/bodies/chunks/ChunkToVerifyStates.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace state = chunktoverify;

// Inputs: job, copy, chunk, chunk deployment, and the three states of rows still to verify.
constexpr const char* kUnverifiedSizesSql =
    "SELECT COALESCE(SUM(LogicalSize), 0), COALESCE(SUM(PhysicalSize), 0) FROM archChunkToVerify2"
    " WHERE AdminJobId = ? AND CopyId = ? AND ArchChunkId = ? AND ChunkQuadrelId = ? AND Status IN (?, ?, ?)";

// Inputs: verified, time, job, copy, chunk, chunk deployment, and the three states of rows still to verify.
constexpr const char* kVerifiedSql =
    "UPDATE archChunkToVerify2 SET Status = ?, VerifiedTime = ?, SkippedReason = 0, ErrorCode = 0,"
    " streamReaderID = 0"
    " WHERE AdminJobId = ? AND CopyId = ? AND ArchChunkId = ? AND ChunkQuadrelId = ? AND Status IN (?, ?, ?)";

DBValue number(long long value) { return DBValue(value); }

DBRowValues unverifiedRowsOf(ProcCall& call) {
    enum Input { kJobId, kChunkId, kChunkQuadrelId, kCopyId };
    return {call.input(kJobId),      call.input(kCopyId),      call.input(kChunkId),  call.input(kChunkQuadrelId),
            number(state::kWaiting), number(state::kAssigned), number(state::kFailed)};
}

int handleSuccessReportStatusBody(ProcCall& call) {
    const DBRowValues chunkRows = unverifiedRowsOf(call);
    DBRowValues sizes;
    int rc = call.queryOne(kUnverifiedSizesSql, chunkRows, sizes);
    if (rc != DB_OK) return rc;
    DBRowValues update{number(state::kVerified), number(zk::seams::nowSeconds())};
    update.insert(update.end(), chunkRows.begin(), chunkRows.end());
    rc = call.exec(kVerifiedSql, update);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    call.yield({0LL, std::string(), sizes[0], sizes[1]});
    return DB_OK;
}

int handleFailedReportStatusBody(ProcCall& call) {
    enum Input { kJobId, kChunkId, kChunkQuadrelId, kCopyId, kStreamNum, kReaderId, kSkippedReason, kErrorCode };
    const chunktoverify::ReportedChunk chunk{
        call.input(kJobId),    call.input(kCopyId),           call.input(kChunkId),      call.input(kChunkQuadrelId),
        call.input(kReaderId), call.intInput(kSkippedReason), call.intInput(kErrorCode), true};
    DBRowValues names;
    std::string jobIds;
    int rc = chunktoverify::recordReaderOutcome(call, chunk);
    if (rc == DB_OK || rc == DB_NO_DATA) rc = chunktoverify::chunkNames(call, chunk, names, jobIds);
    if (rc != DB_OK) return rc;
    DBRowValues reply{0LL, std::string()};
    reply.insert(reply.end(), names.begin(), names.end());
    reply.push_back(jobIds);
    call.yield(std::move(reply));
    return DB_OK;
}

const ProcRegistrar successRegistrar("archChunkToVerify2HandleSuccessReportStatus", &handleSuccessReportStatusBody,
                                     {kUnverifiedSizesSql, kVerifiedSql});
const ProcRegistrar failedRegistrar("archChunkToVerify2HandleFailedReportStatus", &handleFailedReportStatusBody,
                                    {chunktoverify::kReaderOutcomeSql, kChunkSourceNamesSql,
                                     chunktoverify::kChunkBackupJobsSql});

}  // namespace
}  // namespace archmgr::catalog
