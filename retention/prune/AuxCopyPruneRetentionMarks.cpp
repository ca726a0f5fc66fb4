// The extended-retention marks of full backups: which rules of a copy keep a
// new full, the matching correction of the subclient's previous full there,
// and the look-ups of the job copies that a rule keeps.
//
// A rule of kind 2 keeps every full. For a calendar rule the copy's basic
// rule decides which full of a period is kept: with extend-first, the new full
// is kept when the previous one ended before the current period began; else
// the last full of a period is kept, so the previous full keeps the mark only
// when it ended in an earlier period, and the new one takes it unless the next
// scheduled full (asked for on copies of type 1 only) falls in the same period.
#include <vector>

#include "Db/Cursor/archExtFullByAppCopy.h"
#include "Db/Tbl/JMJobDataStats.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/WholeRows.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"
#include "retention/extended/AMExtendedPeriod.h"
#include "retention/extended/AMJobRetentionFlags.h"
#include "retention/prune/AuxCopyPruneManager.h"

namespace {

constexpr int kAllFullsRule = 2;
constexpr int kScheduledCopyType = 1;
constexpr int kFlagBits = 0x3FF;
constexpr const char* kGetTag = "getRetentionFlagsForJob";
constexpr const char* kSetTag = "setRetentionFlagsForJob";
constexpr const char* kCopyListTag = "getCopyListForJobRetentionFlags";
constexpr const char* kAuxListTag = "getExtRetJobListForAuxCopy";
// Full backups on a copy that are there or to be copied, neither disabled nor aged.
constexpr const char* kKeptFullsOfJob =
    "jobId = %d AND quadrelId = %d AND dataType = 1 AND status IN (100, 102, 103) AND (disabled & (1 + 256)) = 0 "
    "AND retentionFlags > 1";

bool isOracleLike(int appType) {
    switch (appType) {
        case 2: case 3: case 22: case 23: case 61: case 79: case 80: return true;
        default: return false;
    }
}

// Oracle-like subclients count their log fulls, every other one its fulls.
bool countsAsFull(bool oracleLike, int backupLevel) {
    if (oracleLike) return backupLevel == 1024 || backupLevel == 32768;
    return backupLevel == 1 || backupLevel == 64 || backupLevel == 128;
}

struct PreviousFull {
    int jobId = 0;
    int quadrelId = 0;
    int endTime = 0;
    int disabled = 0;
    int status = 0;
    int flags = 0;
};

}  // namespace

// The deployment does not narrow the search: the previous full is the
// subclient's, whichever deployment ran it.
int AuxCopyPruneManager::getRetentionFlagsForJob(int jobId, int /*quadrelId*/, int backupLevel, int appId,
                                                 int appType, int copyId, int& flags, DBtran* tran) {
    flags = 0;
    const bool oracleLike = isOracleLike(appType);
    if (!countsAsFull(oracleLike, backupLevel)) return 0;
    AMExtendedPeriod periods;
    if (periods.initialize(copyId, tran) < 0) {
        m_log.Debug(kGetTag, "CopyId [%d]: Failed to initialize AMExtendedPeriod.", copyId);
        return -1;
    }
    if (periods.noExtendedRule()) return 0;

    int copyType = 0;
    if (!periods.extendFirst()) {
        ArchGroupCopy_t copy;
        if (amhx::readCopyRow(m_log, copyId, copy, tran) != 0) return -1;
        copyType = copy.type;
    }

    PreviousFull previous;
    ArchExtFullByAppCopy fulls(tran);
    amhx::readOutsideTran(fulls, tran);
    fulls.setValues(appId, appType, copyId, oracleLike ? 1 : 0);
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(fulls, &fetched, -1, 0)) == zk::db::DB_OK) {
        const ArchExtFullByAppCopy_t& row = *fulls.getDataPtr();
        if (row.JobId == jobId) continue;
        previous = {row.JobId, row.QuadrelId, row.EndTime, row.DataDisabled, row.DataStatus, row.RetentionFlags};
        fulls.closeCursor();
        break;
    }
    if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) {
        m_log.Debug(kGetTag, "AppId [%d] CopyId [%d]: Failed with error [%d] [%s]", appId, copyId, rc,
                    fulls.getErrorStr(rc));
        return -1;
    }

    std::vector<EXTENDED_Rule_t> rules;
    periods.getExtendedRules(rules);
    for (const EXTENDED_Rule_t& rule : rules) {
        const int kind = static_cast<int>(rule.getRule());
        if (kind == kAllFullsRule) {
            flags |= kAllFullsRule;
            continue;
        }
        const int64_t periodStart = periods.getPeriodStartTime(kind, zk::seams::nowSeconds());
        const bool previousInEarlierPeriod = periodStart > previous.endTime;
        if (periods.extendFirst()) {
            if (previousInEarlierPeriod) flags |= kind;
            continue;
        }
        if (previousInEarlierPeriod)
            previous.flags |= kind;
        else
            previous.flags &= (kind ^ kFlagBits);
        long next = 0;
        if (copyType == kScheduledCopyType) getNextFullScheduled(appId, false, true, next, tran, 0);
        if (next == 0 || periodStart < periods.getPeriodStartTime(kind, next)) flags |= kind;
    }

    if (previous.jobId > 0) {
        AMJobRetentionFlags marks;
        marks.init(previous.jobId, previous.quadrelId, copyId, appId, previous.disabled, previous.status, 0, 0, 0);
        marks.setRetentionFlags(previous.flags);
        if (marks.setRetentionFlags(tran) != 0) {
            m_log.Debug(kGetTag, "Failed to reset retentionFlags for previous full.");
            return -1;
        }
    }
    return 0;
}

int AuxCopyPruneManager::setRetentionFlagsForJob(int jobId, int quadrelId, int backupLevel, int appId, int appType,
                                                 DBtran* tran) {
    JMJobDataStats stats(tran);
    amhx::readOutsideTran(stats, tran);
    stats.setWhere("jobId = %d AND quadrelId = %d AND dataType = 1 AND status IN (100, 101, 102, 103) AND "
                   "(disabled & (1 + 256)) = 0",
                   jobId, quadrelId);
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(stats, &fetched, -1, 0)) == zk::db::DB_OK) {
        const JMJobDataStats_t row = *stats.getDataPtr();
        int flags = 0;
        if (getRetentionFlagsForJob(jobId, quadrelId, backupLevel, appId, appType, row.archGrpCopyId, flags, tran) !=
            0) {
            stats.closeCursor();
            return -1;
        }
        AMJobRetentionFlags marks;
        marks.init(row.jobId, row.quadrelId, row.archGrpCopyId, appId, row.disabled, row.status, 0, 0, 0);
        marks.setRetentionFlags(flags);
        if (marks.setRetentionFlags(tran) != 0) {
            stats.closeCursor();
            return -1;
        }
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    m_log.Debug(kSetTag, "%s", stats.getErrorStr(rc));
    return -1;
}

int AuxCopyPruneManager::getCopyListForJobRetentionFlags(std::vector<int>& copyIds, int jobId, int quadrelId,
                                                         DBtran* tran) {
    copyIds.clear();
    JMJobDataStats stats(tran);
    amhx::readOutsideTran(stats, tran);
    stats.setWhere(kKeptFullsOfJob, jobId, quadrelId);
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(stats, &fetched, -1, 0)) == zk::db::DB_OK)
        copyIds.push_back(stats.getDataPtr()->archGrpCopyId);
    if (rc == zk::db::DB_NO_DATA) return 0;
    m_log.Debug(kCopyListTag, "%s", stats.getErrorStr(rc));
    return -1;
}

int AuxCopyPruneManager::getExtRetJobListForAuxCopy(std::vector<JobCopy_t>& jobs, int auxCopyJobId, DBtran* tran) {
    jobs.clear();
    JMJobDataStats stats(tran);
    amhx::readOutsideTran(stats, tran);
    stats.setWhere("auxCopyJobId = %d AND quadrelId = %d AND dataType = 1 AND status IN (100, 102, 103) AND "
                   "(disabled & (1 + 256)) = 0 AND retentionFlags > 1",
                   auxCopyJobId, kLocalDeployment);
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(stats, &fetched, -1, 0)) == zk::db::DB_OK) {
        const JMJobDataStats_t& row = *stats.getDataPtr();
        jobs.push_back({row.jobId, row.quadrelId, row.archGrpCopyId});
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    m_log.Debug(kAuxListTag, "%s", stats.getErrorStr(rc));
    return -1;
}
