// The periods of the content-indexing picker: steps at local midnight
// (custom-calendar months first), the writing of the current period and the
// hourly roll-forward of every property.
#include "Db/Proc/archContentIndexingGetProp.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "retention/AMContentIndexingProp.h"
#include "retention/PickerHourStamp.h"
#include "retention/SelectiveCopyNarrow.h"
#include "retention/SelectiveCopyTran.h"
#include "service/common/CallerOrOwnTran.h"

using namespace retention::picker;

namespace {

constexpr const char* kUpdatePeriod = "AMContentIndexingProp::updatePeriod()";
constexpr const char* kUpdateAll = "AMContentIndexingProp::updateAllPeriod";

// Every boundary is a local midnight and a daily period is whole days from
// the start's midnight; steps are worked out in-process.
constexpr PeriodVariant kVariant{"AMContentIndexingProp", false, false, false};

}  // namespace

// The stamp is a function-local static, so all objects in the process share it. The last-full pass
// has a stamp of its own, so a claim by one pass does not use up the other's hour.
HourStamp& AMContentIndexingProp::updateAllStamp() {
    static HourStamp stamp;
    return stamp;
}

HourStamp& AMContentIndexingProp::pickLastFullStamp() {
    static HourStamp stamp;
    return stamp;
}

void AMContentIndexingProp::resetHourStamps() {
    updateAllStamp().reset();
    pickLastFullStamp().reset();
}

// The calendar is taken by reference; the callers here keep it in a local that lives as long as
// the engine.
PickerPeriods AMContentIndexingProp::engine(const PeriodCalendar& cal) { return PickerPeriods(cal, kVariant, tran, log); }

// This is a snapshot: later changes to prop or the calendar members do not reach it, so take it
// after they are set.
PeriodCalendar AMContentIndexingProp::calendar() const {
    PeriodCalendar cal;
    cal.archGroupId = prop.archGroupId;
    cal.type = prop.type;
    cal.numPeriod = prop.numPeriod;
    cal.dayNumber = prop.dayNumber;
    cal.startTime = prop.startTime;
    cal.calendarId = prop.calendarId;
    cal.calType = calType;
    cal.beginYear = beginYear;
    cal.beginMonth = beginMonth;
    cal.beginDate = beginDate;
    return cal;
}

// The initialisers follow the order previous begin, current begin, current end, next end. The
// property calls the current period's end nextPeriod, and setPeriodTimes must mirror this mapping.
PeriodTimes AMContentIndexingProp::periodTimes() const {
    return {prop.prevPeriodBegin, prop.startPeriod, prop.nextPeriod, prop.nextPeriodEnd};
}

void AMContentIndexingProp::setPeriodTimes(const PeriodTimes& times) {
    prop.prevPeriodBegin = times.prevPeriodBegin;
    prop.startPeriod = times.currPeriodBegin;
    prop.nextPeriod = times.currPeriodEnd;
    prop.nextPeriodEnd = times.nextPeriodEnd;
}

// The outer bounds are worked out from the current period, so startPeriod and nextPeriod must be
// final before this runs.
void AMContentIndexingProp::fillOuterPeriods() {
    const PeriodCalendar cal = calendar();
    PeriodTimes times = periodTimes();
    engine(cal).fillOuter(times);
    setPeriodTimes(times);
}

int AMContentIndexingProp::incrementPeriod(long& t) { return stepPeriod(t, true); }

int AMContentIndexingProp::decrementPeriod(long& t) { return stepPeriod(t, false); }

int AMContentIndexingProp::stepPeriod(long& t, bool forward) {
    // Hourly periods are not content-indexing periods.
    if (prop.type == kHourly || !hasPeriods(prop.type)) {
        log.Debug(forward ? "AMContentIndexingProp::incrementPeriod()" : "AMContentIndexingProp::decrementPeriod()",
                  "Content Indexing selection type [%d] for archGroup [%d] is not time based.", prop.type,
                  prop.archGroupId);
        return kNotTimeBased;
    }
    const PeriodCalendar cal = calendar();
    PickerPeriods periods = engine(cal);
    // The engine steps a long long while callers hold a long, hence the copy in and out. It is
    // copied back whatever the result, so callers must look at the result before using t.
    long long moved = t;
    const int rc = forward ? periods.incrementPeriod(moved) : periods.decrementPeriod(moved);
    t = static_cast<long>(moved);
    return rc;
}

// Unlike stepPeriod, this does not test the selection type first; the calendar goes straight to
// the engine.
int AMContentIndexingProp::getMonthlyStart(long& t) {
    const PeriodCalendar cal = calendar();
    long long moved = t;
    const int rc = engine(cal).getMonthlyStart(moved);
    t = static_cast<long>(moved);
    return rc;
}

int AMContentIndexingProp::incrementMonth(long& t, int months) {
    const PeriodCalendar cal = calendar();
    long long moved = t;
    const int rc = engine(cal).incrementMonth(moved, months);
    t = static_cast<long>(moved);
    return rc;
}

int AMContentIndexingProp::updatePeriod() {
    SelectiveCopyTran own(tran, log, kUpdatePeriod);
    if (own.start() != zk::db::DB_OK) return kFailed;
    // The outer bounds are refreshed before the update is built, so all four times written belong
    // to the same current period.
    fillOuterPeriods();
    ArchContentIndexingRules update(own.get());
    // Only a differing current period selects the row. With 100 and 200 both stored and held,
    // nothing matches, which is why DB_NO_DATA passes as success below. A difference in the outer
    // bounds alone is not written.
    update.setWhere("archGroupId = %d AND (startPeriod != %lld OR nextPeriod != %lld)", prop.archGroupId,
                    static_cast<long long>(prop.startPeriod), static_cast<long long>(prop.nextPeriod));
    const int rc = update.rowUpdate("startPeriod = %lld, nextPeriod = %lld, prevPeriodBegin = %lld, nextPeriodEnd = %lld",
                                    static_cast<long long>(prop.startPeriod), static_cast<long long>(prop.nextPeriod),
                                    static_cast<long long>(prop.prevPeriodBegin),
                                    static_cast<long long>(prop.nextPeriodEnd));
    if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) {
        log.debug("%s: Error updating ArchContentIndexingRules ID [%d]: %s", kUpdatePeriod, prop.archGroupId,
                  update.getErrorStr(rc));
        own.rollback();
        return kFailed;
    }
    return own.commit();
}

// One due property on the pass's transaction: set up afresh without periods,
// else moved on past now. 0, or 2 when its period cannot be moved on.
int AMContentIndexingProp::rollRowForward(long now) {
    // A begin or end below 1 means that no period has been set yet, so there is nothing to step
    // from and verifyProp has to supply one.
    if (prop.startPeriod < 1 || prop.nextPeriod < 1) {
        verifyProp();
        updatePeriod();
        return 0;
    }
    const PeriodCalendar cal = calendar();
    // The roll-forward works on a copy, so prop keeps its old period when a step fails.
    PeriodTimes times = periodTimes();
    if (engine(cal).rollForward(now, times) != 0) return kFailed;
    setPeriodTimes(times);
    updatePeriod();
    return 0;
}

// The null pointer asks for a transaction of the pass's own, whatever transaction this object was
// built with.
int AMContentIndexingProp::updateAllPeriod(long now) { return rollAllForward(now, nullptr); }

// The hourly pass, on the caller's transaction when one is given (a pass of
// its own would wait for the caller's write lock) or on its own.
int AMContentIndexingProp::rollAllForward(long now, DBtran* callerTran) {
    // The hour is claimed before any work, so a repeated call within it returns 0 without reading
    // anything. The failure paths below do not give the claim back.
    if (!updateAllStamp().claim()) return 0;
    EvEvent passLog;
    passLog.Debug(kUpdateAll, "Starting");
    amhx::CallerOrOwnTran pass(callerTran);
    if (const int rc = pass.start(); rc != zk::db::DB_OK) {
        passLog.Debug(kUpdateAll, "Error starting transaction: %s", pass.errorText(rc));
        return kFailed;
    }
    // The list of due properties is read without the pass's transaction, while the rows are
    // written on it.
    ArchContentIndexingGetProp due(nullptr);
    due.setValues(0, seconds32(now));
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(due, &fetched, -1, 0)) == zk::db::DB_OK) {
        // A new object for each row keeps values of one policy from reaching the next, and its
        // updatePeriod writes on the pass's transaction.
        AMContentIndexingProp row(pass.get());
        row.takeRow(*due.getDataPtr());
        // The row came from the cursor and not from a lookup, so it is marked as present by hand.
        row.status = 0;
        if (row.rollRowForward(now) != 0) {
            // The loop is left with rows possibly still unread, so the cursor is closed before the
            // rollback. One property that cannot be moved on ends the whole pass.
            due.closeCursor();
            pass.rollback();
            return kFailed;
        }
    }
    // DB_NO_DATA is the normal end of the list; any other code means it was cut short, so the pass
    // is not committed.
    if (rc != zk::db::DB_NO_DATA) {
        passLog.Debug(kUpdateAll, "Error: %s", due.getErrorStr(rc));
        pass.rollback();
        return kFailed;
    }
    rc = pass.commit();
    if (rc != zk::db::DB_OK) passLog.Debug(kUpdateAll, "Error committing transaction: [%d, %s]", rc, pass.errorText(rc));
    return rc;
}
