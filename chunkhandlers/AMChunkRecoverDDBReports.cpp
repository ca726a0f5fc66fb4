// Volume reports of a dedup-database recovery job's readers. Each reader's
// volume ranges go to one procedure as VolMsg elements around the chunkMsg
// elements of their chunks; the chunks that failed there become operator
// events, and the last row names the medium in the reply and, when it is an
// error, sets the job's pending reason. The outcome of each reader's entry
// is written into the request's entry.
#include <string>

#include "Db/Proc/archChunkToRecoverDDBHandleReportStatus.h"
#include "chunkhandlers/AMChunkRecoverDDBHandler.h"
#include "chunkhandlers/ChunkMsgDocument.h"
#include "chunkhandlers/ChunkReportAnswers.h"
#include "chunkhandlers/HeldJobLock.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"
#include "service/common/ColumnText.h"

namespace {

using ReaderReport = AM_ChunkHandler_VolReportPerReaderStatus;

}  // namespace

bool AMChunkRecoverDDBHandler::reportStatus(AM_ChunkHandler_VolReportStatusReq* request,
                                            AM_ChunkHandler_VolReportStatusResp* response) {
    const std::string tag = logTag("reportStatus");
    const int jobId = static_cast<int>(request->jobId);
    HeldJobLock lock(*this, tag, jobId);
    if (!lock) return jobLockRefused(tag, jobId);
    logReportStart(*getDebugHandler(), request->jobId, request->opType);
    response->jobId = request->jobId;
    response->entryCount = request->entryCount;
    response->entries = new ReaderReport[request->entryCount];
    for (uint32_t i = 0; i < request->entryCount; ++i) {
        response->entries[i].streamReaderId = request->entries[i].streamReaderId;
        response->entries[i].spareWord = request->entries[i].spareWord;
        if (!handleReportStatus(request->jobId, &request->entries[i], &response->entries[i])) return false;
    }
    return true;
}

bool AMChunkRecoverDDBHandler::handleReportStatus(uint64_t jobId, ReaderReport* requestEntry,
                                                  ReaderReport* responseEntry) {
    const std::string tag = logTag("handleFailReport");
    const CopyReport& side = requestEntry->copyReport;
    CopyReport& answer = responseEntry->copyReport;
    copyReportHeader(side, answer);
    amhx::copyText(answer.errorString, side.errorString);
    const std::string document = volMsgDocument(requestEntry->volumeEntries, requestEntry->volumeCount);
    ArchChunkToRecoverDDBHandleReportStatus procedure(nullptr);
    procedure.setValues(static_cast<int>(jobId), static_cast<int>(side.copyId), static_cast<int>(side.streamNum),
                        static_cast<int>(requestEntry->streamReaderId), 0, 0, 0, document.c_str());
    ChunkErrorRow last;
    if (const int rc = readChunkErrorRows(procedure, m_event, static_cast<long long>(jobId), last);
        rc != zk::db::DB_NO_DATA) {
        getDebugHandler()->DebugJob(tag.c_str(), static_cast<long long>(jobId),
                                    "Error in stored procedure ArchChunkToRecoverDDBHandleReportStatus: %s",
                                    procedure.getErrorStr(rc));
        m_messageContainer.SetMessageID(kDatabaseErrorMessage, true);
        requestEntry->status = kDatabaseErrorCode;
        return true;
    }
    requestEntry->status = 0;
    answerWithLastRow(*getDebugHandler(), tag, static_cast<long long>(jobId), last, answer);
    return true;
}
