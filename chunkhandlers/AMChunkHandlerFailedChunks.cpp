// A failed chunk of a stream reader's report, as the handlers that copy
// chunks to destination copies (replication, synthetic full) handle it: the
// failure is recorded once for each destination concerned, and the answer
// of each destination says how that went.
#include "chunkhandlers/AMChunkHandler.h"
#include "platform/log/EvDebug.h"

namespace {

using CopyReport = AM_ChunkHandler_CopyStreamReport110Msg;

constexpr uint64_t kEntryIncomplete = 1;  // error word of a failure entry without source or destination

bool failed(const CopyReport& report) { return report.failureValue1 != 0 || report.failureValue2 != 0; }

// A destination that did not fail: its own identifiers and values.
void answerUnharmed(const CopyReport& destination, CopyReport& answer) {
    answer.copyId = destination.copyId;
    answer.streamNum = destination.streamNum;
    answer.fifthNumber = destination.fifthNumber;
    answer.failureValue1 = destination.failureValue1;
    answer.failureValue2 = destination.failureValue2;
    answer.status = 0;
}

}  // namespace

bool AMChunkHandler::recordFailedChunk(const std::string& tag, uint64_t jobId, uint64_t readerId,
                                       const AM_ChunkHandler_ChunkReportStatus& entry,
                                       AM_ChunkHandler_ChunkReportStatus& answer, uint64_t& errorWord,
                                       const FailedCopyRecorder& record) {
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
    const bool sourceFailed = failed(source);
    answer.status = 0;
    for (uint32_t j = 1; j < entry.copyReportCount; ++j) {
        const CopyReport& destination = entry.copyReports[j];
        CopyReport& destinationAnswer = answer.copyReports[j - 1];
        if (!sourceFailed && !failed(destination)) {
            answerUnharmed(destination, destinationAnswer);
            continue;
        }
        if (record(source, destination, sourceFailed, destinationAnswer) == 0) continue;
        m_messageContainer.SetMessageID(kDatabaseErrorMessage, true);
        errorWord = kDatabaseErrorCode;
        if (answer.status == 0) answer.status = kDatabaseErrorCode;
        destinationAnswer.status = kDatabaseErrorCode;
    }
    return true;
}
