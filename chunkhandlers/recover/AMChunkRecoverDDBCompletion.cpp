// Completion and progress of a dedup-database recovery job: the completion
// check (after an optional repopulation) reads the job's status from its work
// rows, and raises the event of a job that finished with errors after
// skipping aged data; progress sums the job's data.
#include "Db/Proc/archChunkToRecoverDDBGetJobProgress.h"
#include "Db/Proc/archChunkToRecoverDDBGetJobStatus.h"
#include "chunkhandlers/base/JobProgressTotals.h"
#include "chunkhandlers/recover/AMChunkRecoverDDBHandler.h"

bool AMChunkRecoverDDBHandler::checkForJobCompletion(int& status, bool resetPartial, bool doRepopulate) {
    if (doRepopulate && !repopulate(resetPartial)) {
        setDatabaseFailure();
        return false;
    }
    ArchChunkToRecoverDDBGetJobStatus jobStatus(nullptr);
    jobStatus.setValues(m_jobId, resetPartial ? 0 : 1);
    const int rc = getOneRow(jobStatus, false, -1, 0);
    const ArchChunkToRecoverDDBGetJobStatus_t& row = *jobStatus.getDataPtr();
    if (!takeWorkJobStatus(logTag("checkForJobCompletion"), "ArchChunkToRecoverDDBGetJobStatus",
                           {rc, jobStatus.getErrorStr(rc), row.errorCode, row.jobStatus, row.agedChunksSkipped},
                           status))
        return false;
    m_jobStatus = status;
    return true;
}

bool AMChunkRecoverDDBHandler::getJobProgress(int jobId, int selector, long long& totalData, long long& dataProcessed,
                                              long long& dataToProcess) {
    using amhx::chunkhandlers::readJobProgress;
    return readJobProgress<ArchChunkToRecoverDDBGetJobProgress>(getDebugHandler(), logTag("getJobProgress"), jobId,
                                                                selector, totalData, dataProcessed, dataToProcess);
}
