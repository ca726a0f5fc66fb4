// Picking full backups for mining along the policy's periods: for one mining
// subclient, for every mining subclient of the policy, and the hourly pass
// over every last-full policy.
#include <vector>

#include "Db/Proc/archMiningPickJobsByMiningAppId.h"
#include "Db/Tbl/APP_Application.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/SelectionRules.h"
#include "catalog/values/SubclientStatus.h"
#include "frame/records/InProcessArgs.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "retention/mining/AMMiningProp.h"
#include "retention/mining/MiningPeriodVariant.h"
#include "retention/picker/PickerCandidateWalk.h"
#include "retention/picker/PickerHourStamp.h"
#include "retention/picker/PickerWalk.h"
#include "retention/selective/SelectiveCopyNarrow.h"

using namespace amhx::retention::picker;

namespace {

constexpr const char* kByMiningApp = "AMMiningProp::pickJobsByMiningAppId";
using archmgr::catalog::values::kLastFull;
using archmgr::catalog::values::kWaitForPeriodEnd;
using archmgr::catalog::values::kMiningSubclient;
using amhx::retention::picker::kPassFailed;
using amhx::retention::picker::kPropNoRow;

constexpr const char* kMiningSubclientsWhere = "dataArchGrpId = %d AND (subclientStatus & %d) <> 0";
constexpr const char* kHourlyPickWhere =
    "enabled = 1 AND startTime <= %d AND type IN (%d, %d, %d) AND  flags & %d <> 0";

}  // namespace

int AMMiningProp::pickJobsByMiningAppId(int miningAppId, DBtran* callerTran) {
    const long today = static_cast<long>(amhx::retention::localMidnight(zk::seams::nowSeconds()));
    // The property is read where its periods were just rolled forward.
    rollAllForward(today, callerTran);
    if (readProp(0, callerTran ? callerTran : tran) != 0) return kPassFailed;
    // A policy without a mining property has no periods to pick in.
    if (status == kPropNoRow) return 0;
    return walkCandidates(miningAppId, today, callerTran);
}

// The walk starts at the end of the current period. In last-full mode it
// takes the current period's latest job unless the period must be over first.
int AMMiningProp::walkCandidates(int miningAppId, long today, DBtran* callerTran) {
    const bool lastFull = (prop.flags & kLastFull) != 0;
    const bool mostRecent = lastFull && (prop.flags & kWaitForPeriodEnd) == 0;
    WalkVariant variant;
    variant.lastFull = lastFull;
    variant.lastFullFirstCursor = mostRecent ? 0 : 1;
    const PeriodCalendar cal = calendar();
    PickerPeriods periods = engine(cal, tran, log);
    PickerWalk walk(
        prop.currPeriodEnd, variant, [&](long long& t) { return periods.decrementPeriod(t); },
        [&](const Candidate& job) {
            std::vector<ArchiveJobId_t> one{ArchiveJobId_t{job.quadrelId, job.jobId}};
            return pickJobs(miningAppId, one, callerTran);
        });
    ArchMiningPickJobsByMiningAppId candidates(callerTran);
    amhx::readOutsideTran(candidates, callerTran);
    candidates.setValues(miningAppId, seconds32(today), lastFull ? 1 : 0);
    return walkCandidateRows(candidates, walk, log, kByMiningApp, prop.archGroupId);
}

int AMMiningProp::pickJobsByPolicy() {
    APP_Application subclients(tran);
    amhx::readOutsideTran(subclients, tran);
    subclients.setWhere(kMiningSubclientsWhere, prop.archGroupId, kMiningSubclient);
    std::vector<int> ids;
    int result = 0;
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(subclients, &fetched, -1, 0)) == zk::db::DB_OK) ids.push_back(subclients.getDataPtr()->id);
    if (rc != zk::db::DB_NO_DATA) {
        log.debug("pickJobsByPolicy failed. %s", subclients.getErrorStr(rc));
        result = kPassFailed;
    }
    // Each pick commits on its own, so a later failure keeps the earlier ones.
    for (const int id : ids)
        if (pickJobsByMiningAppId(id, nullptr) != 0) result = kPassFailed;
    return result;
}

int AMMiningProp::pickLastFullOfPeriod(long time) {
    if (!pickLastFullStamp().claim()) return 0;
    updateAllPeriod(time);
    ArchGroupMiningProp properties(tran);
    amhx::readOutsideTran(properties, tran);
    properties.setWhere(kHourlyPickWhere, seconds32(time), kDaily, kWeekly, kMonthly, kLastFull);
    std::vector<ArchGroupMiningProp_t> rows;
    int result = 0;
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(properties, &fetched, -1, 0)) == zk::db::DB_OK) rows.push_back(*properties.getDataPtr());
    if (rc != zk::db::DB_NO_DATA) {
        log.debug("pickLastFullOfPeriod failed. %s", properties.getErrorStr(rc));
        result = kPassFailed;
    }
    for (const ArchGroupMiningProp_t& row : rows) {
        setProp(&row);
        if (pickJobsByPolicy() != 0) result = kPassFailed;
    }
    return result;
}
