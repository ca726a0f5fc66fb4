// The completion check and the attempt end of a replication job. Both mark,
// for each destination copy, the backup jobs that are now fully copied; the
// check then asks the catalogue for the job's status and raises an operator
// event when chunks were skipped, and the attempt end turns a marking that
// failed into the job's error and prunes the spool source copy.
#include "Db/Proc/archChunkToReplicateGetJobStatus.h"
#include "Db/Proc/archPruneSpoolCopies.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "frame/records/EventIds.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"
#include "platform/seams/Seams.h"
#include "retention/prune/AuxCopyPruneManager.h"

namespace {

// Skipped chunks: the event (and pending reason) of media outside the library, and of aged or disabled jobs.
constexpr int kMediaOutsideEvent = 0x50000108;
constexpr int kAgedOrDisabledEvent = 0xD0000BB;
// Some backup jobs not fully copied at the attempt end: error code and pending reason.
constexpr int kNotFullyCopiedCode = 0x10000005;
constexpr int kNotFullyCopiedMessage = 0xD000057;
// An attempt that ended with this status lets failed markings pass.
constexpr ZKJobStatus kAttemptStatusExempt = ZKJobStatus{2};
constexpr uint64_t kMarkingRetryMillis = 60000;

bool among(int status, std::initializer_list<int> statuses) {
    for (int s : statuses)
        if (s == status) return true;
    return false;
}

}  // namespace

std::vector<std::pair<int, int>> AMChunkReplicateHandler::copiesToMark() const {
    std::vector<std::pair<int, int>> copies;
    for (const auto& [copyId, info] : m_copyInfoMap)
        if (m_archCopyId <= 0 || copyId == m_archCopyId) copies.emplace_back(copyId, info.archGroupId);
    return copies;
}

bool AMChunkReplicateHandler::checkForJobCompletion(int& status, bool resetPartialChunks, bool repopulateFirst) {
    const std::string tag = logTag("checkForJobCompletion");
    AuxCopyPruneManager jobCopyMgr;
    for (const auto& [copyId, policyId] : copiesToMark())
        jobCopyMgr.markCopiedJobCopies(m_quadrelId, policyId, copyId, m_jobId);
    if (repopulateFirst && !repopulate(resetPartialChunks, false)) {
        setDatabaseFailure();
        return false;
    }
    return readWorkListStatus(tag, resetPartialChunks, status);
}

bool AMChunkReplicateHandler::readWorkListStatus(const std::string& tag, bool resetPartialChunks, int& status) {
    EvDebug* log = getDebugHandler();
    ArchChunkToReplicateGetJobStatus jobStatus(nullptr);
    jobStatus.setQueryTimeout(getQueryTimeout());
    jobStatus.setValues(m_jobId, resetPartialChunks ? 0 : 1);
    const int rc = getOneRow(jobStatus, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log->DebugJob(tag.c_str(), m_jobId, "Failed to execute ArchChunkToReplicateGetJobStatus store procedure, %s",
                      jobStatus.getErrorStr(rc));
        setDatabaseFailure();
        return false;
    }
    const ArchChunkToReplicateGetJobStatus_t& row = *jobStatus.getDataPtr();
    if (row.errorCode != 0) {
        log->DebugJob(tag.c_str(), m_jobId,
                      "Error occurred while executing ArchChunkToReplicateGetJobStatus store procedure, %d",
                      row.errorCode);
        setDatabaseFailure();
        return false;
    }
    status = m_jobStatus = row.jobStatus;
    m_messageContainer.Clear();
    int event = 0;
    if (m_profile->knowsMediaOutside && among(status, {5, 6, 9}) && row.mediaOutSideChunksSkipped > 0) {
        event = kMediaOutsideEvent;
        log->DebugJob(tag.c_str(), m_jobId, "Some backup jobs are skipped because some media are outside the library.");
    } else if (among(status, {6, 9}) && (row.agedChunksSkipped > 0 || row.disabledChunksSkipped > 0)) {
        event = kAgedOrDisabledEvent;
        log->DebugJob(tag.c_str(), m_jobId,
                      "Some backup jobs are skipped because they are aged on destination copy or marked do not copy");
    }
    if (event != 0) {
        m_event.CriticalEvent(event, m_jobId, amhx::kCriticalEventFlags);
        m_messageContainer.SetMessageID(event, true);
    }
    return true;
}

void AMChunkReplicateHandler::updateOnAttemptEnd(ZKJobStatus attemptStatus, long) {
    const std::string tag = logTag("finish");
    AuxCopyPruneManager jobCopyMgr;
    for (const auto& [copyId, policyId] : copiesToMark()) {
        int marked = jobCopyMgr.markCopiedJobCopies(m_quadrelId, policyId, copyId, m_jobId);
        if (marked < 0) {
            zk::seams::sleepMillis(kMarkingRetryMillis);
            marked = jobCopyMgr.markCopiedJobCopies(m_quadrelId, policyId, copyId, m_jobId);
        }
        if (marked == 0 || attemptStatus == kAttemptStatusExempt) continue;
        getDebugHandler()->DebugJob(
            tag.c_str(), m_jobId,
            "Marking job status as FAIL - jobCopyMgr.markCopiedJobCopies returned [%d] for copy [%d], jStatus [%d]",
            marked, copyId, static_cast<int>(attemptStatus));
        if (marked == 1) {
            setErrorCode(kNotFullyCopiedCode);
            m_messageContainer.SetMessageID(kNotFullyCopiedMessage, true);
        } else {
            setDatabaseFailure();
        }
    }
    pruneSpoolSourceCopy();
}

void AMChunkReplicateHandler::pruneSpoolSourceCopy() {
    const std::string tag = logTag("pruneSpoolSourceCopy");
    ArchPruneSpoolCopies prune(nullptr);
    prune.setQueryTimeout(getQueryTimeout());
    prune.setValues(m_jobId);
    const int rc = getOneRow(prune, false, -1, 0);
    if (rc != zk::db::DB_OK)
        getDebugHandler()->Debug(tag.c_str(), "Failed with Error [%d]: [%s]", rc, prune.getErrorStr(rc));
    else if (prune.getDataPtr()->retVal != 0)
        getDebugHandler()->Debug(tag.c_str(), "Failed to prune spool copy jobs. Error [%d].",
                                 prune.getDataPtr()->retVal);
}
