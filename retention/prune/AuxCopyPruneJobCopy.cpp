// One job on one copy: its deletion (which may force the subclient's next
// backup), its bad and good marks, and whether it has valid archive files of a
// file type.
#include "Db/Proc/deleteBackupByJobCopy.h"
#include "Db/Tbl/JMJobDataStats.h"
#include "Db/Tbl/archFile.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "frame/records/Status.h"
#include "platform/clients/AppTypes.h"
#include "platform/clients/ArMgrDBInterface.h"
#include "platform/db/DBResult.h"
#include "retention/prune/AuxCopyPruneManager.h"

using amhx::kStatusFailed;

using amhx::kIsolationNoTran;

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {

constexpr int kIncremental = 2;
constexpr int kDifferential = 4;
constexpr int kBadBit = 64;
// 1 | 64 = 65, the bits that markJobGoodOnCopy clears together.
constexpr int kDisabledAndBadBits = 1 | kBadBit;

// Commits the own transaction (nothing with a caller's): 0 or its status, logged.
int commitOwn(amhx::CallerOrOwnTran& effective, EvEvent& log, const char* tag) {
    // The commit's own status is handed back, whereas a failed start is reported by the callers as
    // kStatusFailed.
    const int rc = effective.commit();
    if (rc != DB_OK) log.Debug(tag, "Error committing transaction: [%d, %s]", rc, effective.errorText(rc));
    return rc;
}

}  // namespace

// Deletes the job first and then, for a primary copy, decides what the subclient's next backup
// must be. Both steps come before the one commit, so a failure on the way takes the deletion back.
int AuxCopyPruneManager::deleteJobCopy(int jobId, int quadrelId, int copyId, int primaryCopy, int appType,
                                       DBtran* tran) {
    constexpr const char* kTag = "ArMgrHX::pruneJobCopy";
    amhx::CallerOrOwnTran effective(tran);
    int rc = effective.start();
    if (rc != DB_OK) {
        m_log.Debug(kTag, "Error starting transaction: %s", effective.errorText(rc));
        return kStatusFailed;
    }
    DeleteBackupByJobCopy proc(effective.get());
    proc.setValues(jobId, quadrelId, copyId);
    if ((rc = getOneRow(proc, false, -1, 0)) != DB_OK) {
        m_log.Debug(kTag, "Failed to prune jobId [%d] quadrelId [%d] copyId [%d]: %s", jobId, quadrelId, copyId,
                    proc.getErrorStr(rc));
        effective.rollback();
        return rc;
    }
    // The fetch can succeed while the procedure reports its own error, so any value other than 0
    // is rolled back and returned unchanged.
    if (const int retVal = proc.getDataPtr()->retVal; retVal != 0) {
        effective.rollback();
        m_log.Debug(kTag, "Stored procedure DeleteBackupByJobCopy returns error [%d]", retVal);
        return retVal;
    }
    m_log.Debug(kTag, "JobId [%d] QuadrelId [%d] CopyId [%d] is pruned successfully!", jobId, quadrelId, copyId);

    // Without the job, the next backup of a subclient must not build on the
    // last full cycle of its primary copy.
    if (primaryCopy != 0 && appType != kDisasterRecoveryAppType) {
        int appId = 0, backupSetId = 0, appTypeId = 0, backupLevel = 0;
        bool beforeLastDiff = false;
        const int inLastCycle =
            isJobInLastFullCycle(jobId, quadrelId, appId, backupSetId, appTypeId, backupLevel, beforeLastDiff);
        // Without knowing the cycle, the code cannot tell whether the next backup must be forced,
        // so the deletion is undone rather than left without that follow-up.
        if (inLastCycle < 0) {
            effective.rollback();
            return -1;
        }
        const bool incrOrDiff = backupLevel == kIncremental || backupLevel == kDifferential;
        // For a job in the last cycle: an incremental (2) or differential (4) with the setting on
        // forces a differential, or nothing when a later differential exists. With the setting
        // off, or for any other level such as a full, the next backup is forced to be a full. A
        // job outside the cycle forces nothing.
        if (inLastCycle == 1 && incrOrDiff && forceDiffOnDeletingIncrDiffJobOfLastFullCycle()) {
            // A later differential of the cycle already holds what the job held.
            if (!beforeLastDiff) forceNextBackupAsDiff(appId, backupSetId, appTypeId, effective.get());
        } else if (inLastCycle == 1) {
            forceNextBackupAsFull(appId, backupSetId, appTypeId, effective.get());
        }
    }
    return commitOwn(effective, m_log, kTag);
}

int AuxCopyPruneManager::markJobBadOnCopy(int jobId, int quadrelId, int copyId, DBtran* tran, int kind) {
    ArMgrDBInterface platform;
    return platform.markJobBadOnCopy(jobId, quadrelId, copyId, tran, kind);
}

// Works by a single update on the job's rows for this copy. Having no bad row is not an error, so
// calling it again on a good job changes nothing and succeeds.
int AuxCopyPruneManager::markJobGoodOnCopy(int jobId, int quadrelId, int copyId, DBtran* tran) {
    constexpr const char* kTag = "ArMgrHX::markJobGoodOnCopy";
    amhx::CallerOrOwnTran effective(tran);
    int rc = effective.start();
    if (rc != DB_OK) {
        m_log.Debug(kTag, "Error starting transaction: %s", effective.errorText(rc));
        return kStatusFailed;
    }
    JMJobDataStats rows(effective.get());
    // Only rows with bit 64 are touched, so a row that is disabled but not bad (value 1) stays
    // disabled.
    rows.setWhere("jobId = %d AND quadrelId = %d AND archGrpCopyId = %d AND (disabled & %d) <> 0", jobId, quadrelId,
                  copyId, kBadBit);
    // The mask keeps all other bits: 65 becomes 0, and 66 becomes 2.
    rc = rows.rowUpdate("disabled = (disabled & %d)", ~kDisabledAndBadBits);
    // No matching row goes on to the commit, so that a transaction started here is still ended.
    if (rc != DB_OK && rc != DB_NO_DATA) {
        m_log.Debug(kTag, "Failed to mark jobId [%d] quadrelId [%d] copyId [%d] good: %s", jobId, quadrelId, copyId,
                    rows.getErrorStr(rc));
        effective.rollback();
        return rc;
    }
    return commitOwn(effective, m_log, kTag);
}

// One fetched row is enough for the answer. False means "no such file" only when status is 0;
// otherwise the read failed and the answer is unknown.
bool AuxCopyPruneManager::jobHasFileType(int jobId, int quadrelId, int fileType, int& status) {
    constexpr const char* kTag = "ArMgrHX::jobHasFileType";
    ArchFile files(nullptr);
    files.setIsolationType(kIsolationNoTran);
    files.setWhere("jobId = %d AND quadrelId = %d AND fileType = %d AND isValid = 1", jobId, quadrelId, fileType);
    int rc = files.openCursor();
    if (rc != DB_OK) {
        status = rc;
        m_log.Debug(kTag, "openCursor() failed: %s", files.getErrorStr(rc));
        return false;
    }
    rc = files.fetchCursor(false);
    // No row is a valid answer, so it is turned into 0 and not passed on as an error.
    status = rc == DB_NO_DATA ? 0 : rc;
    if (rc != DB_OK && rc != DB_NO_DATA) m_log.Debug(kTag, "fetchCursor() failed: %s", files.getErrorStr(rc));
    // Reached after a failed fetch too, so an opened cursor is closed on each path; the error text
    // is taken before closing.
    files.closeCursor();
    return rc == DB_OK;
}
