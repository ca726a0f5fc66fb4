// Choosing the snapshot backups of a storage policy to copy to media: per
// policy along its periods (the first or the last full backup of each), then
// the jobs of the policy's foreign subclients, and the hourly pass over every
// policy whose property asks for it.
#include <algorithm>
#include <vector>

#include "Db/Proc/archMaterializeSnapshotPickByPolicy.h"
#include "Db/Proc/archMaterializeSnapshotPickForeignJobs.h"
#include "Db/Tbl/APP_Application.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/SelectionRules.h"
#include "frame/records/InProcessArgs.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "retention/materialize/AMMaterializeSnapshotProp.h"
#include "retention/picker/PickerHourStamp.h"
#include "retention/picker/PickerWalk.h"
#include "retention/selective/SelectiveCopyNarrow.h"

using namespace amhx::retention::picker;

namespace {

constexpr const char* kByPolicy = "AMMaterializeSnapshotProp::pickJobsByPolicy";
constexpr const char* kForeign = "AMMaterializeSnapshotProp::pickForeignJobs";
constexpr const char* kLastFullOfPeriod = "AMMaterializeSnapshotProp::pickLastFullOfPeriod()";
using archmgr::catalog::values::kLastFull;
using amhx::retention::picker::kPassFailed;

// The placeholder takes the policy id: the subclients whose data goes to this policy and that
// carry the foreign mark.
constexpr const char* kForeignSubclientsWhere =
    "dataArchGrpId = %d AND id IN (SELECT componentNameId FROM APP_SubclientProp \t\t\t\t\tWHERE attrName = "
    "'EDC Foreign Subclient' AND attrVal = '1' AND modified = 0)";
// The enabled hourly, daily, weekly and monthly properties that have started
// and pick the last full backup of each period or copy from a source other
// than the policy's default snap copy.
constexpr const char* kHourlyPickWhere =
    "archGroupId IN \t\t\t\t\t(SELECT AMPROP.archGroupId \t\t\t\t\tFROM ArchMaterializeSnapshotProp AMPROP INNER JOIN "
    "archGroup AG ON AMPROP.archGroupId = AG.id \t\t\t\t\tWHERE AMPROP.enabled = 1 AND AMPROP.startTime <= %d AND "
    "AMPROP.type IN (%d, %d, %d, %d) \t\t\t\t\tAND((AMPROP.flags & %d <> 0) OR (AMPROP.sourceCopyId != 0 AND "
    "AMPROP.sourceCopyId <> AG.defaultSnapCopy)))";

// A template because the policy and the foreign procedure return different row types with the same
// job columns. The subclient is passed in, as pickForeignJobs already knows it.
template <class Row>
Candidate candidateOf(const Row& row, int appId) {
    return {appId, row.r_jobId, row.r_quadrelId, row.r_startDate, 0};
}

}  // namespace

// Sends a list of one, so each chosen job is its own procedure run without a transaction. When a
// later pick fails, the jobs picked before it stay picked.
int AMMaterializeSnapshotProp::pickOne(const Candidate& job) {
    std::vector<ArchiveJobId_t> jobs(1);
    jobs[0].quadrelId = job.quadrelId;
    jobs[0].jobId = job.jobId;
    return pickJobs(prop.archGroupId, jobs);
}

// Callers turn any code other than 0 into kPassFailed, so the real code is found only in this log
// line.
int AMMaterializeSnapshotProp::rollForwardBeforePicking(long long now, const char* tag) {
    const int rc = updateAllPeriod(static_cast<long>(now));
    if (rc != 0) log.Debug(tag, "updateAllPeriod returns failure, retCode[%d]", rc);
    return rc;
}

// The roll-forward must come before lookupProp, because the walk starts from the period bounds
// read there and would otherwise start from old ones.
int AMMaterializeSnapshotProp::pickJobsByPolicy() {
    const long long now = amhx::retention::localMinuteStart(zk::seams::nowSeconds());
    if (rollForwardBeforePicking(now, kByPolicy) != 0) return kPassFailed;
    if (lookupProp(0) != 0) return kPassFailed;
    // A policy without a property has no periods to pick in.
    if (status != 0) return 0;
    const bool lastFull = (prop.flags & kLastFull) != 0;
    const PeriodCalendar cal = calendar();
    PickerPeriods periods = engine(cal);
    // Goes back from the end of the next period, one step each time a job is older than the period
    // in hand. The walk holds references to periods, so periods and the calendar it was made from
    // must outlive it.
    PickerWalk walk(
        prop.nextPeriodEnd, WalkVariant{lastFull, true, true, false, 0},
        [&](long long& t) { return periods.decrementPeriod(t); }, [&](const Candidate& job) { return pickOne(job); });
    ArchMaterializeSnapshotPickByPolicy candidates(nullptr);
    candidates.setIsolationType(amhx::kIsolationNoTran);
    candidates.setValues(prop.archGroupId, seconds32(now), lastFull ? 1 : 0);
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(candidates, &fetched, -1, 0)) == zk::db::DB_OK) {
        const ArchMaterializeSnapshotPickByPolicy_t& row = *candidates.getDataPtr();
        Candidate job = candidateOf(row, row.r_appId);
        job.selected = row.r_selected;
        // An answer other than 0 means here that a period could not be stepped back. A failed pick
        // does not show at this point; the walk keeps it for result() below.
        if (walk.offer(job) != 0) {
            log.Debug(kByPolicy, "The periods of storage policy [%d] cannot be stepped back: picking stops.",
                      prop.archGroupId);
            return kPassFailed;
        }
    }
    // Running out of rows is the normal end of the loop; any other code is a read error. Jobs
    // picked from the rows before it stay picked.
    if (rc != zk::db::DB_NO_DATA) {
        log.Debug(kByPolicy, "%s", candidates.getErrorStr(rc));
        return kPassFailed;
    }
    // The first failed pick becomes the result, and the foreign subclients are then not tried.
    if (walk.result() != 0) return walk.result();
    return pickForeignSubclients();
}

int AMMaterializeSnapshotProp::pickForeignSubclients() {
    APP_Application subclients(nullptr);
    subclients.setIsolationType(amhx::kIsolationNoTran);
    subclients.setWhere(kForeignSubclientsWhere, prop.archGroupId);
    std::vector<int> ids;
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(subclients, &fetched, -1, 0)) == zk::db::DB_OK) ids.push_back(subclients.getDataPtr()->id);
    // The ids are complete before the first pick, so a read error leaves every foreign subclient
    // untouched.
    if (rc != zk::db::DB_NO_DATA) {
        log.Debug(kByPolicy, "%s", subclients.getErrorStr(rc));
        return kPassFailed;
    }
    // Each subclient stands alone: a failure in one neither stops the next nor changes the result.
    // Every call reads the property again into prop.
    for (const int id : ids) pickForeignJobs(id);
    return 0;
}

// The foreign subclient's waiting jobs come newest first. The last full of
// each period is the first met going back; the first full of each period is
// the first met going forward, so those rows are walked oldest first.
int AMMaterializeSnapshotProp::pickForeignJobs(int appId) {
    // Uses the start of the day, where pickJobsByPolicy uses the current minute; the same value
    // goes to the roll-forward and to the candidate query.
    const long long today = amhx::retention::localMidnight(zk::seams::nowSeconds());
    if (rollForwardBeforePicking(today, kForeign) != 0) return kPassFailed;
    ArchMaterializeSnapshotPickForeignJobs candidates(nullptr);
    candidates.setIsolationType(amhx::kIsolationNoTran);
    candidates.setValues(appId, seconds32(today));
    std::vector<Candidate> jobs;
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(candidates, &fetched, -1, 0)) == zk::db::DB_OK)
        jobs.push_back(candidateOf(*candidates.getDataPtr(), appId));
    if (rc != zk::db::DB_NO_DATA) {
        log.Debug(kForeign, "%s", candidates.getErrorStr(rc));
        return kPassFailed;
    }
    // Without waiting jobs the property need not be read at all.
    if (jobs.empty()) return 0;
    if (lookupProp(0) != 0) return kPassFailed;
    if (status != 0) return 0;
    const bool lastFull = (prop.flags & kLastFull) != 0;
    // For example, jobs of days 9, 5 and 2 are offered as 2, 5, 9 when the first full is wanted,
    // and stay 9, 5, 2 for the last full.
    if (!lastFull) std::reverse(jobs.begin(), jobs.end());
    const PeriodCalendar cal = calendar();
    PickerPeriods periods = engine(cal);
    // Starts at the end of the current period, not of the next one as in pickJobsByPolicy.
    PickerWalk walk(
        prop.currPeriodEnd, WalkVariant{lastFull, false, false, true, 0},
        [&](long long& t) { return periods.decrementPeriod(t); }, [&](const Candidate& job) { return pickOne(job); });
    // Unlike in pickJobsByPolicy, the walk's answer is returned as it stands and the remaining
    // jobs are not offered.
    for (const Candidate& job : jobs)
        if (const int picked = walk.offer(job); picked != 0) return picked;
    const std::vector<long long>& bounds = walk.boundaries();
    // The begin only moves forward. With a begin of 1000, a second boundary of 2000 moves it to
    // 2000 and one of 500 leaves it. Fewer than two boundaries change nothing, and the size test
    // must stay first because it guards bounds[1].
    if (bounds.size() >= 2 && prop.currPeriodBegin < bounds[1]) {
        prop.currPeriodBegin = bounds[1];
        updatePeriod();
    }
    return 0;
}

int AMMaterializeSnapshotProp::pickLastFullOfPeriod(long now) {
    // The hour is claimed before any work, so a pass that fails further down has still used it,
    // and later calls in that hour return 0 without picking.
    if (!pickLastFullStamp().claim()) return 0;
    if (rollForwardBeforePicking(now, kLastFullOfPeriod) != 0) return kPassFailed;
    ArchMaterializeSnapshotProp properties(nullptr);
    properties.setIsolationType(amhx::kIsolationNoTran);
    // The arguments must follow the order of the placeholders: the start time bound, the four
    // period types, then the flag bit.
    properties.setWhere(kHourlyPickWhere, seconds32(now), kHourly, kDaily, kWeekly, kMonthly, kLastFull);
    std::vector<ArchMaterializeSnapshotProp_t> rows;
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(properties, &fetched, -1, 0)) == zk::db::DB_OK) rows.push_back(*properties.getDataPtr());
    // All rows are copied out before the first pick, so a read error picks nothing, and the
    // picking below is free to reuse the object's property.
    if (rc != zk::db::DB_NO_DATA) {
        log.debug("pickLastFullOfPeriod failed. %s", properties.getErrorStr(rc));
        return kPassFailed;
    }
    int result = 0;
    for (const ArchMaterializeSnapshotProp_t& row : rows) {
        // Replaces the object's own property, because pickJobsByPolicy takes its policy id from
        // prop. After the pass the object no longer holds the policy it was built for, unless that
        // came last.
        setProp(&row);
        // A failure is remembered and the loop goes on, so one bad policy does not keep the others
        // from being picked.
        if (pickJobsByPolicy() != 0) result = kPassFailed;
    }
    return result;
}

