/*
 * Turns one reported chunk into a status, writes it to the rows the reader still holds, and
 * gathers the chunk's names and backup jobs.
 */
#include "catalog/bodies/chunks/ChunkToVerifyReportRows.h"

#include <vector>

#include "catalog/bodies/chunks/ChunkSourceNames.h"
#include "catalog/bodies/chunks/ChunkToVerifyStates.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog::chunktoverify {
namespace {

using namespace zk::db;

int outcomeStatus(const ReportedChunk& chunk) {
    // The error code is tested first: error 5 with skipped reason 1 gives failed, while a failure
    // report with reason 1 and error 0 gives skipped.
    if (chunk.errorCode != 0) return kFailed;
    if (chunk.skippedReason != 0) return kSkipped;
    return chunk.failureReport ? kFailed : kVerified;
}

}  // namespace

int recordReaderOutcome(ProcCall& call, const ReportedChunk& chunk) {
    const int status = outcomeStatus(chunk);
    const long long verifiedTime = status == kVerified ? zk::seams::nowSeconds() : 0;
    // The update itself moves the rows out of assigned, so a repeated report of the same chunk
    // matches none.
    return call.exec(kReaderOutcomeSql,
                     {DBValue(static_cast<long long>(status)), DBValue(chunk.skippedReason), DBValue(chunk.errorCode),
                      DBValue(verifiedTime), chunk.jobId, chunk.copyId, chunk.chunkId, chunk.chunkQuadrelId,
                      DBValue(static_cast<long long>(kAssigned)), chunk.readerId});
}

int chunkNames(ProcCall& call, const ReportedChunk& chunk, DBRowValues& names, std::string& jobIds) {
    // chunkSourceNames binds a literal 0 as the destination copy, so the reader's row is found
    // only while this constant is 0.
    static_assert(kNoDestination == 0);
    int rc = chunkSourceNames(call, chunk.chunkId, chunk.chunkQuadrelId, chunk.jobId, chunk.readerId, chunk.copyId,
                              names);
    if (rc != DB_OK) return rc;
    std::vector<DBRowValues> jobs;
    rc = call.query(kChunkBackupJobsSql, {chunk.jobId, chunk.copyId, chunk.chunkId, chunk.chunkQuadrelId}, jobs);
    // Jobs 4 and 9 become "4,9"; the text is appended, so jobIds must come in empty.
    for (const DBRowValues& job : jobs) jobIds += (jobIds.empty() ? "" : ",") + std::to_string(asInt64(job[0]));
    return rc;
}

}  // namespace archmgr::catalog::chunktoverify
