/*
 * Calculates the boundaries of a policy's selection periods in local time. Every single step goes
 * through step(), which tries the custom calendar's month table first where it applies and
 * otherwise uses a stepping procedure or the in-process arithmetic, as the variant says. derive()
 * finds a first boundary near the clock with firstEnd(), steps it past the clock and then steps
 * back for the begin; rollForward() starts from a stored end instead. Both loops go through
 * advance(), which stops a walk that no longer moves. The steps write their time argument only on
 * success, and callers rely on that.
 */
#include "retention/picker/PickerPeriods.h"

#include <ctime>

#include "Db/Cursor/archMonthlyIncrement.h"
#include "Db/Cursor/archMonthlyStart.h"
#include "Db/Proc/ArchDecrementPeriod.h"
#include "Db/Proc/ArchIncrementPeriod.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/TimeHelpers.h"
#include "catalog/values/SelectionRules.h"
#include "platform/db/DBResult.h"
#include "retention/LocalTime.h"
#include "retention/selective/SelectiveCopyNarrow.h"

namespace amhx::retention::picker {
namespace {

using archmgr::catalog::values::kCustomMonths;
constexpr int kFirstCustomCalendar = 2;  // 1 is the standard calendar
constexpr int kForward = 1;
constexpr int kBack = -1;

// Month index and year of `months` months after (year, month index).
void addMonths(int& year, int& month, int months) {
    // C++ division truncates towards zero, so a negative remainder needs one more year taken off.
    // Three months before February 2024 is index 1 - 3 = -2: the quotient is 0, the correction
    // gives 2023, and the month becomes 10, November.
    int index = month + months;
    year += index / 12 - (index % 12 < 0 ? 1 : 0);
    month = ((index % 12) + 12) % 12;
}

// Day dayNumber of the month, or its last day when dayNumber is beyond it. A
// dayNumber of 0 (the last day of the month before) is met on the month's
// last day as well, so that a step from such a boundary reaches the next one.
int boundaryDay(int dayNumber, int year, int month) {
    const int length = amhx::daysPerMonth(month, year);
    return dayNumber <= 0 || dayNumber > length ? length : dayNumber;
}

// The n-th weekday of the month of `parts` (dayNumber = 7 x week + weekday):
// the first matching weekday from day 1, then whole weeks on.
void placeNthWeekday(std::tm& parts, int dayNumber) {
    // Starting from day 1 also keeps a day such as 31 from spilling into the next month when a
    // caller has just changed tm_mon. With dayNumber 9 (week 1, weekday 2) in a month that begins
    // on a Friday, the loop stops at Tuesday the 5th and the whole week added gives the 12th.
    parts.tm_mday = 1;
    while (amhx::retention::localParts(amhx::retention::fromLocalParts(parts)).tm_wday != dayNumber % 7) ++parts.tm_mday;
    parts.tm_mday += 7 * (dayNumber / 7);
}

// Month aligned on the calendar's year for periods of 3, 6 and 12 months.
int alignedMonth(int month, int numPeriod, int beginMonth) {
    // The order matters, since a multiple of 12 is also a multiple of 6. With beginMonth 4 and
    // numPeriod 6, August (index 7) gives 3 + 6 x 1 = 9, October. The result can exceed 11, so the
    // caller must carry it into the year.
    if (numPeriod >= 12 && numPeriod % 12 == 0) return beginMonth - 1;
    if (numPeriod >= 6 && numPeriod % 6 == 0) return beginMonth - 1 + 6 * (month / 6);
    if (numPeriod >= 3) return beginMonth - 1 + 3 * (month / 3);
    return month;
}

// The ceiling of a / b for b > 0.
long long ceilDiv(long long a, long long b) { return a / b + (a % b > 0 ? 1 : 0); }

// A first end on the anchor grid: the anchor moved by whole periods of `unit`
// seconds towards now, then put on minute dayNumber of the grid.
long long gridEnd(const PeriodCalendar& cal, long long now, long long unitMinutes, bool byHours) {
    const long long periodSeconds = 60LL * unitMinutes * cal.numPeriod;
    // Elapsed seconds only count the whole periods since the anchor. The move itself is made in
    // local hours or days, so that a daily boundary keeps its wall-clock time across a daylight
    // saving change. numPeriod is part of the divisor and must not be 0.
    const long long k = (now - cal.startTime) / periodSeconds;
    std::tm parts = amhx::retention::localParts(cal.startTime);
    if (byHours)
        parts.tm_hour += static_cast<int>(cal.numPeriod * k);
    else
        parts.tm_mday += static_cast<int>(cal.numPeriod * k);
    // Converting there and back brings the moved hour or day into range, which the minute of the
    // day taken below depends on.
    parts = amhx::retention::localParts(amhx::retention::fromLocalParts(parts));
    if (cal.dayNumber > 0) {
        const long long m = 60LL * parts.tm_hour + parts.tm_min;
        // Picks the latest grid minute not after m. For 4-hour periods with dayNumber 90 and an
        // anchor moved to 10:00, m is 600, q is the ceiling of -510 / 240 = -2, and the minute is
        // 90 + 480 = 570, or 09:30. A dayNumber later than m gives a negative minute, which the
        // conversion carries into the day before.
        const long long q = ceilDiv(cal.dayNumber - m, unitMinutes * cal.numPeriod);
        parts.tm_hour = 0;
        parts.tm_min = static_cast<int>(cal.dayNumber - unitMinutes * cal.numPeriod * q);
    } else {
        // Without a start minute an hourly grid keeps the anchor's hour and a daily grid falls on
        // midnight.
        parts.tm_min = 0;
        if (!byHours) parts.tm_hour = 0;
    }
    parts.tm_sec = 0;
    return amhx::retention::fromLocalParts(parts);
}

}  // namespace

bool hasPeriods(int type) {
    return type == kWeekly || type == kDaily || type == kMonthly || type == kNthWeekday || type == kHourly;
}

bool hasPeriods(int type, const PeriodVariant& variant) {
    return hasPeriods(type) && (variant.hourlyPeriods || type != kHourly);
}

PickerPeriods::PickerPeriods(const PeriodCalendar& calendar, const PeriodVariant& variant, DBtran* tran, EvEvent& log)
    : m_cal(calendar), m_variant(variant), m_tran(tran), m_log(log) {}

int PickerPeriods::incrementPeriod(long long& t) { return step(t, kForward); }

int PickerPeriods::decrementPeriod(long long& t) { return step(t, kBack); }

int PickerPeriods::step(long long& t, int direction) {
    if (m_cal.calendarId >= kFirstCustomCalendar && m_cal.type == kMonthly && m_cal.calType == kCustomMonths) {
        // A calendar without a month for this time falls through to the standard step below; a
        // failed read does not, because mixing standard months into a custom calendar would give
        // wrong boundaries.
        const int rc = incrementMonth(t, direction * m_cal.numPeriod);
        if (rc != kNoMonth) return rc;
    }
    return m_variant.procedureSteps ? procedureStep(t, direction) : arithmeticStep(t, direction);
}

int PickerPeriods::arithmeticStep(long long& t, int direction) {
    if (!hasPeriods(m_cal.type, m_variant)) {
        const std::string tag =
            std::string(m_variant.className) + (direction > 0 ? "::incrementPeriod()" : "::decrementPeriod()");
        m_log.Debug(tag.c_str(), m_variant.notTimeBasedText, m_cal.type, m_cal.archGroupId);
        return kNotTimeBased;
    }
    std::tm parts = amhx::retention::localParts(t);
    parts.tm_sec = 0;
    // Only daily and hourly boundaries can carry a minute. truncatedNow makes the same test, and
    // the two must agree so that the clock and the boundaries are compared at one granularity.
    const bool keepsMinute = m_variant.minuteClock && (m_cal.type == kDaily || m_cal.type == kHourly);
    if (!keepsMinute) parts.tm_min = parts.tm_hour = 0;
    parts = amhx::retention::localParts(amhx::retention::fromLocalParts(parts));
    const int n = direction * m_cal.numPeriod;
    switch (m_cal.type) {
    case kHourly:
        parts.tm_hour += n;
        break;
    case kDaily:
        parts.tm_mday += n;
        break;
    case kWeekly:
        parts.tm_mday += (parts.tm_wday - m_cal.dayNumber) + 7 * n;
        break;
    case kMonthly: {
        int year = parts.tm_year + 1900, month = parts.tm_mon;
        addMonths(year, month, n);
        parts.tm_year = year - 1900;
        parts.tm_mon = month;
        // The day comes from dayNumber and not from t, so a short month does not shorten the
        // months after it: with dayNumber 31, 31 January steps to the last day of February and
        // then to 31 March.
        parts.tm_mday = boundaryDay(m_cal.dayNumber, year, month);
        break;
    }
    default:  // kNthWeekday
        // The month may leave the range 0 to 11 here; the conversions to seconds carry it into the
        // year.
        parts.tm_mon += n;
        placeNthWeekday(parts, m_cal.dayNumber);
        break;
    }
    t = amhx::retention::fromLocalParts(parts);
    return 0;
}

int PickerPeriods::procedureStep(long long& t, int direction) {
    // The result is collected in moved, so t still holds the starting time for the log line and
    // for the caller when the procedure fails or returns no row.
    long long moved = t;
    int rc = 0;
    auto run = [&](auto&& procedure) {
        procedure.setIsolationType(amhx::kIsolationNoTran);
        procedure.setValues(t, m_cal.type, m_cal.dayNumber, m_cal.numPeriod);
        int fetched = 0;
        rc = getNextRow(procedure, &fetched, -1, 0);
        if (rc == zk::db::DB_OK) moved = seconds32(procedure.getDataPtr()->r_period);
    };
    if (direction > 0)
        run(ArchIncrementPeriod(nullptr));
    else
        run(ArchDecrementPeriod(nullptr));
    if (rc != zk::db::DB_OK) {
        const std::string tag =
            std::string(m_variant.className) + (direction > 0 ? "::incrementPeriod()" : "::decrementPeriod()");
        m_log.Debug(tag.c_str(),
                    direction > 0 ? "ArchIncrementPeriod failed for policy [%d] period [%lu] selection type [%d] "
                                    "dayNumber [%d] numPeriod [%d]."
                                  : "ArchDecrementPeriod failed for policy [%d] period [%lu] selection type [%d] "
                                    "dayNumber [%d] numPeriod [%d].",
                    m_cal.archGroupId, logSeconds(t), m_cal.type, m_cal.dayNumber, m_cal.numPeriod);
        return kNotTimeBased;
    }
    t = moved;
    return 0;
}

int PickerPeriods::getMonthlyStart(long long& t) { return readMonth(true, t, m_cal.numPeriod); }

int PickerPeriods::incrementMonth(long long& t, int monthIncr) { return readMonth(false, t, monthIncr); }

// Both cursors take (year, month 1-12, day, month step, day in the month,
// calendar) and give the date found, or a negative year when there is none.
int PickerPeriods::readMonth(bool start, long long& t, int monthIncr) {
    // The cursors search by calendar date, so the time of day is dropped before the lookup.
    const std::tm date = amhx::retention::localParts(amhx::retention::localMidnight(t));
    int rc = 0;
    int year = -1, month = -1, day = -1;
    auto run = [&](auto&& cursor) {
        amhx::readOutsideTran(cursor, m_tran);
        cursor.setValues(date.tm_year + 1900, date.tm_mon + 1, date.tm_mday, monthIncr, m_cal.dayNumber,
                         m_cal.calendarId);
        rc = getOneRow(cursor, false, -1, 0);
        if (rc != zk::db::DB_OK) {
            m_log.debug("%s", cursor.getErrorStr(rc));
            return;
        }
        year = cursor.getDataPtr()->year;
        month = cursor.getDataPtr()->month;
        day = cursor.getDataPtr()->day;
    };
    if (start)
        run(ArchMonthlyStart(nullptr));
    else
        run(ArchMonthlyIncrement(nullptr));
    if (rc != zk::db::DB_OK) return kStatusFailed;
    // This is a valid answer and not a database error: step and firstEnd take kNoMonth as the
    // signal to go on with standard months.
    if (year < 0) {
        m_log.debug(start ? "No month definition for calendar [%d] monthIncr [%d] time [%ld]"
                          : "No month definition for calendar [%d] monthIncr [%d] time [%ld]. Use standard calendar.",
                    m_cal.calendarId, monthIncr, static_cast<long>(t));
        return kNoMonth;
    }
    // The zeroed hour, minute and second make the result a local midnight.
    std::tm found{};
    found.tm_year = year - 1900;
    found.tm_mon = month - 1;
    found.tm_mday = day;
    const long long to = amhx::retention::fromLocalParts(found);
    // A step must move strictly in the asked direction, or the roll-forward loops would not
    // progress. A period start is exempt, as it normally lies at or before t.
    if (!start && ((monthIncr > 0 && to <= t) || (monthIncr < 0 && to >= t))) {
        m_log.debug("incrementMonth() returned wrong time. monthIncr [%d] inTime [%ld] outTime [%ld]", monthIncr,
                    static_cast<long>(t), static_cast<long>(to));
        return kStatusFailed;
    }
    t = to;
    return 0;
}

long long PickerPeriods::truncatedNow(long long clock) const {
    const bool keepsMinute = m_variant.minuteClock && (m_cal.type == kDaily || m_cal.type == kHourly);
    return keepsMinute ? amhx::retention::localMinuteStart(clock) : amhx::retention::localMidnight(clock);
}

// The first period end E of the derivation; now may be truncated further (to
// the hour or midnight) for grids without a start minute.
int PickerPeriods::firstEnd(long long& now, long long& end) {
    const bool minuteGrid = m_variant.minuteClock;
    if (m_cal.type == kHourly) {
        end = gridEnd(m_cal, now, 60, true);
        if (m_cal.dayNumber <= 0) now = amhx::retention::localHourStart(now);
        return 0;
    }
    if (m_cal.type == kDaily) {
        // The calendar is held by const reference, so a copy takes the cleared dayNumber that puts
        // the grid on midnight.
        PeriodCalendar daily = m_cal;
        if (!minuteGrid) daily.dayNumber = 0;
        end = gridEnd(daily, now, 1440, false);
        if (daily.dayNumber <= 0) now = amhx::retention::localMidnight(now);
        return 0;
    }
    std::tm parts = amhx::retention::localParts(now);
    if (m_cal.type == kWeekly) {
        // Finds the next matching weekday, today included. On a Wednesday (3) with dayNumber 1, d
        // is -2 and becomes 5, the coming Monday. When today matches, the end equals now and
        // derive steps it on.
        int d = m_cal.dayNumber - parts.tm_wday;
        if (d < 0) d += 7;
        parts.tm_mday += d;
        end = amhx::retention::fromLocalParts(parts);
        return 0;
    }
    if (m_cal.type != kMonthly && m_cal.type != kNthWeekday) return kStatusFailed;
    if (m_cal.calType == kCustomMonths) {
        // The start of the custom period holding now serves as the first boundary; derive then
        // steps it past now.
        end = now;
        const int rc = getMonthlyStart(end);
        if (rc != kNoMonth) return rc == 0 ? 0 : kStatusFailed;
    }
    int year = parts.tm_year + 1900;
    int month = 0;
    // Starting at month 0 lets addMonths carry an aligned index above 11. With beginMonth 4 and
    // numPeriod 3, December gives 3 + 9 = 12, which becomes January of the next year.
    addMonths(year, month, alignedMonth(parts.tm_mon, m_cal.numPeriod, m_cal.beginMonth));
    parts.tm_year = year - 1900;
    parts.tm_mon = month;
    if (m_cal.type == kMonthly) {
        // Day 0 stays 0: the last day of the month before.
        const int length = amhx::daysPerMonth(month, year);
        parts.tm_mday = m_cal.dayNumber < length ? m_cal.dayNumber : length;
    } else {
        placeNthWeekday(parts, m_cal.dayNumber);
    }
    end = amhx::retention::fromLocalParts(parts);
    return 0;
}

// One step forward of a roll-forward loop: 0, or kStatusFailed when the step fails
// or, after ten steps, does not move the time.
int PickerPeriods::advance(long long& p, int& steps) {
    const long long before = p;
    if (incrementPeriod(p) != 0) return kStatusFailed;
    // The caller keeps steps for its whole loop, so the comparison starts with the eleventh step
    // of a walk.
    if (++steps > kStepsBeforeStuckCheck && p <= before) {
        m_log.debug("%s: IncrementPeriod is stuck in a loop. Fail the operation. period [%lu] "
                    "periodBeforeIncrement [%lu]",
                    m_variant.className, logSeconds(p), logSeconds(before));
        return kStatusFailed;
    }
    return 0;
}

int PickerPeriods::derive(long long now, PeriodTimes& times) {
    long long end = 0;
    if (firstEnd(now, end) != 0) return kStatusFailed;
    int steps = 0;
    // A period includes its begin but not its end, so an end equal to now is stepped on. For a
    // monthly period on day 15, midnight of 15 June gives the period from 15 June to 15 July.
    while (end <= now)
        if (advance(end, steps) != 0) return kStatusFailed;
    long long t = end;
    decrementPeriod(t);
    times.currPeriodBegin = t;
    // A step back and a step forward need not return to the same boundary, so this variant stores
    // the end that its own step gives from the stored begin.
    if (m_variant.endFromBegin) incrementPeriod(t);
    times.currPeriodEnd = m_variant.endFromBegin ? t : end;
    fillOuter(times);
    return 0;
}

int PickerPeriods::rollForward(long long until, PeriodTimes& times) {
    long long p = times.currPeriodEnd;
    long long begin = p;
    int steps = 0;
    // The body runs before the test because the stored end has already passed. With monthly
    // periods on day 1, a stored end of 1 March and until at 10 April, p goes to 1 April and then
    // 1 May, leaving begin at 1 April.
    do {
        begin = p;
        if (advance(p, steps) != 0) return kStatusFailed;
    } while (p <= until);
    if (m_variant.endFromBegin) {
        begin = p;
        if (decrementPeriod(begin) != 0) return kStatusFailed;
    }
    // Both times are stored only after every step has succeeded. The previous begin and next end
    // are left as they were, so a caller that needs them must call fillOuter afterwards.
    times.currPeriodBegin = begin;
    times.currPeriodEnd = p;
    return 0;
}

void PickerPeriods::fillOuter(PeriodTimes& times) {
    long long t = times.currPeriodBegin;
    // The result code is not needed: a failed step leaves t alone, so the outer time then equals
    // the current boundary it started from.
    decrementPeriod(t);
    times.prevPeriodBegin = t;
    t = times.currPeriodEnd;
    incrementPeriod(t);
    times.nextPeriodEnd = t;
}

}  // namespace amhx::retention::picker
