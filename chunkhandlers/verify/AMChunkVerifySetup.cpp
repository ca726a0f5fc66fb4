// A data-verification job's set-up: initialize reads the job's parameters,
// marks the jobs the attempt verifies, populates the job's work rows copy by
// copy and, for a dedup-database run, sets up the store's targets, before the
// job's unreserved readers go.
#include "Db/Tbl/JMJobInfo.h"
#include "catalog/access/IDXSIDBStoreDB.h"
#include "chunkhandlers/verify/AMChunkVerifyHandler.h"
#include "platform/db/DBtable.h"
#include "platform/db/DBtran.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"
#include "platform/mm/MMDebug.h"
#include "retention/archivecheck/ArchiveCheckManager.h"

namespace {

// The archive-check state that marks jobs to be verified.
constexpr ZKArchiveCheckJobState kToBeVerified = 3;
// Window marks: set the to-be-verified marks, on every job of the window.
constexpr int kSetMarks = 1;
constexpr int kEveryJob = 1;

constexpr int kSpaceReclamationKind = 4;
// A job that the operator started from the GUI.
constexpr int kStartedFromGui = 2;
// The store's maintenance status: validate and prune at the next resynchronisation.
constexpr int kValidateAndPruneAtResync = 9;
// An incremental dedup-database verification while backups to the store are not allowed.
constexpr int kIncrementalWithoutBackupsEvent = 0x0D0000C1;

}  // namespace

bool AMChunkVerifyHandler::initialize(int jobId, int mode, int populateOption, ZKOpType opType, bool newAttempt) {
    if (!AMChunkHandler::initialize(jobId, mode, populateOption, opType, true)) return false;
    if (m_sourceStoreId != 0 && m_ddbVerifyFlags == kDefragmentation && !isCloudLibraryConfiguredOnStore())
        return false;
    const std::vector<int> copies = copyList();
    if (newAttempt) {
        if (populateOption == 0) {
            if (m_sourceStoreId == 0 && !markJobsToVerify(copies)) return false;
            if (m_sourceStoreId != 0 && mode == kDedupDatabaseRun && m_ddbVerifyKind == kSpaceReclamationKind)
                markStoreForResync(logTag("initialize"), jobId);
            if (!setChunksToVerify(copies, true, false)) return false;
        }
        if (m_sourceStoreId != 0 && mode == kDedupDatabaseRun) {
            const TargetsResult targets = prepareDedupDatabaseTargets(jobId, populateOption);
            if (targets == TargetsResult::Failed) return false;
            if (targets == TargetsResult::NothingToVerify) return true;
        }
    }
    removeUnreservedReaders(jobId, nullptr);
    return true;
}

// The archive-check marks of the jobs the attempt verifies: those on the
// job's media, or those whose check expired; then those of the job time
// window. Only a failed media mark fails the attempt.
bool AMChunkVerifyHandler::markJobsToVerify(const std::vector<int>& copies) {
    ArchiveCheckManager marks;
    if (!m_mediaIdList.empty()) {
        for (uint64_t mediaId : m_mediaIdList)
            for (int copyId : copies)
                if (marks.SetArchiveCheckStatusByMedia(static_cast<long>(mediaId), kToBeVerified, m_archGroupId,
                                                       copyId) != 0) {
                    setDatabaseFailure();
                    return false;
                }
    } else if (m_verifySelection & kExpiredJobs) {
        for (int copyId : copies) {
            const auto copy = m_copyInfoMap.find(copyId);
            if (copy == m_copyInfoMap.end() || copy->second.archCheckValidPeriod <= 0) continue;
            marks.SetArchiveCheckExpired(copyId, copy->second.archCheckValidPeriod,
                                         copy->second.archCheckValidPeriodType);
        }
    }
    const bool windowSet = m_verifyFromTime > 0 || (m_verifyTillTime > 0 && m_verifyTillTime != kOpenTillTime);
    if (!m_batchingSelected || !windowSet) return true;
    for (int copyId : copies) {
        const auto copy = m_copyInfoMap.find(copyId);
        const int policyId = copy != m_copyInfoMap.end() ? copy->second.archGroupId : m_archGroupId;
        marks.SetArchiveCheckStatusByTime(policyId, copyId, static_cast<long>(m_verifyFromTime),
                                          static_cast<long>(m_verifyTillTime), kSetMarks, kEveryJob, nullptr);
    }
    return true;
}

// A space reclamation that the operator started has the store validated and
// pruned at its next resynchronisation. Nothing here fails the attempt.
void AMChunkVerifyHandler::markStoreForResync(const std::string& tag, int jobId) {
    JMJobInfo job(nullptr);
    job.setIsolationType(4);
    job.setWhere("jobId = %ld", static_cast<long>(jobId));
    if (getOneRow(job, false, -1, 0) != 0 || job.getDataPtr()->initFrom != kStartedFromGui) return;
    EvDebug* log = getDebugHandler();
    log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId, "This is a GUI initiated DDB Space Reclamation Job");
    MMDebug storeLog;
    IDXSIDBStoreDB store(storeLog);
    DBtran tran;
    std::vector<MMDDBSetMaintenanceStatus_t> marked;
    if (store.SetMaintenanceStatus(m_sourceStoreId, false, true, kValidateAndPruneAtResync, &tran, marked) == 0 &&
        !marked.empty())
        log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId,
                         "Successfully set DDB Store [%d] for validation and pruning for next DDB Resync",
                         m_sourceStoreId);
}

AMChunkVerifyHandler::TargetsResult AMChunkVerifyHandler::prepareDedupDatabaseTargets(int jobId, int populateOption) {
    long long total = 0, processed = 0, toBeProcessed = 0;
    if (!getJobProgress(jobId, 0, total, processed, toBeProcessed)) return TargetsResult::Failed;
    if (total == 0) return TargetsResult::NothingToVerify;
    int pickV11SP20MAs = 0;
    if (!populateMediagentsForDDBDataVerification(pickV11SP20MAs)) return TargetsResult::Failed;
    if (populateOption == 0 && m_incrementalDdb == 1 && m_allowBackup == 0)
        m_event.MajorEvent(kIncrementalWithoutBackupsEvent, jobId, 0);
    return setStoreFlagForDDBDataVerification() ? TargetsResult::Ready : TargetsResult::Failed;
}
