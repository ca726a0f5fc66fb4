// Completion, progress and attempt end of a verification job, the
// repopulation of its work rows that the completion check and the periodic
// pick of new backups share, and the media agents that read for it. A data
// verification (mode 2) records its archive-check status on every copy at
// each completion check and at each attempt end.
#include "Db/Proc/archChunkToVerify2GetJobProgress.h"
#include "Db/Proc/archChunkToVerify2GetJobStatus.h"
#include "chunkhandlers/base/JobProgressTotals.h"
#include "chunkhandlers/verify/AMChunkVerifyHandler.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"
#include "retention/archivecheck/ArchiveCheckManager.h"

namespace {

// A status the caller passes in that the catalogue is not asked about.
constexpr int kStatusKeptFromCaller = 5;

}  // namespace

void AMChunkVerifyHandler::updateArchiveCheckStatusOfCopies(int status) {
    ArchiveCheckManager archiveCheck;
    for (const auto& [copyId, copy] : m_copyInfoMap)
        archiveCheck.UpdateArchiveCheckStatus(copy.archGroupId, copyId, m_jobId, status);
}

bool AMChunkVerifyHandler::checkForJobCompletion(int& status, bool resetPartial, bool doRepopulate) {
    const std::string tag = logTag("checkForJobCompletion");
    if (m_initArg2 == kDataVerification) {
        updateArchiveCheckStatusOfCopies(kCompletionCheckArchiveStatus);
        if (doRepopulate && !repopulate(resetPartial, false)) {
            setDatabaseFailure();
            return false;
        }
    }
    if (status == kStatusKeptFromCaller) {
        m_jobStatus = status;
        return true;
    }
    ArchChunkToVerify2GetJobStatus jobStatus(nullptr);
    jobStatus.setValues(m_jobId, resetPartial ? 0 : 1);
    const int rc = getOneRow(jobStatus, false, -1, 0);
    const ArchChunkToVerify2GetJobStatus_t& row = *jobStatus.getDataPtr();
    if (!takeWorkJobStatus(tag, "ArchChunkToVerify2GetJobStatus",
                           {rc, jobStatus.getErrorStr(rc), row.errorCode, row.jobStatus, row.agedChunksSkipped},
                           status))
        return false;
    m_jobStatus = status;
    return true;
}

bool AMChunkVerifyHandler::repopulate(bool isNewAttempt, bool pickNewBackups) {
    // A job that verifies given media takes in nothing new but new backups.
    if (!m_mediaIdList.empty() && !pickNewBackups) return true;
    if (setChunksToVerify(copyList(), isNewAttempt, pickNewBackups)) return true;
    getDebugHandler()->DebugJob(logTag("repopulate").c_str(), m_jobId, "setChunksToVerify did not return success");
    setDatabaseFailure();
    return false;
}

void AMChunkVerifyHandler::updateOnAttemptEnd(ZKJobStatus, long) {
    if (m_initArg2 == kDataVerification) updateArchiveCheckStatusOfCopies(kAttemptEndArchiveStatus);
}

bool AMChunkVerifyHandler::getJobProgress(int jobId, int progressArg, long long& totalData,
                                          long long& dataProcessed, long long& dataToProcess) {
    using amhx::chunkhandlers::readJobProgress;
    return readJobProgress<ArchChunkToVerify2GetJobProgress>(getDebugHandler(), logTag("getJobProgress"), jobId,
                                                             progressArg, totalData, dataProcessed, dataToProcess);
}

// The media agents of the job's active readers (status 1 or 2), of one source
// copy or of every one for copy 0.
bool AMChunkVerifyHandler::getSourceMediaAgentListByJob(int jobId, int copyId,
                                                        std::map<int, std::string>& mediaAgents) {
    // No resource check: the job's readers are listed while they read.
    return listMediaAgents("getSourceMediaAgentListByJob", false, jobId, copyId, mediaAgents, false);
}

// A verification reads only: it has no destination side.
bool AMChunkVerifyHandler::getDestinationMediaAgentListByJob(int, int, std::map<int, std::string>& mediaAgents) {
    mediaAgents.clear();
    return true;
}
