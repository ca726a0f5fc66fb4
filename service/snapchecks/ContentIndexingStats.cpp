// The content-indexing progress reports of versions 80, 100 and 111: the
// job's counts and the progress of each archive file, recorded through the
// catalogue's statistics cursor (version 111: the cursor by operation type
// when the job's options ask for it).
#include "Db/Cursor/archContentIndexingSetStats.h"
#include "Db/Cursor/archContentIndexingSetStatsByOperationType.h"
#include "Db/Tbl/TM_JobXMLOptions.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/msg/TMMsg.h"
#include "service/snapchecks/IndexingStatsFlow.h"

namespace {

// Records content-indexing progress for three request versions through one shared flow. Each
// handler turns its request into an IndexingStatsReport with reportOf, then sets what differs by
// version: how an archive file becomes a row, when the counters are written, and which cursor
// takes a batch. runIndexingStatsReport then does the work and calls back into addRow and
// sendBatch. The two batch functions run on the transaction they are given and leave its end to
// the caller.
constexpr const char* kTag = "AMHX::updateContentIndexingStats";
constexpr const char* kBatchFailure =
    "Failed to update content indexing stats for archGroup [%lu] retryCount [%d]: \n%s\n%s";
constexpr const char* kSendFailure = "Error replying updated content indexing stats request.";
// Serves twice: as the option value that selects the other cursor, and as the operation type
// handed to that cursor.
constexpr long long kStatsByOperationType = 2;

int plainStats(DBtran& tran, int archGroupId, const std::string& rows, std::set<int>& jobs, std::string& errorText) {
    ArchContentIndexingSetStats cursor(&tran);
    cursor.setValues(archGroupId, rows.c_str());
    return amhx::snapchecks::fetchJobIds(cursor, jobs, errorText);
}

// Has the same signature as plainStats, so either can stand in the report's sendBatch.
int statsByOperationType(DBtran& tran, int archGroupId, const std::string& rows, std::set<int>& jobs,
                         std::string& errorText) {
    ArchContentIndexingSetStatsByOperationType cursor(&tran);
    cursor.setValues(archGroupId, static_cast<int>(kStatsByOperationType), rows.c_str());
    return amhx::snapchecks::fetchJobIds(cursor, jobs, errorText);
}

// Whether the job's stored options select the statistics by operation type;
// no row, an unreadable text or another value selects the plain statistics.
bool optionsAskByOperationType(uint64_t jobId) {
    TM_JobXMLOptions options(nullptr);
    options.setIsolationType(4);
    options.setTop(1);
    options.setWhere("jobId = %lld", amhx::idValue(jobId));
    // The order matters: the row's data is looked at only after the read returned 0, and a null
    // text is turned away before it reaches the parser.
    if (getOneRow(options, false, -1, 0) != 0 || !options.getDataPtr()->xmlValue) return false;
    TMMsg::JobOption jobOption;
    if (jobOption.unserialize(options.getDataPtr()->xmlValue) != 0) return false;
    const VLMessageBase* backup = jobOption.record(TMMsg::JobOption::kBackupOptions);
    // Each level of the options may be absent, and a null is carried down to the last test, where
    // it means the plain statistics.
    const VLMessageBase* data = backup ? backup->record(TMMsg::JobOption::kDataOptions) : nullptr;
    const long long* type = data ? data->number(TMMsg::JobOption::kOperationType) : nullptr;
    return type && *type == kStatsByOperationType;
}

// The defaults are those of versions 100 and 111. addRow is left empty, so each handler must set
// it before it runs the report.
template <class Req>
amhx::snapchecks::IndexingStatsReport reportOf(const Req& req) {
    return {.tag = kTag,
            .jobId = req.jobId,
            .archGroupId = req.archGroupId,
            .numFiles = req.numFiles,
            .skippedItems = req.skippedItems,
            .numAfiles = req.numAfiles,
            .afiles = req.afiles,
            .countersAlways = true,
            .addRow = {},
            .sendBatch = plainStats,
            .batchFailureLine = kBatchFailure,
            .sendFailureLine = kSendFailure};
}

}  // namespace

int ArchiveManagerHX::updateContentIndexingStats(ZKA_SetContentIndexingStats80Req_t* req) {
    amhx::snapchecks::IndexingStatsReport report = reportOf(*req);
    // Version 80 alone turns this off; the other two keep the true set by reportOf.
    report.countersAlways = false;
    report.addRow = [](amhx::RowListCall& batch, const ZKA_ContentIndexingAfileStats_t& e) {
        // All versions build rows of seven values, so they can share a cursor. The last two are
        // the engine client and the stream, which this request does not supply: version 80 ends in
        // 0, 0, version 100 in engine, 0 and version 111 in engine, stream.
        batch.add({amhx::idValue(e.archFileId), amhx::idValue(e.quadrelId), e.physicalOffset, e.completed,
                   e.nPushedItems, 0, 0});
    };
    return amhx::snapchecks::runIndexingStatsReport(*this, report);
}

int ArchiveManagerHX::updateContentIndexingStats(ZKA_SetContentIndexingStats100Req_t* req) {
    amhx::snapchecks::IndexingStatsReport report = reportOf(*req);
    // The engine client belongs to the request, not to the archive file, so it is captured once
    // and repeated in every row.
    report.addRow = [engine = req->ciEngineClientId](amhx::RowListCall& batch,
                                                     const ZKA_ContentIndexingAfileStats_t& e) {
        batch.add({amhx::idValue(e.archFileId), amhx::idValue(e.quadrelId), e.physicalOffset, e.completed,
                   e.nPushedItems, engine, 0});
    };
    return amhx::snapchecks::runIndexingStatsReport(*this, report);
}

int ArchiveManagerHX::updateContentIndexingStats(ZKA_SetContentIndexingStats111Req_t* req) {
    amhx::snapchecks::IndexingStatsReport report = reportOf(*req);
    // Only the receiving cursor changes; the rows are built the same way for both. An option value
    // of 2 switches to the cursor by operation type, while 1 or a missing option keeps plainStats.
    if (optionsAskByOperationType(req->jobId)) report.sendBatch = statsByOperationType;
    report.addRow = [engine = req->ciEngineClientId, stream = req->streamNum](
                        amhx::RowListCall& batch, const ZKA_ContentIndexingAfileStats_t& e) {
        batch.add({amhx::idValue(e.archFileId), amhx::idValue(e.quadrelId), e.physicalOffset, e.completed,
                   e.nPushedItems, engine, stream});
    };
    return amhx::snapchecks::runIndexingStatsReport(*this, report);
}
