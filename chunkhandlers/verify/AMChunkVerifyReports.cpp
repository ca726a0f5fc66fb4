// Status reports of a verification job's readers. A chunk report records
// each chunk verified or failed through a procedure of its own (dedup-store
// progress entries are AMChunkVerifyStoreUpdate.cpp's) and adds the data
// verified to the job's archive-check accounting. A per-reader report hands
// each reader's chunk list to one procedure as chunkMsg elements; the chunks
// that failed there become operator events and the job's pending reason.
// Volume reports belong to the dedup-database recovery handler.
#include <string>

#include "Db/Proc/archChunkToVerify2HandleFailedReportStatus.h"
#include "Db/Proc/archChunkToVerify2HandleReportStatus.h"
#include "Db/Proc/archChunkToVerify2HandleSuccessReportStatus.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/ColumnText.h"
#include "chunkhandlers/base/ChunkMsgDocument.h"
#include "chunkhandlers/base/ChunkReportAnswers.h"
#include "chunkhandlers/base/ReaderReports.h"
#include "chunkhandlers/verify/AMChunkVerifyHandler.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/ZKArchCheckClient.h"
#include "platform/log/EvDebug.h"

namespace {

using ChunkReport = AM_ChunkHandler_ChunkReportStatus;
using ReaderReport = AM_ChunkHandler_ChunkReportPerReaderStatus;

// Report flag: the data of this report is not counted in the archive-check accounting.
constexpr uint64_t kNoArchiveCheckAccounting = 2;
// The operation type under which the accounting is kept.
constexpr ZKOpType kArchiveCheckOpType = ZKOpType{31};
// The answer to an entry that should describe its copy and carries no copy report.
constexpr uint32_t kEntryWithoutCopyReport = 34;

// Lists the types whose entries must have a copy report before they are dispatched. The success
// and failure handlers read copyReports[0] unchecked, so a new type with such a handler has to be
// added here.
bool needsCopyReport(uint64_t reportType) {
    return reportType == ChunkReport::kSuccess || reportType == ChunkReport::kFailure ||
           reportType == ChunkReport::kFailureOther || reportType == ChunkReport::kUpdate;
}

// Count and pointer are both tested, because a count above 0 with a null array would otherwise be
// dereferenced.
bool hasCopyReport(const ChunkReport& entry) { return entry.copyReportCount > 0 && entry.copyReports != nullptr; }

// The first copy report of the request, which the accounting is kept for; null when no entry has one.
const CopyReport* firstCopyReport(const AM_ChunkHandler_ReportStatus110Req& request) {
    // Entries without a copy report are passed over: if entry 0 has none and entry 1 has two, the
    // result is the first one of entry 1. The pointer leads into the request and is valid only as
    // long as the request is.
    for (uint32_t i = 0; i < request.entryCount; ++i)
        if (hasCopyReport(request.entries[i])) return &request.entries[i].copyReports[0];
    return nullptr;
}

// The response entry of a request entry: its identity, and as many copy reports, zeroed.
void startAnswer(const ChunkReport& entry, ChunkReport& answer) {
    answer.chunkId = entry.chunkId;
    answer.chunkQuadrelId = entry.chunkQuadrelId;
    answer.reportType = entry.reportType;
    answer.copyReportCount = entry.copyReportCount;
    // Sized by the same count as the request, so an index valid there is valid here; the trailing
    // parentheses do the zeroing. A count of 0 gives a null pointer. The array is handed over with
    // the answer and not freed in this function.
    answer.copyReports = entry.copyReportCount > 0 ? new CopyReport[entry.copyReportCount] : nullptr;
}

// Shared by the success and failure handlers. The line names the chunk but not which id was too
// wide; the chunk id itself is not among the ids checked, as it is passed on as a 64-bit number.
void logIdsTooWide(EvDebug& log, const std::string& tag, uint64_t jobId, const ChunkReport& entry) {
    log.DebugJob(tag.c_str(), static_cast<long long>(jobId), "An id of the report of chunk [%lld] does not fit its column",
                 static_cast<long long>(entry.chunkId));
}

}  // namespace

// Everything, the accounting included, runs inside the function given to underReportLock. Entries
// are handled in order, and the data sizes of the verified chunks are summed across them.
bool AMChunkVerifyHandler::reportStatus(AM_ChunkHandler_ReportStatus110Req* request,
                                        AM_ChunkHandler_ReportStatus110Resp* response) {
    return underReportLock(*request, [&] {
        response->jobId = request->jobId;
        response->streamReaderId = request->streamReaderId;
        response->entryCount = request->entryCount;
        // Response entry i answers request entry i, so both arrays need the same length.
        response->entries = new ChunkReport[request->entryCount];
        long long appSize = 0, backupSize = 0;
        // A false from an entry ends the report at once: later entries are not handled and nothing
        // is accounted for. Success and failure entries return true even after a database error,
        // which travels in the entry's status instead.
        for (uint32_t i = 0; i < request->entryCount; ++i)
            if (!handleChunkReportEntry(*request, request->entries[i], response->entries[i], appSize, backupSize))
                return false;
        // Booked once for the whole report: two verified chunks of 300 and 200 bytes give a single
        // booking of 500. A sum above 0 also proves that some entry has a copy report, since only
        // handleSuccessReportStatus adds to it; addArchiveCheckAccounting relies on that.
        if (appSize > 0 && (request->flags & kNoArchiveCheckAccounting) == 0)
            addArchiveCheckAccounting(*request, appSize, backupSize);
        return true;
    });
}

bool AMChunkVerifyHandler::handleChunkReportEntry(const AM_ChunkHandler_ReportStatus110Req& request, ChunkReport& entry,
                                                  ChunkReport& answer, long long& appSize, long long& backupSize) {
    // Done before any check, so that an entry refused below still goes back with its identity.
    startAnswer(entry, answer);
    if (needsCopyReport(entry.reportType) && !hasCopyReport(entry)) {
        getDebugHandler()->DebugJob(logTag("reportStatus").c_str(), static_cast<long long>(request.jobId),
                                    "Report of type [%lu] for chunk [%llu] carries no copy report.",
                                    static_cast<unsigned long>(entry.reportType),
                                    static_cast<unsigned long long>(entry.chunkId));
        answer.status = kEntryWithoutCopyReport;
        // True although the entry is refused, so that the entries after it are still handled.
        return true;
    }
    switch (entry.reportType) {
        case ChunkReport::kSuccess:
            return handleSuccessReportStatus(request.jobId, &entry, &answer, appSize, backupSize);
        case ChunkReport::kFailure:
        case ChunkReport::kFailureOther:
            // Both failure types share this handler; it passes the report type on to the
            // procedure, which can still tell them apart.
            return handleFailReportStatus(request.jobId, request.streamReaderId, &entry, &answer);
        case ChunkReport::kUpdate:
            return handleUpdateReportStatus(request.jobId, &entry, &answer);
        default:
            getDebugHandler()->DebugJob(logTag("reportStatus").c_str(), static_cast<long long>(request.jobId),
                                        "Unexpected type [%lu] in REPORT STATUS message for readerId [%lu].",
                                        static_cast<unsigned long>(entry.reportType),
                                        static_cast<unsigned long>(request.streamReaderId));
            // An unknown type is logged and passed over without ending the report.
            return true;
    }
}

void AMChunkVerifyHandler::addArchiveCheckAccounting(const AM_ChunkHandler_ReportStatus110Req& request,
                                                     long long appSize, long long backupSize) {
    // Not tested for null: the caller comes here only with a sum above 0, which needs a success
    // entry with a copy report. A new caller must keep to that.
    const CopyReport* side = firstCopyReport(request);
    const std::string tag = logTag("reportStatus");
    // A copy too wide for its column is no copy to account for.
    const auto copy = amhx::column32(side->copyId);
    if (!copy) {
        getDebugHandler()->DebugJob(tag.c_str(), static_cast<long long>(request.jobId),
                                    "Copy [%llu] of the report does not fit its column: no data is accounted for",
                                    static_cast<unsigned long long>(side->copyId));
        return;
    }
    const std::string hostName = hubrixHostName(tag);
    const int copyId = *copy, streamNum = static_cast<int>(side->streamNum);
    const long long archCheckArg = request.value;
    ZKArchCheckClient accounting;
    accounting.init(kArchiveCheckOpType, hostName, static_cast<long long>(request.jobId), nullptr);
    // The application size is booked twice, for the stream and for the copy, while the backup size
    // goes to the copy only. The client must be initialised before these calls, and updateInfo
    // follows once both amounts are in.
    accounting.setStreamDataProcessed2(copyId, streamNum, static_cast<int>(side->thirdNumber), appSize, archCheckArg);
    accounting.addDataProcessed2(copyId, appSize, archCheckArg, backupSize);
    accounting.updateInfo(copyId, streamNum, false);
}

// Adds to the caller's running sums rather than setting them. Both entries must have at least one
// copy report: handleChunkReportEntry checks the request's, and startAnswer gives the answer as
// many.
bool AMChunkVerifyHandler::handleSuccessReportStatus(unsigned long jobId, ChunkReport* requestEntry,
                                                     ChunkReport* responseEntry, long long& appSize,
                                                     long long& backupSize) {
    const CopyReport& side = requestEntry->copyReports[0];
    CopyReport& answer = responseEntry->copyReports[0];
    // Filled in before the ids are checked, so every way out returns an answer with its header.
    copyReportHeader(side, answer);
    // Ids too wide for their columns name no chunk to verify: answered as a
    // chunk without rows of the job, with nothing verified or counted.
    const auto ids = amhx::columns32(jobId, requestEntry->chunkQuadrelId, side.copyId);
    // One id that does not fit is enough to refuse the entry. Cut to 32 bits, 4294967301 would
    // become 5 and name a different row.
    if (!ids) {
        logIdsTooWide(*getDebugHandler(), logTag("handleSuccessReportStatus"), jobId, *requestEntry);
        responseEntry->status = 0;
        return true;
    }
    ArchChunkToVerify2HandleSuccessReportStatus procedure(nullptr);
    procedure.setQueryTimeout(getQueryTimeout());
    procedure.setValues((*ids)[0], static_cast<long long>(requestEntry->chunkId), (*ids)[1], (*ids)[2]);
    const int rc = getOneRow(procedure, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        getDebugHandler()->DebugJob(logTag("handleSuccessReportStatus").c_str(), static_cast<long long>(jobId), "%s",
                                    procedure.getErrorStr(rc));
        setDatabaseFailure();
        // The error goes both to the handler and into this entry's status; returning true lets the
        // remaining entries of the report be handled.
        responseEntry->status = kDatabaseErrorCode;
        answer.errorString[0] = '\0';
        return true;
    }
    const ArchChunkToVerify2HandleSuccessReportStatus_t& row = *procedure.getDataPtr();
    responseEntry->status = 0;
    // Reached only after a row was read, so an entry that failed adds nothing to the sums.
    appSize += row.o_AppSize;
    backupSize += row.o_BackupSize;
    amhx::copyText(answer.errorString, row.o_errorString);
    return true;
}

bool AMChunkVerifyHandler::handleFailReportStatus(unsigned long jobId, unsigned long readerId,
                                                  ChunkReport* requestEntry, ChunkReport* responseEntry) {
    const CopyReport& side = requestEntry->copyReports[0];
    CopyReport& answer = responseEntry->copyReports[0];
    copyReportHeader(side, answer);
    // Ids too wide for their columns name no chunk to record: answered as a
    // failure the catalogue could not record, never on the rows of the ids'
    // low halves.
    const auto ids = amhx::columns32(jobId, requestEntry->chunkQuadrelId, side.copyId, readerId);
    ArchChunkToVerify2HandleFailedReportStatus procedure(nullptr);
    procedure.setQueryTimeout(getQueryTimeout());
    // Stays as constructed unless a row is read below; fillReportTexts gets it in either case.
    ChunkErrorRow names;
    // Failure is assumed first and replaced by 0 only once the procedure has answered, so ids that
    // are too wide and a failed call both keep this code.
    responseEntry->status = kDatabaseErrorCode;
    if (!ids) {
        logIdsTooWide(*getDebugHandler(), logTag("handleFailReportStatus"), jobId, *requestEntry);
    } else {
        // The ids were collected as job, quadrel id, copy and reader, but the procedure takes the
        // stream number before the reader, hence index 3 after streamNum.
        procedure.setValues((*ids)[0], static_cast<long long>(requestEntry->chunkId), (*ids)[1], (*ids)[2],
                            static_cast<int>(side.streamNum), (*ids)[3], static_cast<int>(side.failureValue1),
                            static_cast<int>(side.failureValue2), static_cast<int>(requestEntry->reportType));
        if (const int rc = getOneRow(procedure, false, -1, 0); rc == zk::db::DB_OK) {
            names = chunkErrorRowOf(*procedure.getDataPtr());
            responseEntry->status = 0;
        } else {
            getDebugHandler()->DebugJob(logTag("handleFailReportStatus").c_str(), static_cast<long long>(jobId),
                                        "%s", procedure.getErrorStr(rc));
        }
    }
    if (responseEntry->status != 0) m_messageContainer.SetMessageID(kDatabaseErrorMessage, true);
    // The error text the reader sent goes back to it even when the catalogue could not record the
    // failure.
    amhx::copyText(answer.errorString, side.errorString);
    fillReportTexts(answer, names);
    return true;
}

// Accepts the report without reading the request or touching the response.
bool AMChunkVerifyHandler::reportStatus(AM_ChunkHandler_VolReportStatusReq*, AM_ChunkHandler_VolReportStatusResp*) {
    return true;
}

bool AMChunkVerifyHandler::reportStatus(AM_ChunkHandler_ChunkReportPerReaderStatusReq* request,
                                        AM_ChunkHandler_ChunkReportPerReaderStatusResp* response) {
    // Only adapts the call: answerPerReaderReport supplies the entry pairs, and handleReportStatus
    // does the work for one reader.
    return answerPerReaderReport(request, response, [this](uint64_t jobId, ReaderReport* entry, ReaderReport* answer) {
        return handleReportStatus(jobId, entry, answer);
    });
}

bool AMChunkVerifyHandler::handleReportStatus(unsigned long jobId, ReaderReport* requestEntry,
                                              ReaderReport* responseEntry) {
    const std::string tag = logTag("handleReportStatus");
    const CopyReport& side = requestEntry->copyReport;
    CopyReport& answer = responseEntry->copyReport;
    copyReportHeader(side, answer);
    amhx::copyText(answer.errorString, side.errorString);
    // With no chunks there is nothing to send, so the procedure is not called and the entry counts
    // as successful. The status is kept in the request entry here, the same field that is handed
    // to answerReaderReportRows below.
    if (requestEntry->chunkCount == 0) {
        requestEntry->status = 0;
        return true;
    }
    // The reader's whole chunk list becomes one text, so one procedure call covers the list
    // however many chunks it holds.
    const std::string document =
        chunkMsgDocument(requestEntry->chunkEntries, requestEntry->chunkCount, kVerifyChunkMsg);
    ArchChunkToVerify2HandleReportStatus procedure(nullptr);
    procedure.setQueryTimeout(getQueryTimeout());
    answerReaderReportRows(procedure, "ArchChunkToVerify2HandleReportStatus", tag, jobId,
                           requestEntry->streamReaderId, side, document, requestEntry->status, answer);
    // True whatever the procedure answered: the outcome is to be read from the entry's status, not
    // from this return value.
    return true;
}
