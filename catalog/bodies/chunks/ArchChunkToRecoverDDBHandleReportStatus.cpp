// Body of the procedure archChunkToRecoverDDBHandleReportStatus: one reader of
// a dedup-database recovery job reports the volume ranges it read, as VolMsg
// elements around the chunkMsg elements of their chunks (ChunkMsgRows.h).
// Each chunk of a range that the reader holds records its outcome: done, or
// failed with its error code (it then waits for a reader again), or skipped
// for its reason. A range reported is finished with that reader: a chunk of
// it that the reader held and did not name waits for a reader again. Only the
// rows that the reporting reader holds change, so a late report cannot take a
// chunk from the reader now reading it.
//
// Each chunk reported with an error code gives one row, in document order:
// the code, the reader's error text, where the chunk lies on the copy, an
// empty job list (the work rows name no backup jobs) and the chunk's id.
//
// Inputs: job, copy, stream (not read), reader, three zeros, the document.
#include <string>

#include "catalog/bodies/chunks/ChunkMsgRows.h"
#include "catalog/bodies/chunks/ChunkSourceNames.h"
#include "catalog/bodies/chunks/ChunkToRecoverDDBStates.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace state = chunktorecoverddb;

enum Input { kJobId, kCopyId, kStreamNum, kReaderId, kDocument = 7 };

// Inputs: status, skipped reason, error code, job, copy, chunk, chunk deployment, assigned, reader.
constexpr const char* kOutcomeSql =
    "UPDATE archChunkToRecoverDDB SET Status = ?, SkippedReason = ?, ErrorCode = ?, streamReaderID = 0"
    " WHERE AdminJobId = ? AND CopyId = ? AND ArchChunkId = ? AND ChunkQuadrelId = ? AND Status = ?"
    " AND streamReaderID = ?";
// Inputs: waiting, job, reader, assigned, volume, lowest chunk, highest chunk.
constexpr const char* kReleaseRangeSql =
    "UPDATE archChunkToRecoverDDB SET Status = ?, streamReaderID = 0 WHERE AdminJobId = ? AND streamReaderID = ?"
    " AND Status = ? AND VolumeId = ? AND ArchChunkId BETWEEN ? AND ?";

DBValue number(long long value) { return DBValue(value); }

int outcomeStatus(const ChunkMsgRow& chunk) {
    if (chunk.errorCode != 0) return state::kFailed;
    return chunk.skippedReason != 0 ? state::kSkipped : state::kDone;
}

// The chunk's outcome, and its row when it failed.
int reportChunk(ProcCall& call, const VolMsgRow& volume, const ChunkMsgRow& chunk) {
    const DBValue chunkId = number(chunk.chunkId), quadrelId = number(volume.chunkQuadrelId);
    int rc = call.exec(kOutcomeSql, {number(outcomeStatus(chunk)), number(chunk.skippedReason),
                                     number(chunk.errorCode), call.input(kJobId), call.input(kCopyId), chunkId,
                                     quadrelId, number(state::kAssigned), call.input(kReaderId)});
    if (rc != DB_OK || chunk.errorCode == 0) return rc;
    DBRowValues names;
    static_assert(state::kNoDestination == 0);
    rc = chunkSourceNames(call, chunkId, quadrelId, call.input(kJobId), call.input(kReaderId), call.input(kCopyId),
                          names);
    if (rc != DB_OK) return rc;
    DBRowValues row{static_cast<long long>(static_cast<int>(chunk.errorCode)), chunk.errorString};
    row.insert(row.end(), names.begin(), names.end());
    row.push_back(std::string());
    row.push_back(chunk.chunkId);
    call.yield(std::move(row));
    return DB_OK;
}

int reportVolume(ProcCall& call, const VolMsgRow& volume) {
    for (const ChunkMsgRow& chunk : volume.chunks)
        if (const int rc = reportChunk(call, volume, chunk)) return rc;
    return call.exec(kReleaseRangeSql, {number(state::kWaiting), call.input(kJobId), call.input(kReaderId),
                                        number(state::kAssigned), number(volume.volumeId),
                                        number(volume.minChunkId), number(volume.maxChunkId)});
}

int handleReportStatusBody(ProcCall& call) {
    const auto volumes = readVolMsgRows(call.textInput(kDocument));
    if (!volumes) {
        call.setError("the volume report is not a list of VolMsg elements of chunkMsg elements");
        return -1;
    }
    for (const VolMsgRow& volume : *volumes)
        if (const int rc = reportVolume(call, volume)) return rc;
    return DB_OK;
}

const ProcRegistrar registrar("archChunkToRecoverDDBHandleReportStatus", &handleReportStatusBody,
                              {kOutcomeSql, kReleaseRangeSql, kChunkSourceNamesSql});

}  // namespace
}  // namespace archmgr::catalog
