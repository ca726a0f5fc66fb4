// The periods of the snapshot backup-copy picker: steps through the
// catalogue's stepping procedures (custom-calendar months first), the writing
// of the current period, and the hourly roll-forward of every property.
#include "Db/Proc/archMaterializeSnapshotGetProp.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "retention/AMMaterializeSnapshotProp.h"
#include "retention/PickerHourStamp.h"
#include "retention/PickerPropertyFields.h"
#include "retention/PickerPropertyTexts.h"
#include "retention/SelectiveCopyNarrow.h"
#include "retention/SelectiveCopyTran.h"
#include "service/common/CatalogReads.h"

using namespace retention::picker;
namespace pickerprop = archmgr::retention::pickerprop;

namespace {

constexpr const char* kUpdatePeriod = "AMMaterializeSnapshotProp::updatePeriod()";
constexpr const char* kUpdateAll = "AMMaterializeSnapshotProp::updateAllPeriod";

// The steps go through the catalogue's procedures; daily and hourly periods
// start on a minute of the day; the current end is its begin stepped forward
// again.
constexpr PeriodVariant kVariant{"AMMaterializeSnapshotProp", true, true, true};

}  // namespace

// The static makes one stamp serve every object of the class in the process, so a claim made
// through one object holds for the others too.
HourStamp& AMMaterializeSnapshotProp::updateAllStamp() {
    static HourStamp stamp;
    return stamp;
}

// Built anew for each operation, so a change to the calendar fields or to tran takes effect at the
// next step.
PickerPeriods AMMaterializeSnapshotProp::engine(const PeriodCalendar& cal) {
    return PickerPeriods(cal, kVariant, tran, log);
}

// Joins the selection values stored in prop with the custom calendar values that the object holds
// beside it; both must be loaded before a step is made.
PeriodCalendar AMMaterializeSnapshotProp::calendar() const {
    return calendarOf(prop, calType, beginYear, beginMonth, beginDate);
}

PeriodTimes AMMaterializeSnapshotProp::periodTimes() const { return periodTimesOf(prop); }

void AMMaterializeSnapshotProp::setPeriodTimes(const PeriodTimes& times) { setPeriodTimesOf(prop, times); }

// Works on a copy of the four times in prop and then writes all four back, so the engine never
// touches the record directly.
void AMMaterializeSnapshotProp::fillOuterPeriods() {
    const PeriodCalendar cal = calendar();
    PeriodTimes times = periodTimes();
    engine(cal).fillOuter(times);
    setPeriodTimes(times);
}

int AMMaterializeSnapshotProp::incrementPeriod(long& t) { return stepPeriod(t, true); }

int AMMaterializeSnapshotProp::decrementPeriod(long& t) { return stepPeriod(t, false); }

// The engine counts in long long while callers hold a long, hence the detour through moved. The
// value is copied back whatever rc says, so after a failure t should not be relied on.
int AMMaterializeSnapshotProp::stepPeriod(long& t, bool forward) {
    const PeriodCalendar cal = calendar();
    PickerPeriods periods = engine(cal);
    long long moved = t;
    const int rc = forward ? periods.incrementPeriod(moved) : periods.decrementPeriod(moved);
    t = static_cast<long>(moved);
    return rc;
}

int AMMaterializeSnapshotProp::getMonthlyStart(long& t) {
    const PeriodCalendar cal = calendar();
    long long moved = t;
    const int rc = engine(cal).getMonthlyStart(moved);
    t = static_cast<long>(moved);
    return rc;
}

int AMMaterializeSnapshotProp::incrementMonth(long& t, int months) {
    const PeriodCalendar cal = calendar();
    long long moved = t;
    const int rc = engine(cal).incrementMonth(moved, months);
    t = static_cast<long>(moved);
    return rc;
}

// Writes the current period held in prop, along with its neighbours. Returns 0, kFailed when the
// start or the update fails, or the database code of a failed commit.
int AMMaterializeSnapshotProp::updatePeriod() {
    SelectiveCopyTran own(tran, log, kUpdatePeriod);
    if (own.start() != zk::db::DB_OK) return kFailed;
    // Must come before the update, which stores prevPeriodBegin and nextPeriodEnd as well and
    // would otherwise write outdated outer times.
    fillOuterPeriods();
    ArchMaterializeSnapshotProp update(own.get());
    update.setWhere(pickerprop::kAdvanceWhere, prop.archGroupId, static_cast<long long>(prop.currPeriodBegin),
                    static_cast<long long>(prop.currPeriodEnd));
    const int rc =
        update.rowUpdate(pickerprop::kAdvanceSet, static_cast<long long>(prop.currPeriodBegin),
                         static_cast<long long>(prop.currPeriodEnd), static_cast<long long>(prop.prevPeriodBegin),
                         static_cast<long long>(prop.nextPeriodEnd));
    // No matching row is accepted as success, since there is then nothing to advance.
    if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) {
        log.debug("%s: Error updating ArchMaterializeSnapshotProp for archGroupId [%d]: %s", kUpdatePeriod,
                  prop.archGroupId, update.getErrorStr(rc));
        // This does nothing on a caller's transaction, so such a caller must act on kFailed
        // itself.
        own.rollback();
        return kFailed;
    }
    return own.commit();
}

// One due property on the pass's transaction: set up afresh without periods,
// else moved on past now. 0, or 2 when its period cannot be moved on.
int AMMaterializeSnapshotProp::rollRowForward(long now) {
    // A begin or end below 1 means that no usable period is stored, so there is nothing to step
    // from. The property is verified first because updatePeriod writes whatever times prop then
    // holds.
    if (prop.currPeriodBegin < 1 || prop.currPeriodEnd < 1) {
        verifyProp();
        updatePeriod();
        return 0;
    }
    const PeriodCalendar cal = calendar();
    PeriodTimes times = periodTimes();
    // The engine moves a local copy, so prop keeps its old times when the roll-forward fails.
    if (engine(cal).rollForward(now, times) != 0) return kFailed;
    setPeriodTimes(times);
    updatePeriod();
    return 0;
}

int AMMaterializeSnapshotProp::updateAllPeriod(long now) {
    // Returning 0 here means that the pass was not due, so a 0 from this method does not prove
    // that properties were examined.
    if (!updateAllStamp().claim()) return 0;
    EvEvent passLog;
    passLog.Debug(kUpdateAll, "Starting");
    DBtran pass;
    if (const int rc = pass.startTran(); rc != zk::db::DB_OK) {
        passLog.Debug(kUpdateAll, "Error starting transaction: %s", pass.getErrorStr(rc));
        return kFailed;
    }
    // The list of due properties is read apart from the pass's transaction, which carries only the
    // writes.
    ArchMaterializeSnapshotGetProp due(nullptr);
    due.setIsolationType(amhx::kIsolationNoTran);
    due.setValues(0, seconds32(now));
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(due, &fetched, -1, 0)) == zk::db::DB_OK) {
        // With the pass as its caller's transaction, the row's updatePeriod neither commits nor
        // rolls back; all properties are settled together at the end.
        AMMaterializeSnapshotProp row(&pass);
        row.takeRow(*due.getDataPtr());
        row.status = 0;
        // One failure undoes the whole pass: if the third of five properties fails, the first two
        // are rolled back and the last two are not tried.
        if (row.rollRowForward(now) != 0) {
            pass.rollbackTran();
            return kFailed;
        }
    }
    // The loop ends on every code but DB_OK. Only DB_NO_DATA means that the list was read to its
    // end; after another code the pass is incomplete and is undone.
    if (rc != zk::db::DB_NO_DATA) {
        passLog.Debug(kUpdateAll, "Error: %s", due.getErrorStr(rc));
        pass.rollbackTran();
        return kFailed;
    }
    if (const int commit = pass.commitTran(); commit != zk::db::DB_OK) {
        passLog.Debug(kUpdateAll, "Error committing transaction: [%d, %s]", commit, pass.getErrorStr(commit));
        return commit;
    }
    return 0;
}
