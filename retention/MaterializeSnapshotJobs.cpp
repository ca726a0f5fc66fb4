// Picking, unpicking and checking single snapshot jobs for the backup copy,
// each one procedure run or table update.
#include <string>

#include "Db/Proc/archMaterializeSnapshotCheckPickedJobs.h"
#include "Db/Proc/archMaterializeSnapshotPickJobs.h"
#include "Db/Proc/archMaterializeSnapshotPickNewJob.h"
#include "Db/Proc/archMaterializeSnapshotUnpickByTime.h"
#include "Db/Proc/archMaterializeSnapshotUnpickJobs.h"
#include "Db/Tbl/JMJobSnapshotStats.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"
#include "retention/AMMaterializeSnapshotProp.h"
#include "retention/LocalTime.h"
#include "retention/PickedJobsDocument.h"
#include "retention/PickerProcedureRun.h"
#include "retention/SelectiveCopyNarrow.h"
#include "service/common/CallerOrOwnTran.h"
#include "service/common/CatalogReads.h"

namespace {

constexpr const char* kPickJobs = "AMMaterializeSnapshotProp::pickJobs()";
constexpr const char* kPickNewJob = "AMMaterializeSnapshotProp::pickNewJob()";
constexpr int kNoSnapCopy = 80;
constexpr int kLocalDeployment = 2;
constexpr int kMaterialized = 100;

// Tells pickNewJob for which backup levels the stored periods must be brought up to date before
// the new job is picked; other levels go straight to the procedure.
bool rollsForwardFirst(int backupLevel) { return backupLevel == 1 || backupLevel == 2 || backupLevel == 64; }

}  // namespace

// Two kinds of result share the returned int: a database code when the call fails, otherwise the
// procedure's own retVal, where nonzero is logged as an error. An empty list is still sent, as
// "<r></r>".
int AMMaterializeSnapshotProp::pickJobs(int archGroupId, std::vector<ArchiveJobId_t>& jobs) {
    const std::string document = retention::picker::pickedJobsDocument(jobs);
    ArchMaterializeSnapshotPickJobs pick(nullptr);
    pick.setValues(archGroupId, document.c_str());
    // Leaving here on every code but DB_OK, an empty result included, keeps retVal from being read
    // without a fetched row.
    if (const int rc = getOneRow(pick, false, -1, 0); rc != zk::db::DB_OK) return rc;
    const int retVal = pick.getDataPtr()->retVal;
    if (retVal != 0)
        log.Debug(kPickJobs,
                  "ArchMaterializeSnapshotPickJobs returned error code - [%d] for archGroupId [%d] jobList [%s]",
                  retVal, archGroupId, document.c_str());
    return retVal;
}

// Reports like pickJobs, a database code or else the procedure's retVal, but leaves the logging of
// a nonzero retVal to the caller.
int AMMaterializeSnapshotProp::unpickJobs(int archGroupId, std::vector<ArchiveJobId_t>& jobs, int unpickReason,
                                          int unpickOption) {
    const std::string document = retention::picker::pickedJobsDocument(jobs);
    ArchMaterializeSnapshotUnpickJobs unpick(nullptr);
    unpick.setValues(archGroupId, document.c_str(), unpickReason, unpickOption);
    if (const int rc = getOneRow(unpick, false, -1, 0); rc != zk::db::DB_OK) return rc;
    return unpick.getDataPtr()->retVal;
}

int AMMaterializeSnapshotProp::unpickJobsByTime(int archGroupId, long t, int unpickReason, DBtran* callerTran) {
    return retention::picker::runOnCallerOrOwn<ArchMaterializeSnapshotUnpickByTime>(callerTran, archGroupId,
                                                                                    seconds32(t), unpickReason);
}

int AMMaterializeSnapshotProp::pickNewJob(int jobId, int appId, int appType, long startDate, int backupLevel,
                                          int fullCycleNum, DBtran* callerTran) {
    // Cut to the minute once, so that the roll-forward and the pick procedure judge by the same
    // moment: 10:42:37 counts as 10:42:00 in both.
    const long long now = retention::localMinuteStart(zk::seams::nowSeconds());
    if (rollsForwardFirst(backupLevel)) {
        // A failed roll-forward stops the pick, which would otherwise work on outdated periods.
        // When the hourly pass is already claimed the call returns 0 at once and the pick goes
        // ahead.
        if (const int rc = updateAllPeriod(static_cast<long>(now)); rc != 0) {
            log.Debug(kPickNewJob, "updateAllPeriod returns failure, retCode[%d]", rc);
            return rc;
        }
    }
    return retention::picker::runOnCallerOrOwn<ArchMaterializeSnapshotPickNewJob>(
        callerTran, jobId, appId, appType, seconds32(startDate), backupLevel, fullCycleNum, seconds32(now));
}

int AMMaterializeSnapshotProp::unpickOldJobs(int appId, int jobId, DBtran*) {
    amhx::CallerOrOwnTran own(tran);
    if (const int rc = own.start(); rc != zk::db::DB_OK) return rc;
    JMJobSnapshotStats stats(own.get());
    // The comparison is strict, so for jobId 50 job 49 can be disabled but 50 itself is not. Rows
    // that already have the low bit set are passed over.
    stats.setWhere("appId = %d AND jobId < %d AND materializationStatus IN (101, 102, 103) AND (disabled & 1) = 0",
                   appId, jobId);
    // Only the low bit is added and the other bits of disabled survive: a value of 4 becomes 5.
    if (const int rc = stats.rowUpdate("disabled = (disabled | 1)"); rc != zk::db::DB_OK) {
        own.rollback();
        return rc;
    }
    return own.commit();
}

// Returns the procedure's retVal, or -1 when it could not be read. The kNoSnapCopy result is
// logged but still handed back, so the caller has to deal with it.
int AMMaterializeSnapshotProp::checkPickedJobs(int archGroupId, DBtran* callerTran) {
    ArchMaterializeSnapshotCheckPickedJobs check(callerTran ? callerTran : tran);
    check.setValues(archGroupId);
    if (const int rc = getOneRow(check, false, -1, 0); rc != zk::db::DB_OK) {
        log.debug("checkPickedJobs failed. %s", check.getErrorStr(rc));
        return -1;
    }
    const int retVal = check.getDataPtr()->retVal;
    if (retVal == kNoSnapCopy)
        log.debug("checkPickedJobs for moving snap to media: No snap copy for archGroupId [%d].", archGroupId);
    return retVal;
}

// Returns 0 when the answer in moved is valid and 1 when the read failed. Both outputs are cleared
// first, so a failed read leaves moved false and archGroupId 0.
int AMMaterializeSnapshotProp::hasLastSnapJobMovedToTape(int appId, bool& moved, int& archGroupId) {
    moved = false;
    archGroupId = 0;
    JMJobSnapshotStats stats(nullptr);
    stats.setIsolationType(amhx::kIsolationNoTran);
    stats.setTop(1);
    // Descending order with a top of one makes the highest jobId decide alone: of jobs 12, 15 and
    // 18 only 18 is looked at.
    stats.setOrderBy("jobId DESC");
    stats.setWhere("appId = %d AND quadrelId = %d", appId, kLocalDeployment);
    const int rc = getOneRow(stats, false, -1, 0);
    // An application without a snapshot job has nothing left to move, so it counts as moved;
    // archGroupId stays 0 because no row names a group.
    if (rc == zk::db::DB_NO_DATA) {
        moved = true;
        return 0;
    }
    if (rc != zk::db::DB_OK) {
        log.debug("hasLastSnapJobMovedToTape: %s", stats.getErrorStr(rc));
        return 1;
    }
    archGroupId = stats.getDataPtr()->archGrpId;
    // Only status 100 counts as moved; the statuses 101 to 103 that unpickOldJobs selects give
    // false.
    moved = stats.getDataPtr()->materializationStatus == kMaterialized;
    return 0;
}
