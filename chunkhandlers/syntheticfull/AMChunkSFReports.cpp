// Status reports of synthetic-full readers. Of a reader's chunk reports the
// handler acts only on failures: each destination of a failed chunk is
// recorded in the catalogue once, and the names of the media, library, mount
// path, policy, copy and media agent involved go back in the response. A
// failed record is not retried.
#include "Db/Proc/archChunkToSFHandleFailedReportStatus.h"
#include "catalog/access/ColumnText.h"
#include "chunkhandlers/syntheticfull/AMChunkSFHandler.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"

namespace {
constexpr int kFailedOnSource = 1, kFailedOnDestination = 0;

using CopyReport = AM_ChunkHandler_CopyStreamReport110Msg;
using ChunkReport = AM_ChunkHandler_ChunkReportStatus;

// A recorded failure, beyond the destination's own values: its media type
// and the texts the procedure gave, each cut to its field.
void answerRecorded(const CopyReport& destination, const ArchChunkToSFHandleFailedReportStatus_t& row,
                    CopyReport& answer) {
    answer.mediaTypeId = destination.mediaTypeId;
    amhx::copyText(answer.errorString, row.o_errorString);
    amhx::copyText(answer.barcode, row.o_barcode);
    amhx::copyText(answer.libraryName, row.o_libraryName);
    amhx::copyText(answer.mountPathName, row.o_mountPathName);
    amhx::copyText(answer.policyName, row.o_policyName);
    amhx::copyText(answer.copyName, row.o_copyName);
    amhx::copyText(answer.mediaAgentName, row.o_mediaAgentName);
    amhx::copyText(answer.jobIdString, row.o_jobIdString);
}

}  // namespace

bool AMChunkSFHandler::reportStatus(AM_ChunkHandler_ReportStatus110Req* request,
                                    AM_ChunkHandler_ReportStatus110Resp* response) {
    return answerChunkReport(request, response, kDebugSteps, [&](ChunkReport& entry, ChunkReport& answer) {
        return handleFailReportStatus(request->jobId, request->streamReaderId, &entry, &answer, response->error);
    });
}

bool AMChunkSFHandler::handleFailReportStatus(uint64_t jobId, uint64_t readerId, ChunkReport* requestEntry,
                                              ChunkReport* responseEntry, uint64_t& responseStatus) {
    const std::string tag = logTag("handleFailReport");
    ArchChunkToSFHandleFailedReportStatus procedure(nullptr);
    const auto record = [&](const CopyReport& source, const CopyReport& destination, const FailedCopyIds& ids,
                            bool sourceFailed, CopyReport& answer) {
        const CopyReport& failedSide = sourceFailed ? source : destination;
        procedure.setValues(ids.jobId, static_cast<long long>(requestEntry->chunkId), ids.chunkQuadrelId,
                            ids.sourceCopyId, static_cast<int>(source.streamNum), ids.destinationCopyId,
                            static_cast<int>(destination.streamNum), ids.readerId,
                            sourceFailed ? kFailedOnSource : kFailedOnDestination,
                            static_cast<int>(failedSide.failureValue1), static_cast<int>(failedSide.failureValue2),
                            static_cast<int>(requestEntry->reportType));
        const int rc = getOneRow(procedure, false, -1, 0);
        if (rc == zk::db::DB_OK) {
            answerWithOwnValues(destination, answer);
            answerRecorded(destination, *procedure.getDataPtr(), answer);
        } else {
            getDebugHandler()->DebugJob(tag.c_str(), static_cast<long long>(jobId),
                                        "Error in stored procedure ArchChunkToSFHandleFailedReportStatus: %s",
                                        procedure.getErrorStr(rc));
        }
        return rc;
    };
    return recordFailedChunk(tag, jobId, readerId, *requestEntry, *responseEntry, responseStatus, record);
}
