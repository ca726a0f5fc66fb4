// A stream reader's chunk report, as the handlers that copy chunks to
// destination copies (replication, synthetic full) answer it: they act on
// failed chunks only, recording each failure once for every destination
// concerned, and the answer of each destination says how that went.
#include "catalog/access/CatalogReads.h"
#include "chunkhandlers/base/AMChunkHandler.h"
#include "chunkhandlers/base/HeldJobLock.h"
#include "platform/log/EvDebug.h"

namespace {

using CopyReport = AM_ChunkHandler_CopyStreamReport110Msg;
using ChunkReport = AM_ChunkHandler_ChunkReportStatus;

constexpr uint64_t kEntryIncomplete = 1;  // error word of a failure entry without source or destination

// Either value alone marks the side as failed; both must be 0 for a success.
bool failed(const CopyReport& report) { return report.failureValue1 != 0 || report.failureValue2 != 0; }

bool isFailure(uint64_t reportType) {
    return reportType == ChunkReport::kFailure || reportType == ChunkReport::kFailureOther;
}

}  // namespace

// Builds the response in step with the request, entry i answering entry i, and leaves the verdict
// on failures to the callback. When the callback refuses an entry, the answers already built stay
// in the response and the later ones get no ids.
bool AMChunkHandler::answerChunkReport(AM_ChunkHandler_ReportStatus110Req* request,
                                       AM_ChunkHandler_ReportStatus110Resp* response, int reportLevel,
                                       const FailedEntryHandler& handleFailure) {
    const std::string tag = logTag("reportStatus");
    // A job too wide for its column is refused, never taken under the lock of
    // the job of its low half.
    const auto job = amhx::column32(request->jobId);
    // Job id 4294967301 has the low half 5; it is refused here and logged under job 0, so job 5 is
    // not touched.
    if (!job) return jobLockRefused(tag, 0);
    const int jobId = *job;
    // Declared at function level so that it spans the whole loop, the calls of handleFailure
    // included.
    HeldJobLock lock(*this, tag, jobId);
    if (!lock) return jobLockRefused(tag, jobId);
    getDebugHandler()->DebugJobLvl(
        "ARCHMANAGER", reportLevel, jobId, "Try to process report status message for JobId [%lu] opType [%lu]",
        static_cast<unsigned long>(request->jobId), static_cast<unsigned long>(request->opType));
    response->jobId = request->jobId;
    response->streamReaderId = request->streamReaderId;
    response->entryCount = request->entryCount;
    // The arrays made here and for the copy reports are handed over with the response; this method
    // does not delete them.
    response->entries = request->entryCount > 0 ? new ChunkReport[request->entryCount] : nullptr;
    for (uint32_t i = 0; i < request->entryCount; ++i) {
        ChunkReport& entry = request->entries[i];
        ChunkReport& answer = response->entries[i];
        answer.chunkId = entry.chunkId;
        answer.chunkQuadrelId = entry.chunkQuadrelId;
        answer.reportType = entry.reportType;
        // The first copy report is the source and gets no answer of its own: 3 reports give 2
        // answers. The test keeps an entry without reports at 0 instead of going below it.
        answer.copyReportCount = entry.copyReportCount > 0 ? entry.copyReportCount - 1 : 0;
        answer.copyReports = answer.copyReportCount > 0 ? new CopyReport[answer.copyReportCount] : nullptr;
        // An unexpected type does not end the report: its answer keeps the ids set above and the
        // loop goes on.
        if (!isFailure(entry.reportType))
            getDebugHandler()->DebugJob(
                tag.c_str(), jobId, "Unexpected type [%lu] in REPORT STATUS message for readerId [%lu].",
                static_cast<unsigned long>(entry.reportType), static_cast<unsigned long>(request->streamReaderId));
        else if (!handleFailure(entry, answer))
            return false;
    }
    return true;
}

void AMChunkHandler::answerWithOwnValues(const CopyReport& destination, CopyReport& answer) {
    answer.copyId = destination.copyId;
    answer.streamNum = destination.streamNum;
    answer.fifthNumber = destination.fifthNumber;
    answer.failureValue1 = destination.failureValue1;
    answer.failureValue2 = destination.failureValue2;
    answer.status = 0;
}

// Expects answer.copyReports to have a slot for each destination, as answerChunkReport allocates
// them. The failure of one destination does not stop the others from being handled.
bool AMChunkHandler::recordFailedChunk(const std::string& tag, uint64_t jobId, uint64_t readerId,
                                       const AM_ChunkHandler_ChunkReportStatus& entry,
                                       AM_ChunkHandler_ChunkReportStatus& answer, uint64_t& errorWord,
                                       const FailedCopyRecorder& record) {
    // Checked before any report is read, since the code below takes report 0 as the source and
    // needs at least one destination after it.
    if (entry.copyReportCount < 2) {
        getDebugHandler()->DebugJob(tag.c_str(), static_cast<long long>(jobId),
                                    "Need at least one source and destination copy and stream information to process "
                                    "failure report message. readerId [%lu].",
                                    static_cast<unsigned long>(readerId));
        errorWord = kEntryIncomplete;
        answer.status = kDatabaseErrorCode;
        return false;
    }
    const CopyReport& source = entry.copyReports[0];
    // A failed source counts against each destination, so even one whose own values are both 0 is
    // recorded.
    const bool sourceFailed = failed(source);
    answer.status = 0;
    // With a good source and two destinations of which the second failed, j = 1 fills answer 0
    // with its own values and j = 2 sends the second to record with answer 1.
    for (uint32_t j = 1; j < entry.copyReportCount; ++j) {
        const CopyReport& destination = entry.copyReports[j];
        CopyReport& destinationAnswer = answer.copyReports[j - 1];
        if (!sourceFailed && !failed(destination)) {
            answerWithOwnValues(destination, destinationAnswer);
            continue;
        }
        // Ids too wide for their columns name no chunk to record: nothing is
        // recorded, never on the rows of the ids' low halves.
        if (const auto ids =
                amhx::columns32(jobId, entry.chunkQuadrelId, source.copyId, destination.copyId, readerId)) {
            const auto [job, chunkQuadrelId, sourceCopyId, destinationCopyId, reader] = *ids;
            // On 0 the recorder has filled the destination's answer, so the error marking below
            // must be skipped or it would overwrite that status.
            if (record(source, destination, {job, chunkQuadrelId, sourceCopyId, destinationCopyId, reader},
                       sourceFailed, destinationAnswer) == 0)
                continue;
        } else {
            getDebugHandler()->DebugJob(tag.c_str(), static_cast<long long>(jobId),
                                        "An id of the failure report of chunk [%lld] does not fit its column",
                                        static_cast<long long>(entry.chunkId));
        }
        // Reached both when the recorder failed and when the ids did not fit; the loop then
        // carries on with the next destination.
        m_messageContainer.SetMessageID(kDatabaseErrorMessage, true);
        errorWord = kDatabaseErrorCode;
        // The entry's status is written only while it is still 0, whereas the destination's own
        // status is set each time.
        if (answer.status == 0) answer.status = kDatabaseErrorCode;
        destinationAnswer.status = kDatabaseErrorCode;
    }
    // True says that the entry was complete, not that each destination was recorded; that is told
    // by errorWord and the statuses.
    return true;
}
