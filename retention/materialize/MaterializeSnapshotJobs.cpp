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
#include "retention/LocalTime.h"
#include "retention/materialize/AMMaterializeSnapshotProp.h"
#include "retention/materialize/SnapJobStats.h"
#include "retention/picker/PickedJobsDocument.h"
#include "retention/picker/PickerProcedureRun.h"
#include "retention/selective/SelectiveCopyNarrow.h"

namespace {

constexpr const char* kPickJobs = "AMMaterializeSnapshotProp::pickJobs()";
constexpr const char* kPickNewJob = "AMMaterializeSnapshotProp::pickNewJob()";

// Backup levels for which pickNewJob brings the periods up to date before it records the job; for
// other levels it records the job at once.
bool rollsForwardFirst(int backupLevel) { return backupLevel == 1 || backupLevel == 2 || backupLevel == 64; }

}  // namespace

// Has two kinds of failure in one return value: a database code when the run gives no row, else
// the procedure's own retVal. The row may be read only after DB_OK, hence the early return. Only
// the second kind is logged here, so a caller that wants database errors in the log must write
// them itself.
int AMMaterializeSnapshotProp::pickJobs(int archGroupId, std::vector<ArchiveJobId_t>& jobs) {
    const std::string document = amhx::retention::picker::pickedJobsDocument(jobs);
    ArchMaterializeSnapshotPickJobs pick(nullptr);
    pick.setValues(archGroupId, document.c_str());
    if (const int rc = getOneRow(pick, false, -1, 0); rc != zk::db::DB_OK) return rc;
    const int retVal = pick.getDataPtr()->retVal;
    if (retVal != 0)
        log.Debug(kPickJobs,
                  "ArchMaterializeSnapshotPickJobs returned error code - [%d] for archGroupId [%d] jobList [%s]",
                  retVal, archGroupId, document.c_str());
    return retVal;
}

// Works like pickJobs, but a retVal other than 0 is not logged, only returned.
int AMMaterializeSnapshotProp::unpickJobs(int archGroupId, std::vector<ArchiveJobId_t>& jobs, int unpickReason,
                                          int unpickOption) {
    const std::string document = amhx::retention::picker::pickedJobsDocument(jobs);
    ArchMaterializeSnapshotUnpickJobs unpick(nullptr);
    unpick.setValues(archGroupId, document.c_str(), unpickReason, unpickOption);
    if (const int rc = getOneRow(unpick, false, -1, 0); rc != zk::db::DB_OK) return rc;
    return unpick.getDataPtr()->retVal;
}

int AMMaterializeSnapshotProp::unpickJobsByTime(int archGroupId, long t, int unpickReason, DBtran* callerTran) {
    return amhx::retention::picker::runOnCallerOrOwn<ArchMaterializeSnapshotUnpickByTime>(callerTran, archGroupId,
                                                                                    seconds32(t), unpickReason);
}

int AMMaterializeSnapshotProp::pickNewJob(int jobId, int appId, int appType, long startDate, int backupLevel,
                                          int fullCycleNum, DBtran* callerTran) {
    // One clock value, cut to the start of its minute, serves both the roll-forward and the
    // procedure, so the two cannot disagree about the moment of the pick.
    const long long now = amhx::retention::localMinuteStart(zk::seams::nowSeconds());
    if (rollsForwardFirst(backupLevel)) {
        // A failure here ends the call before the job is recorded. The roll-forward is not handed
        // callerTran, and it also answers 0 when this hour's run was already done.
        if (const int rc = updateAllPeriod(static_cast<long>(now)); rc != 0) {
            log.Debug(kPickNewJob, "updateAllPeriod returns failure, retCode[%d]", rc);
            return rc;
        }
    }
    return amhx::retention::picker::runOnCallerOrOwn<ArchMaterializeSnapshotPickNewJob>(
        callerTran, jobId, appId, appType, seconds32(startDate), backupLevel, fullCycleNum, seconds32(now));
}

// The third parameter has no name, so tran below is the object's own member. The bound is strict:
// with jobId 500, job 480 can be withdrawn and job 500 itself stays. Rows whose disabled bit 1 is
// already set are left out, so a second call with the same arguments finds none of the rows the
// first one withdrew.
int AMMaterializeSnapshotProp::unpickOldJobs(int appId, int jobId, DBtran*) {
    return amhx::retention::picker::withdrawSnapJobs<JMJobSnapshotStats>(
        tran, "appId = %d AND jobId < %d AND materializationStatus IN (101, 102, 103) AND (disabled & 1) = 0", appId,
        jobId);
}

int AMMaterializeSnapshotProp::checkPickedJobs(int archGroupId, DBtran* callerTran) {
    // The caller's transaction comes first, so that picks it has not yet committed can be seen by
    // the check; without one the object's transaction is used.
    ArchMaterializeSnapshotCheckPickedJobs check(callerTran ? callerTran : tran);
    check.setValues(archGroupId);
    return amhx::retention::picker::checkedPickedJobs(check, log, archGroupId);
}

int AMMaterializeSnapshotProp::hasLastSnapJobMovedToTape(int appId, bool& moved, int& archGroupId) {
    // The member pointer tells the shared template which status column of the job row to judge.
    return amhx::retention::picker::lastSnapJobDone<JMJobSnapshotStats>(log, &JMJobSnapshotStats_t::materializationStatus,
                                                                  appId, moved, archGroupId);
}
