// Status reports of stream readers. Of a reader's chunk reports the
// replication handler acts only on failures: each destination of a failed
// chunk is recorded in the catalogue, and the names of the media, library,
// mount path, policy, copy and media agent involved go back in the response.
// The other two report flavours belong to other handlers.
#include <algorithm>

#include "Db/Proc/archChunkToReplicateHandleFailedReportStatus.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/ColumnText.h"
#include "catalog/access/RetryRule.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"

namespace {

constexpr int kFailedOnSource = 1, kFailedOnDestination = 0;

using CopyReport = AM_ChunkHandler_CopyStreamReport110Msg;
using ChunkReport = AM_ChunkHandler_ChunkReportStatus;

// The failed side's values, as the response report carries them.
void copyFailure(const CopyReport& failedSide, CopyReport& answer) {
    answer.failureValue1 = failedSide.failureValue1;
    answer.failureValue2 = failedSide.failureValue2;
    amhx::copyText(answer.errorString, failedSide.errorString);
    answer.mediaTypeId = failedSide.mediaTypeId;
}

// A recorded failure: the destination's identifiers and the names the
// procedure gave, each cut to its field.
void answerRecorded(const CopyReport& destination, const ArchChunkToReplicateHandleFailedReportStatus_t& row,
                    CopyReport& answer) {
    answer.copyId = destination.copyId;
    answer.streamNum = destination.streamNum;
    answer.fifthNumber = destination.fifthNumber;
    answer.thirdNumber = destination.thirdNumber;
    answer.status = 0;
    amhx::copyText(answer.barcode, row.o_barcode);
    amhx::copyText(answer.libraryName, row.o_libraryName);
    answer.mediaTypeId = static_cast<uint32_t>(row.o_mediaTypeId);
    amhx::copyText(answer.mountPathName, row.o_mountPathName);
    amhx::copyText(answer.policyName, row.o_policyName);
    amhx::copyText(answer.copyName, row.o_copyName);
    amhx::copyText(answer.mediaAgentName, row.o_mediaAgentName);
    amhx::copyText(answer.jobIdString, row.o_jobIdString);
}

// Runs after the first for one destination: the bound counts the runs in all, at least one.
int furtherRunsAllowed() { return std::max(amhx::getArchiveDBMaxRetryTimes() - 1, 0); }

}  // namespace

bool AMChunkReplicateHandler::reportStatus(AM_ChunkHandler_ReportStatus110Req* request,
                                           AM_ChunkHandler_ReportStatus110Resp* response) {
    return answerChunkReport(request, response, kDebugAlways, [&](ChunkReport& entry, ChunkReport& answer) {
        return handleFailReportStatus(request->jobId, request->streamReaderId, &entry, &answer, request->flags,
                                      response->error);
    });
}

bool AMChunkReplicateHandler::handleFailReportStatus(uint64_t jobId, uint64_t readerId, const ChunkReport* entry,
                                                     ChunkReport* responseEntry, uint64_t flags, uint64_t& errorWord) {
    const std::string tag = logTag("handleFailReport");
    EvDebug* log = getDebugHandler();
    ArchChunkToReplicateHandleFailedReportStatus procedure(nullptr);
    const amhx::RetryRule retries = amhx::lockTimeoutRule(&furtherRunsAllowed);
    procedure.setQueryTimeout(getQueryTimeout());
    const auto record = [&](const CopyReport& source, const CopyReport& destination, const FailedCopyIds& ids,
                            bool sourceFailed, CopyReport& answer) {
        const CopyReport& failedSide = sourceFailed ? source : destination;
        procedure.setValues(ids.jobId, static_cast<long long>(entry->chunkId), ids.chunkQuadrelId, ids.sourceCopyId,
                            static_cast<int>(source.streamNum), ids.destinationCopyId,
                            static_cast<int>(destination.streamNum), ids.readerId,
                            sourceFailed ? kFailedOnSource : kFailedOnDestination,
                            static_cast<int>(failedSide.failureValue1), static_cast<int>(failedSide.failureValue2),
                            static_cast<int>(entry->reportType), static_cast<int>(flags));
        copyFailure(failedSide, answer);
        const int rc = amhx::runWithRetries(retries, [&](int) {
            const int fetched = getOneRow(procedure, false, -1, 0);
            if (fetched != zk::db::DB_OK)
                log->DebugJob(tag.c_str(), static_cast<long long>(jobId),
                              "Error in stored procedure archChunkToReplicateHandleFailedReportStatus: %s",
                              procedure.getErrorStr(fetched));
            return fetched;
        });
        if (rc == zk::db::DB_OK) answerRecorded(destination, *procedure.getDataPtr(), answer);
        return rc;
    };
    return recordFailedChunk(tag, jobId, readerId, *entry, *responseEntry, errorWord, record);
}

bool AMChunkReplicateHandler::reportStatus(AM_ChunkHandler_VolReportStatusReq*, AM_ChunkHandler_VolReportStatusResp*) {
    return true;
}

bool AMChunkReplicateHandler::reportStatus(AM_ChunkHandler_ChunkReportPerReaderStatusReq*,
                                           AM_ChunkHandler_ChunkReportPerReaderStatusResp*) {
    return false;
}
