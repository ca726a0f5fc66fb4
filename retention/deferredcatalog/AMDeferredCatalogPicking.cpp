// Picking snapshot jobs for the deferred catalog: by list, by policy (the
// first or last full backup of each period), by the hourly pass over every
// policy, and the unpicking, withdrawal and checks of picked jobs.
#include "Db/Proc/archDeferredCatalogCheckPickedJobs.h"
#include "Db/Proc/archDeferredCatalogPickByPolicy.h"
#include "Db/Proc/archDeferredCatalogPickJobs.h"
#include "Db/Proc/archDeferredCatalogPickNewJob.h"
#include "Db/Proc/archDeferredCatalogUnpickByTime.h"
#include "Db/Proc/archDeferredCatalogUnpickJobs.h"
#include "Db/Tbl/JMJobSnapDeferredCatalogStats.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/SelectionRules.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "retention/deferredcatalog/AMDeferredCatalogProp.h"
#include "retention/materialize/SnapJobStats.h"
#include "retention/picker/PickedJobsDocument.h"
#include "retention/picker/PickerCandidateWalk.h"
#include "retention/picker/PickerProcedureRun.h"
#include "retention/picker/PickerPropertyPass.h"
#include "retention/picker/PickerWalk.h"
#include "retention/selective/SelectiveCopyNarrow.h"

namespace picker = amhx::retention::picker;

namespace {

constexpr const char* kPickByPolicyTag = "AMDeferredCatalogProp::pickJobsByPolicy";
using archmgr::catalog::values::kLastFull;
using amhx::retention::picker::kPassFailed;
using amhx::retention::picker::kPropNoRow;

// The hourly pick takes the enabled hourly, daily, weekly and monthly
// properties that have started and pick the last full of each period or copy
// from another than the policy's default snapshot copy.
constexpr const char* kHourlyPickWhere =
    "archGroupId IN (SELECT DCPROP.archGroupId FROM ArchDeferredCatalogProp DCPROP"
    " INNER JOIN archGroup AG ON DCPROP.archGroupId = AG.id"
    " WHERE DCPROP.enabled = 1 AND DCPROP.startTime <= %lld AND DCPROP.type IN (%d, %d, %d, %d)"
    " AND ((DCPROP.flags & %d) <> 0 OR (DCPROP.sourceCopyId != 0 AND DCPROP.sourceCopyId <> AG.defaultSnapCopy)))";

bool rollsPeriodsForward(int backupLevel) { return backupLevel == 1 || backupLevel == 2 || backupLevel == 64; }

// Runs a procedure that answers one row with retVal: the run's failure, else retVal.
template <class Procedure>
int retValOf(Procedure& procedure) {
    const int rc = getOneRow(procedure, false, -1, 0);
    return rc != zk::db::DB_OK ? rc : procedure.getDataPtr()->retVal;
}

}  // namespace

int AMDeferredCatalogProp::pickJobs(int archGroupId, std::vector<ArchiveJobId_t>& jobs) {
    const std::string document = picker::pickedJobsDocument(jobs);
    ArchDeferredCatalogPickJobs pick(nullptr);
    pick.setValues(archGroupId, document.c_str());
    return retValOf(pick);
}

int AMDeferredCatalogProp::unpickJobs(int archGroupId, std::vector<ArchiveJobId_t>& jobs, int unpickReason,
                                      int unpickFlags, DBtran* callerTran) {
    const std::string document = picker::pickedJobsDocument(jobs);
    ArchDeferredCatalogUnpickJobs unpick(callerTran);
    unpick.setValues(archGroupId, document.c_str(), unpickReason, unpickFlags);
    return retValOf(unpick);
}

int AMDeferredCatalogProp::unpickJobsByTime(int archGroupId, long time, int unpickReason, DBtran* callerTran) {
    return picker::runOnCallerOrOwn<ArchDeferredCatalogUnpickByTime>(callerTran, archGroupId, seconds32(time),
                                                                     unpickReason);
}

int AMDeferredCatalogProp::unpickOldJobs(int appId, int jobId, DBtran*) {
    return picker::withdrawSnapJobs<JMJobSnapDeferredCatalogStats>(
        tran, "appId = %d AND jobId < %d AND catalogStatus IN (101, 102, 103) AND (disabled & 1) = 0", appId, jobId);
}

int AMDeferredCatalogProp::pickNewJob(int jobId, int appId, int appType, long startDate, int backupLevel,
                                      int fullCycleNum, DBtran* callerTran) {
    const long now = static_cast<long>(amhx::retention::localMinuteStart(zk::seams::nowSeconds()));
    if (rollsPeriodsForward(backupLevel)) rollAllForward(now, callerTran);
    return picker::runOnCallerOrOwn<ArchDeferredCatalogPickNewJob>(callerTran, jobId, appId, appType,
                                                                   seconds32(startDate), backupLevel, fullCycleNum,
                                                                   seconds32(now));
}

int AMDeferredCatalogProp::pickJobsByPolicy() {
    const long now = static_cast<long>(amhx::retention::localMinuteStart(zk::seams::nowSeconds()));
    updateAllPeriod(now);
    if (lookupProp(0) != 0) return kPassFailed;
    // A policy without a property has no periods to pick in.
    if (status == kPropNoRow) return 0;
    return walkCandidates(now);
}

// Walks the policy's candidates subclient by subclient, picking each taken
// job at once on its own: 0, -1 when the candidates cannot be read or the
// periods cannot be stepped back, or the first failed pick (which ends it).
int AMDeferredCatalogProp::walkCandidates(long now) {
    const bool lastFull = (prop.flags & kLastFull) != 0;
    ArchDeferredCatalogPickByPolicy candidates(nullptr);
    candidates.setIsolationType(amhx::kIsolationNoTran);
    candidates.setValues(prop.archGroupId, seconds32(now), lastFull ? 1 : 0);
    picker::WalkVariant variant;
    variant.lastFull = lastFull;
    picker::PickerWalk walk(getNextPeriodEnd(), variant, picker::periodStepBack(*this),
                            [this](const picker::Candidate& job) {
                                std::vector<ArchiveJobId_t> one{ArchiveJobId_t{job.quadrelId, job.jobId}};
                                return pickJobs(prop.archGroupId, one);
                            });
    return picker::walkCandidateRows(candidates, walk, log, kPickByPolicyTag, prop.archGroupId);
}

int AMDeferredCatalogProp::pickLastFullOfPeriod(long time) {
    if (!pickLastFullStamp().claim()) return 0;
    updateAllPeriod(time);
    ArchDeferredCatalogProp properties(nullptr);
    amhx::readOutsideTran(properties, tran);
    properties.setWhere(kHourlyPickWhere, static_cast<long long>(time), picker::kHourly, picker::kDaily,
                        picker::kWeekly, picker::kMonthly, kLastFull);
    return picker::pickEachProperty(*this, properties, log, "pickLastFullOfPeriod");
}

int AMDeferredCatalogProp::checkPickedJobs(int archGroupId, DBtran* callerTran) {
    DBtran* on = callerTran ? callerTran : tran;
    ArchDeferredCatalogCheckPickedJobs check(on);
    amhx::readOutsideTran(check, on);
    check.setValues(archGroupId);
    return picker::checkedPickedJobs(check, log, archGroupId);
}

int AMDeferredCatalogProp::hasLastSnapJobMovedToTape(int appId, bool& moved, int& archGroupId) {
    return picker::lastSnapJobDone<JMJobSnapDeferredCatalogStats>(log, &JMJobSnapDeferredCatalogStats_t::catalogStatus,
                                                                  appId, moved, archGroupId);
}
