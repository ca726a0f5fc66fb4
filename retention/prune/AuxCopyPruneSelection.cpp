// Selection of a finished backup for the secondary copies: the selection
// calendars are brought up to date for the levels that selective copies can
// take, and the catalogue's selection chooses the copies and records the
// choice. Both write in the caller's transaction when there is one (a
// transaction of their own would wait for the caller's write lock); nothing is
// started, committed or rolled back here.
#include "Db/Proc/SelectJobForAuxCopy.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/StatsDBModifiedTime.h"
#include "platform/log/DebugLevels.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "retention/selective/AMSelectiveCopy.h"
#include "retention/selective/SelectiveCopyNarrow.h"

namespace {

constexpr const char* kTag = "ArMgrHX::selectJobForAuxCopy";
constexpr int kNeverSelected = 512;

// The levels after which a selective copy may take the job.
bool refreshesCalendars(int backupLevel) {
    for (int level : {1, 2, 64, 1024, 0x8000})
        if (backupLevel == level) return true;
    return false;
}

}  // namespace

int AuxCopyPruneManager::selectJobForAuxCopy(int jobId, int appId, int appType, int startDate, int backupLevel,
                                             int fullCycleNum, DBtran* tran) {
    if (backupLevel == kNeverSelected) return 0;
    const long today = static_cast<long>(amhx::retention::localMinuteStart(zk::seams::nowSeconds()));
    if (refreshesCalendars(backupLevel)) {
        if (const int rc = AMSelectiveCopy::updateAllPeriod(today, tran); rc != 0) {
            m_log.Debug(kTag, "AMSelectiveCopy::updateAllPeriod returns failure, retCode[%d]", rc);
            return rc;
        }
    }
    long nextFullTime = 0;
    getNextFullScheduled(appId, true, true, nextFullTime, nullptr, jobId);  // a failed look-up leaves 0

    SelectJobForAuxCopy selection(tran);
    selection.setValues(jobId, appId, appType, startDate, backupLevel, fullCycleNum, seconds32(nextFullTime),
                        seconds32(today), static_cast<int>(setStatsDBModifiedTime(0)));
    const SelectJobForAuxCopy_t& row = *selection.getDataPtr();
    int fetched = 0;
    int rc = 0;
    while ((rc = getNextRow(selection, &fetched, -1, 0)) == zk::db::DB_OK) {
        if (row.o_retVal != 0) {
            m_log.Error(kTag,
                        "Stored procedure SelectJobForAuxCopy for job [%d], appId [%d], appType [%d], startDate [%d], "
                        "backupLevel [%d], fullCycleNum [%d], nextFullTime [%ld], today [%ld] returned error code [%d]",
                        jobId, appId, appType, startDate, backupLevel, fullCycleNum, nextFullTime, today, row.o_retVal);
            return row.o_retVal;
        }
        if (row.o_jobId <= 0) continue;
        if (row.o_isSelectiveCopy > 0)
            m_log.Debug(kTag, "Selected job[%d], quadrelId[%d], dataType[%d] for selective copyId[%d]", row.o_jobId,
                        row.o_quadrelId, row.o_dataType, row.o_copyId);
        else
            m_log.DebugLvl(kTag, kDebugDetail, "Selected job[%d], quadrelId[%d], dataType[%d] for sync copyId[%d]",
                           row.o_jobId, row.o_quadrelId, row.o_dataType, row.o_copyId);
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    m_log.Error(kTag,
                "Error in stored procedure SelectJobForAuxCopy for job [%d], appId [%d], appType [%d], startDate [%d], "
                "backupLevel [%d], fullCycleNum [%d], nextFullTime [%ld], today [%ld]: [%d/%s]",
                jobId, appId, appType, startDate, backupLevel, fullCycleNum, nextFullTime, today, rc,
                selection.getErrorStr(rc));
    return rc;
}
