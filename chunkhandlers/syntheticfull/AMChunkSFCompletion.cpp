// Repopulation, completion, progress and media agents of a synthetic-full
// job. The completion check may populate again first, then asks the
// catalogue for the job's status and raises an operator event when the job
// finished having skipped data aged on its destination copy. Nothing here
// takes the job lock or retries a database error.
#include "Db/Proc/ArchChunkToSFGetJobProgress.h"
#include "Db/Proc/archChunkToSFGetJobStatus.h"
#include "Db/Proc/archChunkToSFPopulateCopyInfo.h"
#include "chunkhandlers/base/JobProgressTotals.h"
#include "chunkhandlers/syntheticfull/AMChunkSFHandler.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"

namespace {

// A check that reports files no copy holds.
constexpr int kFilesNotOnAnyCopy = -1;

// The job statuses of a finished job, with or without errors, that carry the aged-data event.
constexpr std::initializer_list<int> kFinishedStatuses = {6, 9};

}  // namespace

bool AMChunkSFHandler::repopulate(bool resetPartial) {
    const std::string tag = logTag("repopulate");
    EvDebug* log = getDebugHandler();
    ArchChunkToSFPopulateCopyInfo copyInfo(nullptr);
    copyInfo.setValues(m_jobId, resetPartial ? 1 : 0);
    const int rc = getOneRow(copyInfo, false, -1, 0);
    const ArchChunkToSFPopulateCopyInfo_t& row = *copyInfo.getDataPtr();
    if (rc != zk::db::DB_OK) {
        log->DebugJob(tag.c_str(), m_jobId, "Failed to get copy information for archive files. %s",
                      copyInfo.getErrorStr(rc));
    } else if (row.retVal == kFilesNotOnAnyCopy) {
        log->DebugJob(tag.c_str(), m_jobId,
                      "Following archive files are not found on any copy for jobId:[%d] ArchFile Count[%d] ArchFiles "
                      "[%s]",
                      m_jobId, row.nSkippedAFs, row.skippedAFs ? row.skippedAFs : "");
    } else if (!setChunksToSF(sourceCopies(), resetPartial)) {
        log->DebugJob(tag.c_str(), m_jobId, "setChunksToSF did not return success");
    } else {
        return true;
    }
    setDatabaseFailure();
    return false;
}

bool AMChunkSFHandler::checkForJobCompletion(int& status, bool resetPartial, bool doRepopulate) {
    if (doRepopulate && !repopulate(resetPartial)) return false;
    ArchChunkToSFGetJobStatus jobStatus(nullptr);
    jobStatus.setValues(m_jobId, resetPartial ? 0 : 1);
    const int rc = getOneRow(jobStatus, false, -1, 0);
    const ArchChunkToSFGetJobStatus_t& row = *jobStatus.getDataPtr();
    if (!takeWorkJobStatus(logTag("checkForJobCompletion"), "ArchChunkToSFGetJobStatus",
                           {rc, jobStatus.getErrorStr(rc), row.errorCode, row.jobStatus, row.agedChunksSkipped}, status,
                           kFinishedStatuses))
        return false;
    m_jobStatus = status;
    return true;
}

bool AMChunkSFHandler::getJobProgress(int jobId, int selector, long long& totalData, long long& dataProcessed,
                                      long long& dataToProcess) {
    using amhx::chunkhandlers::readJobProgress;
    return readJobProgress<ArchChunkToSFGetJobProgress>(getDebugHandler(), logTag("getJobProgress"), jobId, selector,
                                                        totalData, dataProcessed, dataToProcess);
}

bool AMChunkSFHandler::getSourceMediaAgentListByJob(int jobId, int srcCopyId, std::map<int, std::string>& mediaAgents) {
    return listMediaAgents("getSourceMediaAgentListByJob", false, jobId, srcCopyId, mediaAgents);
}

bool AMChunkSFHandler::getDestinationMediaAgentListByJob(int jobId, int srcCopyId,
                                                         std::map<int, std::string>& mediaAgents) {
    return listMediaAgents("getDestinationMediaAgentListByJob", true, jobId, srcCopyId, mediaAgents);
}
