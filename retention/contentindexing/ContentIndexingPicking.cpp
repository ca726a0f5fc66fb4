// Picking jobs for content indexing: the flag of one job, the time-based
// unpick of a policy's archive files, new jobs as they come, and the first or
// last full backup of each period by policy, by client and by the hourly pass.
#include <algorithm>
#include <iterator>

#include "Db/Proc/archContentIndexingNewJob.h"
#include "Db/Proc/archContentIndexingPickJobs.h"
#include "Db/Proc/archContentIndexingSetFlag.h"
#include "Db/Tbl/archFile.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/SelectionRules.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "retention/contentindexing/AMContentIndexingProp.h"
#include "retention/picker/PickerCandidateWalk.h"
#include "retention/picker/PickerHourStamp.h"
#include "retention/picker/PickerProcedureRun.h"
#include "retention/picker/PickerPropertyPass.h"
#include "retention/picker/PickerWalk.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "retention/selective/SelectiveCopyNarrow.h"

using namespace amhx::retention::picker;

namespace {

constexpr const char* kPickByPolicyTag = "AMContentIndexingProp::pickJobsByPolicy";
using archmgr::catalog::values::kLastFull;
using amhx::retention::picker::kPassFailed;
using amhx::retention::picker::kPropNoRow;
constexpr int kPickedFlag = 16;
constexpr int kDataFile = 1;
// Clears the content-indexing bits 16, 32, 64, 128 and 256.
constexpr int kKeepAllButIndexingBits = -497;
constexpr int kManualSelection = 9;
constexpr int kSyntheticFull = 512;

// The application types whose backups are content indexed.
constexpr int kIndexableTypes[] = {1,  8,  11, 13, 14, 17, 18, 19, 20, 21, 29, 33, 34, 35, 36,
                                   38, 42, 43, 44, 45, 46, 52, 54, 55, 56, 57, 58, 63, 64, 66,
                                   67, 68, 73, 74, 78, 82, 86, 89, 90, 106, 124, 128, 134};

bool isIndexable(int appType) {
    return std::find(std::begin(kIndexableTypes), std::end(kIndexableTypes), appType) != std::end(kIndexableTypes);
}

bool rollsPeriodsForward(int backupLevel) { return backupLevel == 1 || backupLevel == 64; }

// The enabled, started properties of the policies a client's subclients back
// up into, manual selection apart: current time, manual type, client.
constexpr const char* kByClientWhere =
    "enabled = 1 AND startTime <= %lld AND type <> %d AND archGroupId IN (SELECT DISTINCT dataArchGrpID FROM "
    "APP_Application WHERE clientId = %d)";
// The enabled, started daily, weekly and monthly properties that pick the last
// full backup: time, the three types, the last-full flag.
constexpr const char* kHourlyWhere = "enabled = 1 AND startTime <= %lld AND type IN (%d, %d, %d) AND flags & %d <> 0";

long todayMidnight() { return static_cast<long>(amhx::retention::localMidnight(zk::seams::nowSeconds())); }

}  // namespace

int AMContentIndexingProp::setContentIndexingFlag(int jobId, int quadrelId, int flag, DBtran* callerTran) {
    return runOnCallerOrOwn<ArchContentIndexingSetFlag>(callerTran, jobId, quadrelId, flag);
}

int AMContentIndexingProp::disallowJobsByTime(int archGroupId, long t, DBtran* callerTran) {
    amhx::CallerOrOwnTran own(callerTran);
    if (const int rc = own.start(); rc != zk::db::DB_OK) return rc;
    ArchFile files(own.get());
    files.setWhere("archGroupId = %d AND cTime < %d AND fileType = %d AND (flags & %d) <> 0", archGroupId,
                   seconds32(t), kDataFile, kPickedFlag);
    if (const int rc = files.rowUpdate("flags = (flags & %d)", kKeepAllButIndexingBits); rc != zk::db::DB_OK) {
        own.rollback();
        return rc;
    }
    return own.commit();
}

int AMContentIndexingProp::pickNewJob(int jobId, int appId, int appType, long startDate, int backupLevel,
                                      int fullCycleNum, DBtran* callerTran) {
    if (backupLevel == kSyntheticFull || !isIndexable(appType)) return 0;
    const long midnight = todayMidnight();
    if (rollsPeriodsForward(backupLevel)) rollAllForward(midnight, callerTran);
    long nextFull = 0;
    AuxCopyPruneManager().getNextFullScheduled(appId, true, false, nextFull, nullptr, 0);
    return runOnCallerOrOwn<ArchContentIndexingNewJob>(callerTran, jobId, appId, appType, seconds32(startDate),
                                                       backupLevel, fullCycleNum, seconds32(nextFull),
                                                       seconds32(midnight));
}

int AMContentIndexingProp::pickJobsByPolicy() {
    const long midnight = todayMidnight();
    updateAllPeriod(midnight);
    if (lookupProp(0) != 0) return kPassFailed;
    // A policy without a property, or whose type has no periods, has nothing
    // to pick period by period.
    if (status == kPropNoRow || prop.type == kHourly || !hasPeriods(prop.type)) return 0;
    return walkCandidates(midnight);
}

// Walks the policy's candidates subclient by subclient, flagging each taken
// job at once on its own: 0, -1 when the candidates cannot be read or the
// periods cannot be stepped back, or the first failed pick (which ends it).
int AMContentIndexingProp::walkCandidates(long midnight) {
    const bool lastFull = (prop.flags & kLastFull) != 0;
    ArchContentIndexingPickJobs candidates(nullptr);
    candidates.setIsolationType(amhx::kIsolationNoTran);
    candidates.setValues(prop.archGroupId, seconds32(midnight), lastFull ? 1 : 0);
    WalkVariant variant;
    variant.lastFull = lastFull;
    PickerWalk walk(getNextPeriodEnd(), variant, periodStepBack(*this), [this](const Candidate& job) {
        return setContentIndexingFlag(job.jobId, job.quadrelId, kPickedFlag, nullptr);
    });
    return walkCandidateRows(candidates, walk, log, kPickByPolicyTag, prop.archGroupId);
}

int AMContentIndexingProp::pickJobsByClient(int clientId) {
    ArchContentIndexingRules properties(nullptr);
    amhx::readOutsideTran(properties, tran);
    properties.setWhere(kByClientWhere, static_cast<long long>(zk::seams::nowSeconds()), kManualSelection, clientId);
    return pickEachProperty(*this, properties, log, "pickJobsByClient");
}

int AMContentIndexingProp::pickLastFullOfPeriod(long now) {
    if (!pickLastFullStamp().claim()) return 0;
    updateAllPeriod(now);
    ArchContentIndexingRules properties(nullptr);
    amhx::readOutsideTran(properties, tran);
    properties.setWhere(kHourlyWhere, static_cast<long long>(now), kDaily, kWeekly, kMonthly, kLastFull);
    return pickEachProperty(*this, properties, log, "pickLastFullOfPeriod");
}
