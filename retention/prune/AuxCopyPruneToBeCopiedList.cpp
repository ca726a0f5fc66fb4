// The jobs still to be copied to a copy (status 101 to 103, not disabled
// there) and their claim by the auxiliary-copy job that copies them.
#include "Db/Tbl/JMJobDataStats.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "platform/db/DBResult.h"
#include "retention/prune/AuxCopyPruneManager.h"

using amhx::kIsolationNoTran;

namespace {
// Tested as a bit mask, so other bits of disabled don't matter: a row with disabled 2 still counts
// as to be copied, one with 3 does not.
constexpr int kDisabledOnCopy = 1;
constexpr const char* kListTag = "ArMgrHX::getToBeCopiedJobsByCopy";
constexpr const char* kClaimTag = "ArMgrHX::setAuxCopyJobId";
}  // namespace

// Empties jobIds before reading, so earlier contents never survive. When a fetch fails midway, the
// ids read up to then stay in the list beside the error code.
int AuxCopyPruneManager::getToBeCopiedJobsByCopy(long copyId, std::list<long>& jobIds) {
    jobIds.clear();
    JMJobDataStats stats(nullptr);
    stats.setIsolationType(kIsolationNoTran);
    stats.setWhere("archGrpCopyId = %lld AND status IN (101, 102, 103) AND (disabled & %d) <> %d",
                   amhx::idValue(static_cast<uint64_t>(copyId)), kDisabledOnCopy, kDisabledOnCopy);
    stats.setOrderBy("jobId DESC");
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(stats, &fetched, -1, 0)) == zk::db::DB_OK) jobIds.push_back(stats.getDataPtr()->jobId);
    // Running out of rows is the normal end of the loop, so a copy with nothing to copy gives 0
    // and an empty list.
    if (rc == zk::db::DB_NO_DATA) return 0;
    m_log.Debug(kListTag, "Failed to find to-be-copied jobs on copy [%ld] with error [%d]: %s", copyId, rc,
                stats.getErrorStr(rc));
    return rc;
}

// Claims the jobs with a single update rather than row by row. The filter does not look at
// auxCopyJobId, so a value set by an earlier claim is overwritten.
int AuxCopyPruneManager::setAuxCopyJobId(int auxCopyJobId, int copyId, DBtran* tran) {
    amhx::CallerOrOwnTran work(tran);
    int rc = work.start();
    if (rc != zk::db::DB_OK) {
        m_log.Debug(kClaimTag, "Failed to start transaction: %s", work.errorText(rc));
        return rc;
    }
    JMJobDataStats stats(work.get());
    // Selects the same rows as the list query: for a one-bit mask, "= 0" and "<> 1" agree.
    stats.setWhere("archGrpCopyId = %d AND status IN (101, 102, 103) AND (disabled & %d) = 0", copyId,
                   kDisabledOnCopy);
    // The cast matches the %ld in the variadic format.
    rc = stats.rowUpdate("auxCopyJobId = %ld", static_cast<long>(auxCopyJobId));
    if (rc != zk::db::DB_OK) {
        // Unlike the listing, finding no job is not a success here: the update is rolled back and
        // DB_NO_DATA goes to the caller.
        if (rc == zk::db::DB_NO_DATA)
            m_log.Debug(kClaimTag, "No to-be-copied job on copy [%d] exists in JMJobDataStats table.", copyId);
        else
            m_log.Debug(kClaimTag, "Failed to set AuxCopyJobId [%d] for to-be-copied jobs on copy [%d] with error "
                        "[%d]: %s", auxCopyJobId, copyId, rc, stats.getErrorStr(rc));
        work.rollback();
        return rc;
    }
    rc = work.commit();
    if (rc != zk::db::DB_OK) {
        m_log.Debug(kClaimTag, "Failed to commit transaction: [%d, %s]", rc, work.errorText(rc));
        return rc;
    }
    return 0;
}
