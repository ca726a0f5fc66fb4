// Stepping a selection calendar's boundaries: one period forward or back
// through the catalogue's stepping procedures, whole months of a custom
// calendar through its month table, and a custom calendar's period start.
// Every step is a read outside any transaction.
#include "Db/Cursor/archMonthlyIncrement.h"
#include "Db/Proc/ArchDecrementPeriod.h"
#include "Db/Proc/ArchGetCustomCalPeriodStart.h"
#include "Db/Proc/ArchIncrementPeriod.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/SelectionRules.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "retention/LocalTime.h"
#include "retention/selective/AMSelectiveCopy.h"
#include "retention/selective/SelectiveCopyNarrow.h"

using amhx::kStatusFailed;

using amhx::kIsolationNoTran;

namespace {

constexpr int kStepFailed = -1;
// Tells a missing month definition apart from a failure. incrementPeriod() and decrementPeriod()
// turn it into a procedure call, so their own callers never see it.
constexpr int kUseStandardCalendar = 32;
using archmgr::catalog::values::kMonthly;
using archmgr::catalog::values::kCustomMonths;
using archmgr::catalog::values::kDefaultCalendar;

// Runs one stepping procedure (ArchIncrementPeriod or ArchDecrementPeriod) and
// gives its result as a signed 32-bit time.
template <class Procedure>
int runStep(long long from, int type, int dayNumber, int numPeriod, long long& to) {
    Procedure step(nullptr);
    step.setIsolationType(kIsolationNoTran);
    step.setValues(from, type, dayNumber, numPeriod);
    int fetched = 0;
    const int rc = getNextRow(step, &fetched, -1, 0);
    // Written only on success, so the caller's value survives a failed call. The procedure's
    // result is narrowed to 32 bits here.
    if (rc == zk::db::DB_OK) to = seconds32(step.getDataPtr()->r_period);
    return rc;
}

}  // namespace

int AMSelectiveCopy::stepThroughProcedure(long long& t, bool forward) {
    // The step works on a copy so that t changes only on success. The loops in
    // UpdatePeriodStartTime() depend on this to notice a step that does not move.
    long long moved = t;
    const int rc = forward ? runStep<ArchIncrementPeriod>(t, m_row.type, m_row.dayNumber, m_row.numPeriod, moved)
                           : runStep<ArchDecrementPeriod>(t, m_row.type, m_row.dayNumber, m_row.numPeriod, moved);
    if (rc != zk::db::DB_OK) {
        const char* tag = forward ? "ArMgrHX::incrementPeriod()" : "ArMgrHX::decrementPeriod()";
        const char* text = forward ? "ArchIncrementPeriod failed for copy [%d] period [%lu] selection type [%d] "
                                     "dayNumber [%d] numPeriod [%d]."
                                   : "ArchDecrementPeriod failed for copy [%d] period [%lu] selection type [%d] "
                                     "dayNumber [%d] numPeriod [%d].";
        m_log.Debug(tag, text, m_row.copyId, logSeconds(t), m_row.type, m_row.dayNumber, m_row.numPeriod);
        return kStepFailed;
    }
    t = moved;
    return 0;
}

int AMSelectiveCopy::incrementPeriod(long long& t) {
    // The month table is used only if all three conditions hold; any other calendar goes straight
    // to the stepping procedure.
    if (m_calendarId > kDefaultCalendar && m_row.type == kMonthly && m_calendarType == kCustomMonths) {
        const int rc = incrementMonth(t, m_row.numPeriod);
        // A failure (2) is returned as it is; only a missing month definition falls back to the
        // procedure, which then starts from an unchanged t.
        if (rc != kUseStandardCalendar) return rc;
    }
    return stepThroughProcedure(t, true);
}

int AMSelectiveCopy::decrementPeriod(long long& t) {
    if (m_calendarId > kDefaultCalendar && m_row.type == kMonthly && m_calendarType == kCustomMonths) {
        // A step back is the same month step with a negative count: a calendar of 3 months passes
        // -3.
        const int rc = incrementMonth(t, -m_row.numPeriod);
        if (rc != kUseStandardCalendar) return rc;
    }
    return stepThroughProcedure(t, false);
}

int AMSelectiveCopy::incrementMonth(long long& t, int months) {
    const std::tm date = amhx::retention::localParts(t);
    ArchMonthlyIncrement cursor(nullptr);
    cursor.setIsolationType(kIsolationNoTran);
    // Year and month are converted from tm's counting, years since 1900 and months from 0, so 124
    // and 0 are passed as 2024 and 1. The conversion is reversed for the result below.
    cursor.setValues(date.tm_year + 1900, date.tm_mon + 1, date.tm_mday, months, m_row.dayNumber, m_calendarId);
    const int rc = getOneRow(cursor, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        m_log.debug("%s", cursor.getErrorStr(rc));
        return kStatusFailed;
    }
    const ArchMonthlyIncrement_t& found = *cursor.getDataPtr();
    // A negative year in a row read without error is the sign that the calendar has no definition
    // for the month, so it must be tested before the date is used.
    if (found.year < 0) {
        m_log.debug("No month definition for calendar [%d] monthIncr [%d] time [%lld]. Use standard calendar.",
                    m_calendarId, months, t);
        return kUseStandardCalendar;
    }
    // Starts from zeros, so the result has no time of day: the hour of the incoming t is not
    // carried over.
    std::tm moved{};
    moved.tm_year = found.year - 1900;
    moved.tm_mon = found.month - 1;
    moved.tm_mday = found.day;
    const long long to = amhx::retention::fromLocalParts(moved);
    // Callers loop until a boundary has passed a given time, so a step that stays put or goes the
    // wrong way is rejected before t is changed. With months 0 neither test applies and any date
    // is accepted.
    if ((months > 0 && to <= t) || (months < 0 && to >= t)) {
        m_log.debug("incrementMonth() returned wrong time. monthIncr [%d] inTime [%lld] outTime [%lld]", months,
                    t, to);
        return kStatusFailed;
    }
    t = to;
    return 0;
}

int AMSelectiveCopy::getMonthlyStart(long long& t) {
    ArchGetCustomCalPeriodStart start(nullptr);
    start.setIsolationType(kIsolationNoTran);
    start.setValues(t, m_row.numPeriod, m_row.dayNumber, m_calendarId);
    const int rc = getOneRow(start, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        m_log.debug("%s", start.getErrorStr(rc));
        return kStatusFailed;
    }
    const long long found = start.getDataPtr()->r_startDate;
    // The call can succeed and still give no usable start, so a value of zero or less counts as a
    // failure and t keeps its old value.
    if (found <= 0) {
        m_log.debug("Stored proc ArchGetCustomCalPeriodStart failed");
        return kStatusFailed;
    }
    t = found;
    return 0;
}
