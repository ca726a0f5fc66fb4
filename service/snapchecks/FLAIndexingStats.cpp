// The FLA indexing progress report: the flow of the content-indexing report
// of version 100, its batches recorded in the FLA indexing tables.
#include "Db/Cursor/archFLAIndexingSetStats.h"
#include "frame/ArchiveManagerHX.h"
#include "service/snapchecks/IndexingStatsFlow.h"

namespace {

constexpr const char* kTag = "AMHX::updateFLAIndexingStats";

// Runs one batch on the transaction of the shared flow, so its writes commit or roll back together
// with the job's counters. The result is the last fetch code: the flow takes 100, all rows read,
// as success and anything else as failure.
int sendFlaBatch(DBtran& tran, int archGroupId, const std::string& rows, std::set<int>& jobs,
                 std::string& errorText) {
    ArchFLAIndexingSetStats cursor(&tran);
    cursor.setValues(archGroupId, rows.c_str());
    return amhx::snapchecks::fetchJobIds(cursor, jobs, errorText);
}

}  // namespace

int ArchiveManagerHX::updateFLAIndexingStats(ZKA_SetContentIndexingStats100Req_t* req) {
    log().DebugJob(kTag, req->jobId,
                   "Received FLA status update request for job [%lu], storePolicy [%lu], engine-client [%lu]. Data "
                   "pushed [%lu], skipped [%lu] archive file count [%u]",
                   static_cast<unsigned long>(req->jobId), static_cast<unsigned long>(req->archGroupId),
                   static_cast<unsigned long>(req->ciEngineClientId), static_cast<unsigned long>(req->numFiles),
                   static_cast<unsigned long>(req->skippedItems), req->numAfiles);
    // Both values are copied so that the row callback captures plain numbers instead of the
    // request pointer.
    const uint64_t engine = req->ciEngineClientId;
    const uint64_t jobId = req->jobId;
    // The report borrows req->afiles rather than copying the entries, so the request must stay
    // alive until runIndexingStatsReport returns. With countersAlways set, the admin job row is
    // updated even when both counts are 0.
    amhx::snapchecks::IndexingStatsReport report{
        .tag = kTag,
        .jobId = req->jobId,
        .archGroupId = req->archGroupId,
        .numFiles = req->numFiles,
        .skippedItems = req->skippedItems,
        .numAfiles = req->numAfiles,
        .afiles = req->afiles,
        .countersAlways = true,
        .addRow =
            [this, engine, jobId](amhx::RowListCall& batch, const ZKA_ContentIndexingAfileStats_t& e) {
                // The callback runs again for each entry when an attempt is retried, so the same
                // archive file can appear in the log more than once.
                log().DebugJob(kTag, jobId,
                               "Arch file details afid=[%lu], quadrelId=[%lu], pOffset=[%lld], completed=[%lu], "
                               "pushedItems=[%lu], ciEngClientId=[%lu]",
                               static_cast<unsigned long>(e.archFileId), static_cast<unsigned long>(e.quadrelId),
                               static_cast<long long>(e.physicalOffset), static_cast<unsigned long>(e.completed),
                               static_cast<unsigned long>(e.nPushedItems), static_cast<unsigned long>(engine));
                // Values go in by position, and the engine client is the same in each row. File 7
                // of deployment 2 at offset 0, completed 1 with 50 items pushed to engine 9,
                // becomes 7, 2, 0, 1, 50, 9.
                batch.add({e.archFileId, e.quadrelId, e.physicalOffset, e.completed, e.nPushedItems, engine});
            },
        .sendBatch = sendFlaBatch,
        .batchFailureLine = "Failed to update fla indexing stats for archGroup [%lu] retryCount [%d]: \n%s\n%s",
        .sendFailureLine = "Error replying updated fla indexing stats request."};
    return amhx::snapchecks::runIndexingStatsReport(*this, report);
}
