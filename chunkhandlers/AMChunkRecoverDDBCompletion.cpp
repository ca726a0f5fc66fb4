// Completion and progress of a dedup-database recovery job: the completion
// check (after an optional repopulation) reads the job's status from its work
// rows, and raises the event of a job that finished with errors after
// skipping aged data; progress sums the job's data.
#include "Db/Proc/archChunkToRecoverDDBGetJobProgress.h"
#include "Db/Proc/archChunkToRecoverDDBGetJobStatus.h"
#include "chunkhandlers/AMChunkRecoverDDBHandler.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"

namespace {
constexpr int kCriticalEventFlags = 256;
// The catalogue's status of a job that finished with errors.
constexpr int kCompletedWithErrors = 6;
}  // namespace

// Stores the job's status in both the caller's variable and m_jobStatus. Neither is written before
// both error checks have passed, so on false the caller's value is unchanged.
bool AMChunkRecoverDDBHandler::checkForJobCompletion(int& status, bool resetPartial, bool doRepopulate) {
    const std::string tag = logTag("checkForJobCompletion");
    // Repopulation has to come first, because the status is read from the work rows that it
    // renews.
    if (doRepopulate && !repopulate(resetPartial)) {
        setDatabaseFailure();
        return false;
    }
    ArchChunkToRecoverDDBGetJobStatus jobStatus(nullptr);
    // The flag is passed inverted: 0 when partial work is to be reset, 1 when it is not.
    jobStatus.setValues(m_jobId, resetPartial ? 0 : 1);
    if (const int rc = getOneRow(jobStatus, false, -1, 0); rc != zk::db::DB_OK) {
        getDebugHandler()->DebugJob(tag.c_str(), m_jobId,
                                    "Failed to execute ArchChunkToRecoverDDBGetJobStatus store procedure, %s",
                                    jobStatus.getErrorStr(rc));
        setDatabaseFailure();
        return false;
    }
    const ArchChunkToRecoverDDBGetJobStatus_t& row = *jobStatus.getDataPtr();
    // A call that ran can still carry an error of the procedure itself in its row, so rc and
    // errorCode are tested separately and both end as a database failure.
    if (row.errorCode != 0) {
        getDebugHandler()->DebugJob(tag.c_str(), m_jobId,
                                    "Error occurred while executing ArchChunkToRecoverDDBGetJobStatus store procedure, %d",
                                    row.errorCode);
        setDatabaseFailure();
        return false;
    }
    status = m_jobStatus = row.jobStatus;
    // Both conditions must hold: status 6 with 3 aged chunks skipped raises the event, while
    // status 6 with none skipped has other causes and raises nothing here. The check itself still
    // answers true.
    if (status == kCompletedWithErrors && row.agedChunksSkipped > 0) {
        m_event.CriticalEvent(kSkippedAgedDataEvent, m_jobId, kCriticalEventFlags);
        getDebugHandler()->DebugJob(tag.c_str(), m_jobId,
                                    "Set job status as CWE after checking completion because some jobs were skipped "
                                    "due to aging on destination copy");
        m_messageContainer.SetMessageID(kSkippedAgedDataEvent, true);
    }
    return true;
}

// Writes the three totals only when a row was read, and touches neither m_jobStatus nor the work
// rows.
bool AMChunkRecoverDDBHandler::getJobProgress(int jobId, int selector, long long& totalData, long long& dataProcessed,
                                              long long& dataToProcess) {
    ArchChunkToRecoverDDBGetJobProgress progress(nullptr);
    progress.setValues(jobId, selector);
    const int rc = getOneRow(progress, false, -1, 0);
    // A job without a progress row is no failure, but the totals keep what the caller put in them,
    // so they should be set before the call.
    if (rc == zk::db::DB_NO_DATA) return true;
    // This failure is logged and answered with false only; no database failure is set on the
    // handler here, unlike in the completion check.
    if (rc != zk::db::DB_OK) {
        getDebugHandler()->DebugJob(logTag("getJobProgress").c_str(), jobId,
                                    "Failed to getJobProgress information, Error: [%d][%s]", rc,
                                    progress.getErrorStr(rc));
        return false;
    }
    const ArchChunkToRecoverDDBGetJobProgress_t& row = *progress.getDataPtr();
    totalData = row.TotalData;
    dataProcessed = row.TotalDataProcessed;
    dataToProcess = row.TotalDataTobeProcessed;
    return true;
}
