// The periods of the deferred-catalog property: steps, custom months, the
// write of the current period and the hourly roll-forward of every property.
#include "Db/Proc/archDeferredCatalogGetProp.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "retention/AMDeferredCatalogProp.h"
#include "retention/PickerPropertyTexts.h"
#include "retention/SelectiveCopyNarrow.h"
#include "retention/SelectiveCopyTran.h"
#include "service/common/CallerOrOwnTran.h"

namespace picker = retention::picker;
namespace texts = archmgr::retention::pickerprop;

namespace {

// Moves the current selection period of a deferred-catalog property in time and stores it. The
// steps build a PickerPeriods engine from the property's calendar and copy the engine's result
// back. The hourly pass reads rows through a cursor, fills a temporary property from each, derives
// or steps its period and hands it to updatePeriod, which works out the outer times and writes the
// row. The rows of one pass share one transaction, and a static hour stamp limits how often a pass
// runs.
constexpr const char* kClassName = "AMDeferredCatalogProp";
constexpr const char* kUpdatePeriodTag = "AMDeferredCatalogProp::updatePeriod()";
constexpr const char* kPassTag = "AMDeferredCatalogProp::updateAllPeriod";
constexpr int kFailed = 2;

}  // namespace

// Shared body of the three public steps that take only a time; the member pointer selects which
// one runs. The engine works on a long long, so the value goes through t and is written back
// whatever rc says: on failure the caller gets the value the engine left in t.
int AMDeferredCatalogProp::stepBy(long& time, int (picker::PickerPeriods::*step)(long long&)) {
    const picker::PeriodCalendar calendar = periodCalendar();
    picker::PickerPeriods periods(calendar, {kClassName}, tran, log);
    long long t = time;
    const int rc = (periods.*step)(t);
    time = static_cast<long>(t);
    return rc;
}

int AMDeferredCatalogProp::incrementPeriod(long& time) { return stepBy(time, &picker::PickerPeriods::incrementPeriod); }

int AMDeferredCatalogProp::decrementPeriod(long& time) { return stepBy(time, &picker::PickerPeriods::decrementPeriod); }

int AMDeferredCatalogProp::getMonthlyStart(long& time) {
    return stepBy(time, &picker::PickerPeriods::getMonthlyStart);
}

int AMDeferredCatalogProp::incrementMonth(long& time, int monthIncr) {
    const picker::PeriodCalendar calendar = periodCalendar();
    long long t = time;
    const int rc = picker::PickerPeriods(calendar, {kClassName}, tran, log).incrementMonth(t, monthIncr);
    time = static_cast<long>(t);
    return rc;
}

// Only the current begin and end in prop have to be right on entry, because the previous begin and
// next end are derived from them again before the write.
int AMDeferredCatalogProp::updatePeriod() {
    SelectiveCopyTran own(tran, log, kUpdatePeriodTag);
    ArchDeferredCatalogProp table(own.get());
    if (own.start() != zk::db::DB_OK) return kFailed;
    picker::PeriodTimes times{prop.prevPeriodBegin, prop.currPeriodBegin, prop.currPeriodEnd, prop.nextPeriodEnd};
    const picker::PeriodCalendar calendar = periodCalendar();
    picker::PickerPeriods(calendar, {kClassName}, tran, log).fillOuter(times);
    prop.prevPeriodBegin = times.prevPeriodBegin;
    prop.nextPeriodEnd = times.nextPeriodEnd;
    // The condition carries the new period as well as the policy, so a row that already holds this
    // period is not written again.
    table.setWhere(texts::kAdvanceWhere, prop.archGroupId, static_cast<long long>(prop.currPeriodBegin),
                   static_cast<long long>(prop.currPeriodEnd));
    const int rc = table.rowUpdate(texts::kAdvanceSet, static_cast<long long>(prop.currPeriodBegin),
                                   static_cast<long long>(prop.currPeriodEnd),
                                   static_cast<long long>(prop.prevPeriodBegin),
                                   static_cast<long long>(prop.nextPeriodEnd));
    // DB_NO_DATA counts as success here: it is the normal answer when the stored period already
    // equals the one in prop.
    if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) {
        log.Debug(kUpdatePeriodTag, "%s: Error updating ArchDeferredCatalogProp for archGroupId [%d]: %s",
                  kUpdatePeriodTag, prop.archGroupId, table.getErrorStr(rc));
        own.rollback();
        return kFailed;
    }
    return own.commit();
}

// A null caller transaction makes the pass start and commit one of its own.
int AMDeferredCatalogProp::updateAllPeriod(long time) { return rollAllForward(time, nullptr); }

// One property of the hourly pass, on the pass's transaction: a property
// without periods yet gets them derived; a stored period is moved past time.
// A row of a type without periods cannot move: it is logged and left, so that
// it does not fail every pass. kFailed when a step fails.
int AMDeferredCatalogProp::rollPropertyForward(DBtran& tran, const ArchDeferredCatalogGetProp_t& row, long time,
                                               EvEvent& passLog) {
    // Built on the pass's transaction, so the commit inside updatePeriod does not end the pass
    // after the first row.
    AMDeferredCatalogProp property(&tran);
    const ArchDeferredCatalogProp_t prop = fromPropertyRow(row);
    property.setProp(&prop);
    // Has to follow setProp: calendar values are accepted only when their id matches the one in
    // the record.
    property.setCalendar(row.calendarId, row.calendarType, row.beginYear, row.beginMonth, row.beginDate);
    if (row.currPeriodBegin <= 0 || row.currPeriodEnd <= 0) {
        // verifyProp derives the period in memory only; updatePeriod is what stores it, so the
        // order matters.
        property.verifyProp();
        property.updatePeriod();
        return 0;
    }
    if (!picker::hasPeriods(row.type)) {
        passLog.Debug(kPassTag, "Skipping storage policy [%d]: its selection type [%d] has no periods to roll forward",
                      row.archGroupId, row.type);
        return 0;
    }
    const picker::PeriodCalendar calendar = property.periodCalendar();
    picker::PeriodTimes times{prop.prevPeriodBegin, prop.currPeriodBegin, prop.currPeriodEnd, prop.nextPeriodEnd};
    if (picker::PickerPeriods(calendar, {kClassName}, &tran, passLog).rollForward(time, times) != 0) return kFailed;
    // Only the current pair is handed over, since updatePeriod derives the outer two times from
    // it.
    property.setCurrPeriodBegin(static_cast<long>(times.currPeriodBegin));
    property.setCurrPeriodEnd(static_cast<long>(times.currPeriodEnd));
    property.updatePeriod();
    return 0;
}

// The hourly pass, on the caller's transaction when one is given (a pass of
// its own would wait for the caller's write lock) or on its own.
int AMDeferredCatalogProp::rollAllForward(long time, DBtran* callerTran) {
    // The hour is claimed before any work, and nothing below gives it back: after a failure,
    // further calls in the same hour return 0 without a pass.
    if (!s_periodHour.claim()) return 0;
    EvEvent passLog;
    passLog.Debug(kPassTag, "Starting");
    amhx::CallerOrOwnTran pass(callerTran);
    int rc = pass.start();
    if (rc != zk::db::DB_OK) {
        passLog.Debug(kPassTag, "Error starting transaction: %s", pass.errorText(rc));
        return kFailed;
    }
    ArchDeferredCatalogGetProp read(nullptr);
    // Selects by time, with 0 in place of a policy id, so that one cursor covers all policies.
    read.setValues(0, seconds32(time));
    int fetched = 0;
    while ((rc = getNextRow(read, &fetched, -1, 0)) == zk::db::DB_OK) {
        // One failed step ends the whole pass. The cursor is closed before the transaction is
        // given up, and in a transaction of its own the rows moved earlier in the pass are undone
        // too.
        if (rollPropertyForward(*pass.get(), *read.getDataPtr(), time, passLog) != 0) {
            read.closeCursor();
            pass.rollback();
            return kFailed;
        }
    }
    // DB_NO_DATA is the regular end of the cursor; another code means that the read broke off, so
    // the rows seen so far are not committed as a full pass.
    if (rc != zk::db::DB_NO_DATA) {
        passLog.Debug(kPassTag, "Error: %s", read.getErrorStr(rc));
        pass.rollback();
        return kFailed;
    }
    rc = pass.commit();
    if (rc != zk::db::DB_OK) passLog.Debug(kPassTag, "Error committing transaction: [%d, %s]", rc, pass.errorText(rc));
    return rc;
}
