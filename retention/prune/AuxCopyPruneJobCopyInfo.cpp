// The two ends of a job's life on the secondary copies: its job-copy
// information when the backup is recorded, and the copied marks when an
// auxiliary-copy job has taken it to a copy.
#include "Db/Proc/archJobCopyInfoInsert.h"
#include "Db/Proc/markCopiedJobCopies.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "retention/prune/AuxCopyPruneManager.h"

using amhx::kStatusFailed;

namespace {
constexpr const char* kMarkTag = "ArMgrHX::markCopiedJobCopies";
}  // namespace

// Gathers the two derived times, today's midnight and the next scheduled full, and then inserts
// them with the caller's values through one procedure call. A failed look-up, start or insert
// gives kStatusFailed, but a failed commit returns its own status.
int AuxCopyPruneManager::createJobCopyInfo(int jobId, int appId, int appType, int callerValue, long startDate,
                                           int backupLevel, int fullCycleNum, DBtran* tran) {
    amhx::CallerOrOwnTran work(tran);
    ArchJobCopyInfoInsert insert(work.get());
    // Taken from the current clock and not from startDate, so a backup that began yesterday and is
    // recorded today gets today's midnight.
    const int64_t dayStart = amhx::retention::localMidnight(zk::seams::nowSeconds());
    long nextFull = 0;
    // Looked up before the transaction starts, so a failure here can return with nothing to roll
    // back.
    if (getNextFullScheduled(appId, false, false, nextFull, nullptr, 0) != 0) return kStatusFailed;
    int rc = work.start();
    if (rc != zk::db::DB_OK) {
        m_log.debug("Error starting transaction in ArMgrHX::createJobCopyInfo(): %s", work.errorText(rc));
        return kStatusFailed;
    }
    // The procedure keeps times as 32-bit seconds.
    insert.setValues(jobId, appId, appType, callerValue, static_cast<int>(startDate), backupLevel, fullCycleNum,
                     static_cast<int>(nextFull), static_cast<int>(dayStart));
    int fetched = 0;
    // Only the fetch status is checked; no return value is read from the row.
    rc = getNextRow(insert, &fetched, -1, 0);
    if (rc != zk::db::DB_OK) {
        m_log.debug("Error creating JMJobCopyInfo table entries for job [%d] appId [%d] appType [%d] startDate [%lu] "
                    "backupLevel [%d] fullCycleNum [%d]: %s",
                    jobId, appId, appType, static_cast<unsigned long>(startDate), backupLevel, fullCycleNum,
                    insert.getErrorStr(rc));
        work.rollback();
        return kStatusFailed;
    }
    rc = work.commit();
    if (rc != zk::db::DB_OK) {
        m_log.debug("AuxCopyPruneManager::createJobCopyInfo: Error committing transaction in "
                    "ArMgrHX::createJobCopyInfo(): [%d, %s]",
                    rc, work.errorText(rc));
        return rc;
    }
    return 0;
}

// Makes one procedure call with no transaction passed in, stamped with the current time in 32-bit
// seconds. The procedure's value is reduced to three results, so callers must tell 1, some jobs
// still to copy, from -1, a failure.
int AuxCopyPruneManager::markCopiedJobCopies(int quadrelId, int archGroupId, int copyId, int auxCopyJobId) {
    MarkCopiedJobCopies mark(nullptr);
    mark.setValues(quadrelId, archGroupId, copyId, auxCopyJobId, static_cast<int>(zk::seams::nowSeconds()));
    int fetched = 0;
    const int rc = getNextRow(mark, &fetched, -1, 0);
    if (rc != zk::db::DB_OK) {
        m_log.Debug(kMarkTag, "Failed with error [%d]: %s", rc, mark.getErrorStr(rc));
        return -1;
    }
    // Below 0 is the procedure's own database error, above 0 means jobs not fully copied, and 0
    // means that all are copied. A value of 3 is returned as 1, so the amount is lost to the
    // caller.
    const int left = mark.getDataPtr()->retVal;
    if (left < 0) {
        m_log.Debug(kMarkTag, "Database error");
        return -1;
    }
    if (left > 0) {
        m_log.Debug(kMarkTag, "Some backup jobs are not fully copied to copy [%d]", copyId);
        return 1;
    }
    return 0;
}
