// The periods of the mining picker: steps, custom months, the write of the
// current period and the hourly roll-forward of every property.
#include "Db/Proc/archGroupGetMiningProp.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "retention/AMMiningProp.h"
#include "retention/MiningPeriodVariant.h"
#include "retention/PickerHourStamp.h"
#include "retention/PickerPropertyFields.h"
#include "retention/SelectiveCopyNarrow.h"
#include "retention/SelectiveCopyTran.h"
#include "service/common/CallerOrOwnTran.h"
#include "service/common/CatalogReads.h"

using namespace retention::picker;

namespace {

constexpr const char* kUpdatePeriod = "AMMiningProp::updatePeriod()";
constexpr const char* kUpdateAll = "AMMiningProp::updateAllPeriod";

// Matches only when the stored period differs. With 1000 to 2000 stored, writing 1000 to 2000
// again touches no row, while 2000 to 3000 does.
constexpr const char* kAdvanceWhere = "archGroupId = %d AND (currPeriodBegin != %d OR currPeriodEnd != %d)";
// The placeholders are filled by position, so updatePeriod must pass current begin, current end,
// previous begin and next end in exactly this order.
constexpr const char* kAdvanceSet =
    "currPeriodBegin = %d, currPeriodEnd = %d, prevPeriodBegin = %d, nextPeriodEnd = %d";

}  // namespace

// Shared by all objects of the class, which is what limits the roll-forward across the process and
// not per object.
HourStamp& AMMiningProp::updateAllStamp() {
    static HourStamp stamp;
    return stamp;
}

// Kept apart from updateAllStamp so that a claim on one does not use up the other.
HourStamp& AMMiningProp::pickLastFullStamp() {
    static HourStamp stamp;
    return stamp;
}

// Acts on the shared stamps, so the reset reaches every AMMiningProp in the process and not just
// the object at hand.
void AMMiningProp::resetHourStamps() {
    updateAllStamp().reset();
    pickLastFullStamp().reset();
}

// The transaction and log are parameters because the hourly pass sends its messages to its own
// log, while single steps use the object's.
PickerPeriods AMMiningProp::engine(const PeriodCalendar& cal, DBtran* on, EvEvent& to) {
    return PickerPeriods(cal, kMiningVariant, on, to);
}

PeriodCalendar AMMiningProp::calendar() const {
    return calendarOf(prop, calType, beginYear, beginMonth, beginDate);
}

PeriodTimes AMMiningProp::periodTimes() const { return periodTimesOf(prop); }

void AMMiningProp::setPeriodTimes(const PeriodTimes& times) { setPeriodTimesOf(prop, times); }

// The engine fills a copy of the times, and the whole set then replaces the one in prop.
void AMMiningProp::fillOuterPeriods() {
    const PeriodCalendar cal = calendar();
    PeriodTimes times = periodTimes();
    engine(cal, tran, log).fillOuter(times);
    setPeriodTimes(times);
}

int AMMiningProp::incrementPeriod(long& t) { return stepPeriod(t, true); }

int AMMiningProp::decrementPeriod(long& t) { return stepPeriod(t, false); }

// Both directions share this body so that the widening to long long and back is done in one place.
// The moved value reaches t even when rc reports a failure.
int AMMiningProp::stepPeriod(long& t, bool forward) {
    const PeriodCalendar cal = calendar();
    PickerPeriods periods = engine(cal, tran, log);
    long long moved = t;
    const int rc = forward ? periods.incrementPeriod(moved) : periods.decrementPeriod(moved);
    t = static_cast<long>(moved);
    return rc;
}

// Changes t in place; the result is the engine's code, and t is overwritten regardless of it.
int AMMiningProp::getMonthlyStart(long& t) {
    const PeriodCalendar cal = calendar();
    long long moved = t;
    const int rc = engine(cal, tran, log).getMonthlyStart(moved);
    t = static_cast<long>(moved);
    return rc;
}

int AMMiningProp::incrementMonth(long& t, int months) {
    const PeriodCalendar cal = calendar();
    long long moved = t;
    const int rc = engine(cal, tran, log).incrementMonth(moved, months);
    t = static_cast<long>(moved);
    return rc;
}

// Ends in one of three ways: 0, kFailed for a failed start or update, or the commit's own database
// code.
int AMMiningProp::updatePeriod() {
    SelectiveCopyTran own(tran, log, kUpdatePeriod);
    if (own.start() != zk::db::DB_OK) return kFailed;
    // The update below also stores the outer times, so they have to match the current period
    // before it is built.
    fillOuterPeriods();
    ArchGroupMiningProp update(own.get());
    // The clause uses %d, so the times are passed through seconds32 to fit the format; a plain
    // long could be misread.
    update.setWhere(kAdvanceWhere, prop.archGroupId, seconds32(prop.currPeriodBegin), seconds32(prop.currPeriodEnd));
    const int rc = update.rowUpdate(kAdvanceSet, seconds32(prop.currPeriodBegin), seconds32(prop.currPeriodEnd),
                                    seconds32(prop.prevPeriodBegin), seconds32(prop.nextPeriodEnd));
    // DB_NO_DATA is the normal answer when the stored period is already the current one, so it
    // goes on to the commit.
    if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) {
        log.debug("%s: Error updating ArchGroupMiningProp for archGroupId [%d]: %s", kUpdatePeriod, prop.archGroupId,
                  update.getErrorStr(rc));
        // Has an effect only on an own transaction; with a caller's, the kFailed result is the
        // signal to roll back.
        own.rollback();
        return kFailed;
    }
    return own.commit();
}

// One due property on the pass's transaction: set up afresh without periods,
// else moved on past time. 0, or 2 when its period cannot be moved on.
int AMMiningProp::rollRowForward(long time, EvEvent& passLog) {
    // One unusable bound is enough to start afresh: a begin of 1000 with an end of 0 takes this
    // branch too.
    if (prop.currPeriodBegin < 1 || prop.currPeriodEnd < 1) {
        verifyProp();
        updatePeriod();
        return 0;
    }
    const PeriodCalendar cal = calendar();
    PeriodTimes times = periodTimes();
    // The result is put into prop only after success, so a failed row is never written with
    // half-moved times.
    if (engine(cal, tran, passLog).rollForward(time, times) != 0) return kFailed;
    setPeriodTimes(times);
    updatePeriod();
    return 0;
}

// Passes no caller's transaction, so the pass runs in one of its own.
int AMMiningProp::updateAllPeriod(long time) { return rollAllForward(time, nullptr); }

// The hourly pass, on the caller's transaction when one is given (a pass of
// its own would wait for the caller's write lock) or on its own.
int AMMiningProp::rollAllForward(long time, DBtran* callerTran) {
    // The claim comes before any database work, so a call that is not due costs nothing and
    // returns 0.
    if (!updateAllStamp().claim()) return 0;
    EvEvent passLog;
    passLog.Debug(kUpdateAll, "Starting");
    amhx::CallerOrOwnTran pass(callerTran);
    if (const int rc = pass.start(); rc != zk::db::DB_OK) {
        passLog.Debug(kUpdateAll, "Error starting transaction: %s", pass.errorText(rc));
        return kFailed;
    }
    // Reading the due rows without a transaction keeps this cursor independent of the updates made
    // while it is open.
    ArchGroupGetMiningProp due(nullptr);
    due.setIsolationType(amhx::kIsolationNoTran);
    due.setValues(0, seconds32(time));
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(due, &fetched, -1, 0)) == zk::db::DB_OK) {
        // Every row writes through the same transaction, so updatePeriod sees a caller's
        // transaction and leaves the commit to this method.
        AMMiningProp row(pass.get());
        row.takeRow(*due.getDataPtr());
        row.status = 0;
        if (row.rollRowForward(time, passLog) != 0) {
            // Leaving in the middle of the list means that the cursor is still open, so it is
            // closed before the rollback.
            due.closeCursor();
            pass.rollback();
            return kFailed;
        }
    }
    // Any end other than DB_NO_DATA means that some due properties may not have been seen, so the
    // moves made so far are given up.
    if (rc != zk::db::DB_NO_DATA) {
        passLog.Debug(kUpdateAll, "Error: %s", due.getErrorStr(rc));
        pass.rollback();
        return kFailed;
    }
    // A failed commit returns its database code, unlike the other failures, which return kFailed.
    if (const int commit = pass.commit(); commit != zk::db::DB_OK) {
        passLog.Debug(kUpdateAll, "Error committing transaction: [%d, %s]", commit, pass.errorText(commit));
        return commit;
    }
    return 0;
}
