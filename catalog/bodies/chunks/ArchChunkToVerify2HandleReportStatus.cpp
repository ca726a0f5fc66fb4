// Body of the procedure archChunkToVerify2HandleReportStatus: one reader of a
// verification job reports its chunks of a copy as a document of chunkMsg
// elements (ChunkMsgRows.h). Each chunk's rows that the reader holds record
// its outcome (ChunkToVerifyReportRows.h). Each chunk reported with an error
// code gives one row, in document order: the code, the reader's error text,
// where the chunk lies, its backup jobs and its id. Verified and skipped
// chunks give none.
//
// Inputs: job, copy, stream (not read), reader, three zeros, the document.
#include <string>

#include "catalog/bodies/chunks/ChunkMsgRows.h"
#include "catalog/bodies/chunks/ChunkSourceNames.h"
#include "catalog/bodies/chunks/ChunkToVerifyReportRows.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kJobId, kCopyId, kStreamNum, kReaderId, kDocument = 7 };

int reportChunk(ProcCall& call, const ChunkMsgRow& reported) {
    const chunktoverify::ReportedChunk chunk{
        call.input(kJobId),    call.input(kCopyId),    DBValue(reported.chunkId), DBValue(reported.chunkQuadrelId),
        call.input(kReaderId), reported.skippedReason, reported.errorCode};
    int rc = chunktoverify::recordReaderOutcome(call, chunk);
    if ((rc != DB_OK && rc != DB_NO_DATA) || reported.errorCode == 0) return rc == DB_NO_DATA ? DB_OK : rc;
    DBRowValues row{static_cast<long long>(static_cast<int>(reported.errorCode)), reported.errorString};
    std::string jobIds;
    DBRowValues names;
    rc = chunktoverify::chunkNames(call, chunk, names, jobIds);
    if (rc != DB_OK) return rc;
    row.insert(row.end(), names.begin(), names.end());
    row.push_back(jobIds);
    row.push_back(reported.chunkId);
    call.yield(std::move(row));
    return DB_OK;
}

int handleReportStatusBody(ProcCall& call) {
    const auto chunks = readChunkMsgRows(call.textInput(kDocument));
    if (!chunks) {
        call.setError("the chunk report is not a list of chunkMsg elements");
        return -1;
    }
    for (const ChunkMsgRow& reported : *chunks)
        if (const int rc = reportChunk(call, reported)) return rc;
    return DB_OK;
}

const ProcRegistrar registrar("archChunkToVerify2HandleReportStatus", &handleReportStatusBody,
                              {chunktoverify::kReaderOutcomeSql, kChunkSourceNamesSql,
                               chunktoverify::kChunkBackupJobsSql});

}  // namespace
}  // namespace archmgr::catalog
