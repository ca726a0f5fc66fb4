// Manual retention of a job on a copy: disabled bit 2 and its end time, set or
// cleared on the job and on every job linked to it as a child, in one
// transaction, so that either all of them change or none.
#include "Db/Tbl/JMJobDataLink.h"
#include "Db/Tbl/JMJobDataStats.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "platform/db/DBResult.h"
#include "retention/prune/AuxCopyPruneManager.h"

namespace {

constexpr const char* kTag = "ArMgrHX::setJobRetention";
constexpr const char* kJobOnCopy = "jobId = %lld AND quadrelId = %lld AND archGrpCopyId = %lld ";

// Sets or clears the mark on one job's rows of the copy: the update's status
// (100 when the job has no row there).
int markJob(bool set, long long jobId, long long quadrelId, long long copyId, long endTime, JMJobDataStats& stats) {
    stats.setWhere(kJobOnCopy, jobId, quadrelId, copyId);
    if (set) return stats.rowUpdate("disabled = (disabled | 2), manualRetentionEndTime = %lld",
                                    static_cast<long long>(endTime));
    return stats.rowUpdate("disabled = (disabled & ~2), manualRetentionEndTime = 0");
}

}  // namespace

int AuxCopyPruneManager::setJobRetentionFlag(bool set, long jobId, long quadrelId, long copyId, long endTime,
                                             DBtran* tran) {
    amhx::CallerOrOwnTran work(tran);
    int rc = work.start();
    if (rc != zk::db::DB_OK) {
        m_log.Debug(kTag, "Failed to start transaction: %s", work.errorText(rc));
        return rc;
    }
    // The ids as their 32-bit columns hold them.
    const long long job = amhx::idValue(static_cast<uint64_t>(jobId));
    const long long deployment = amhx::idValue(static_cast<uint64_t>(quadrelId));
    const long long copy = amhx::idValue(static_cast<uint64_t>(copyId));
    JMJobDataStats stats(work.get());
    rc = markJob(set, job, deployment, copy, endTime, stats);
    if (rc != zk::db::DB_OK) {
        m_log.Debug(kTag, "Failed to update job [%ld] copy [%ld] with error [%d]: %s", jobId, copyId, rc,
                    stats.getErrorStr(rc));
        work.rollback();
        return rc;
    }
    JMJobDataLink links(work.get());
    links.setWhere("parentJobId = %lld AND quadrelId = %lld", job, deployment);
    int fetched = 0;
    while ((rc = getNextRow(links, &fetched, -1, 0)) == zk::db::DB_OK) {
        const int child = links.getDataPtr()->childJobId;
        if (child == 0) continue;
        const int marked = markJob(set, child, deployment, copy, endTime, stats);
        if (marked != zk::db::DB_OK) {
            m_log.Debug(kTag, "Failed to retend job [%d] copy [%ld] with error [%d]: %s", child, copyId, marked,
                        stats.getErrorStr(marked));
            links.closeCursor();
            work.rollback();
            return marked;
        }
    }
    if (rc != zk::db::DB_NO_DATA) {
        m_log.Debug(kTag, "%s", links.getErrorStr(rc));
        work.rollback();
        return rc;
    }
    rc = work.commit();
    if (rc != zk::db::DB_OK) {
        m_log.Debug(kTag, "Failed to commit transaction: [%d, %s]", rc, work.errorText(rc));
        return rc;
    }
    return 0;
}

int AuxCopyPruneManager::setJobRetention(long jobId, long quadrelId, long copyId, long endTime, DBtran* tran) {
    return setJobRetentionFlag(true, jobId, quadrelId, copyId, endTime, tran);
}

int AuxCopyPruneManager::resetJobRetention(long jobId, long quadrelId, long copyId, DBtran* tran) {
    return setJobRetentionFlag(false, jobId, quadrelId, copyId, 0, tran);
}
