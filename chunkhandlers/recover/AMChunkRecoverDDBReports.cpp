// Volume reports of a dedup-database recovery job's readers. Each reader's
// volume ranges go to one procedure as VolMsg elements around the chunkMsg
// elements of their chunks; the chunks that failed there become operator
// events, and the last row names the medium in the reply and, when it is an
// error, sets the job's pending reason. The outcome of each reader's entry
// is written into the request's entry.
#include <string>

#include "Db/Proc/archChunkToRecoverDDBHandleReportStatus.h"
#include "catalog/access/ColumnText.h"
#include "chunkhandlers/base/ChunkMsgDocument.h"
#include "chunkhandlers/base/ChunkReportAnswers.h"
#include "chunkhandlers/base/ReaderReports.h"
#include "chunkhandlers/recover/AMChunkRecoverDDBHandler.h"

namespace {

using ReaderReport = AM_ChunkHandler_VolReportPerReaderStatus;

}  // namespace

bool AMChunkRecoverDDBHandler::reportStatus(AM_ChunkHandler_VolReportStatusReq* request,
                                            AM_ChunkHandler_VolReportStatusResp* response) {
    return answerPerReaderReport(request, response, [this](uint64_t jobId, ReaderReport* entry, ReaderReport* answer) {
        return handleReportStatus(jobId, entry, answer);
    });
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
    answerReaderReportRows(procedure, "ArchChunkToRecoverDDBHandleReportStatus", tag, jobId,
                           requestEntry->streamReaderId, side, document, requestEntry->status, answer);
    return true;
}
