/*
 * Turns the failed-chunk rows of a report procedure into operator events, reply texts and a job's
 * pending reason. Rows reach raiseChunkErrorEvent one at a time while they are read; afterwards
 * answerWithLastRow uses the last one for the reply and, if it is an error, for the job. The event
 * and the pending reason share their message id and arguments, so both describe a failure alike.
 */
#include "chunkhandlers/base/ChunkReportAnswers.h"

#include <array>

#include "catalog/access/CatalogReads.h"
#include "catalog/access/ColumnText.h"
#include "frame/records/EventIds.h"
#include "platform/base/ZkException.h"
#include "platform/jobs/ZKJobClient.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"
#include "platform/log/EvEvent.h"
#include "platform/settings/ZKPlatformInfo.h"

namespace {

constexpr int kMediaErrorEvent = 0x0D0000B6;
constexpr int kChunkErrorEvent = 0x0D00008A;
constexpr std::array<int, 5> kMediaErrors{30017, 30032, 30074, 1208, 65103};
constexpr int kCentralServerPlatform = 1;

// The order of these eight values is part of the message: both sinks get them by position, so a
// change here alters the event and the pending reason together.
template <class Sink>
void appendArguments(Sink& sink, const ChunkErrorRow& row) {
    sink << row.chunkId << row.barcode.c_str() << row.libraryName.c_str() << row.mountPathName.c_str()
         << row.policyName.c_str() << row.copyName.c_str() << row.mediaAgentName.c_str() << row.errorString.c_str();
}

}  // namespace

// Only these header words are copied; the texts of the target report stay as they were.
void copyReportHeader(const CopyReport& from, CopyReport& to) {
    to.copyId = from.copyId;
    to.streamNum = from.streamNum;
    to.thirdNumber = from.thirdNumber;
    to.status = from.status;
    to.fifthNumber = from.fifthNumber;
    to.failureValue1 = from.failureValue1;
    to.failureValue2 = from.failureValue2;
}

int chunkErrorMessageId(int error) {
    for (int mediaError : kMediaErrors)
        if (error == mediaError) return kMediaErrorEvent;
    return kChunkErrorEvent;
}

void raiseChunkErrorEvent(EvEvent& event, long long jobId, const ChunkErrorRow& row) {
    // The arguments must be streamed in before CriticalEvent raises the event that uses them.
    appendArguments(event, row);
    event.CriticalEvent(chunkErrorMessageId(row.error), jobId, amhx::kCriticalEventFlags);
}

void fillReportTexts(CopyReport& report, const ChunkErrorRow& row) {
    // An empty row text must not wipe the error the report already holds, whereas the names below
    // are copied even when empty.
    if (!row.errorString.empty()) amhx::copyText(report.errorString, row.errorString);
    amhx::copyText(report.barcode, row.barcode);
    amhx::copyText(report.libraryName, row.libraryName);
    report.mediaTypeId = static_cast<uint32_t>(row.mediaTypeId);
    amhx::copyText(report.mountPathName, row.mountPathName);
    amhx::copyText(report.policyName, row.policyName);
    amhx::copyText(report.copyName, row.copyName);
    amhx::copyText(report.mediaAgentName, row.mediaAgentName);
    amhx::copyText(report.jobIdString, row.jobIdString);
}

std::string hubrixHostName(const std::string& tag) {
    char name[1024] = "";
    // A result of 0 means that no name was found; callers get an exception, never an empty host.
    if (ZKPlatformInfo::findHubrixHostName(name, sizeof name) == 0)
        throw ZkException(tag, "Failed to retrieve Hubrix hostname from registry.", __FILE__, __LINE__);
    return name;
}

void setChunkErrorPendingCause(EvDebug& log, const std::string& tag, long long jobId, const ChunkErrorRow& row,
                               const CopyReport& report) {
    // The host name look-up sits inside the try, so its exception ends in the log and the reply
    // still goes out. Only ZkException is caught; other exceptions pass to the caller.
    try {
        ZKJobClient job;
        job.init(hubrixHostName(tag), kCentralServerPlatform, jobId);
        appendArguments(job, row);
        job.setPendingCause(chunkErrorMessageId(row.error), nullptr, false, amhx::kPendingCauseMessageType,
                            report.thirdNumber, amhx::column32(report.copyId).value_or(0), 0, true, 0, 0, 0, 0);
    } catch (const ZkException& e) {
        log.DebugJob(tag.c_str(), jobId, "Error in setting job pending cause: %s", e.getMessage().c_str());
    }
}

void answerWithLastRow(EvDebug& log, const std::string& tag, long long jobId, const ChunkErrorRow& last,
                       CopyReport& report) {
    // Runs even when no row came: last is then as constructed, so the names are emptied, the error
    // text is kept and, with error 0, no pending reason is set.
    fillReportTexts(report, last);
    if (last.error > 0) setChunkErrorPendingCause(log, tag, jobId, last, report);
}

void logReportStart(EvDebug& log, uint64_t jobId, uint64_t opType) {
    log.DebugJobLvl("ARCHMANAGER", kDebugSteps, static_cast<long long>(jobId),
                    "Try to process report status message for JobId [%lu] opType [%lu]",
                    static_cast<unsigned long>(jobId), static_cast<unsigned long>(opType));
}
