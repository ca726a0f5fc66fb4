#include "catalog/bodies/PeriodArithmetic.h"

#include <climits>
#include <ctime>

// All steps but the hourly one work on the local broken-down time and convert
// back with the system's local-time conversion (daylight flag left to the
// system), so a local midnight stays a local midnight across daylight-saving
// changes. Hourly steps are plain multiples of 3600 seconds; a step past the
// range of a 64-bit time gives nothing.
//
// Month-end rule: a monthly boundary lies on day dayNumber (1 to 31) of its
// month, or on the month's last day when the month is shorter; stepping from
// such a boundary lands on the boundary of the target month, so going forward
// and back returns to the start (31 Jan -> 28 Feb -> 31 Jan for dayNumber 31).
// With dayNumber outside 1 to 31 (the cut-off callers pass 0) the day of the
// given time is kept, clamped to the target month's last day: 31 Mar back one
// month is 29 Feb in a leap year, 28 Feb otherwise.
// n-th weekday boundaries (dayNumber = 7 * week + weekday) are counted from the
// first such weekday of the month and may run into the following month.

namespace archmgr::catalog {
namespace {

enum SelectionType { weekly = 2, daily = 3, monthly = 4, nthWeekday = 6, hourly = 10 };

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month0) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month0 == 1 && isLeap(year) ? 29 : days[month0];
}

std::optional<std::tm> toLocal(long long t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (localtime_r(&tt, &tm) == nullptr) return std::nullopt;
    return tm;
}

std::optional<long long> fromLocal(std::tm tm) {
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    // -1 is also the last second of 1969, which mktime gives with the year normalised to 69.
    if (t == static_cast<std::time_t>(-1) && tm.tm_year != 69) return std::nullopt;
    return static_cast<long long>(t);
}

// Year (tm_year) and month index moved by `months`, normalised to 0..11.
void addMonths(std::tm& tm, long long months) {
    long long index = static_cast<long long>(tm.tm_year) * 12 + tm.tm_mon + months;
    long long year = index >= 0 ? index / 12 : (index - 11) / 12;
    tm.tm_year = static_cast<int>(year);
    tm.tm_mon = static_cast<int>(index - year * 12);
}

// Day of the month (may exceed the month's length) of the n-th weekday boundary.
int nthWeekdayDay(int tmYear, int month0, int dayNumber) {
    std::tm first{};
    first.tm_year = tmYear;
    first.tm_mon = month0;
    first.tm_mday = 1;
    first.tm_hour = 12;
    first.tm_isdst = -1;
    std::mktime(&first);
    int weekday = dayNumber % 7;
    return 1 + (weekday - first.tm_wday + 7) % 7 + 7 * (dayNumber / 7);
}

std::optional<long long> stepMonths(long long period, int dayNumber, long long months) {
    auto tm = toLocal(period);
    if (!tm) return std::nullopt;
    int anchor = dayNumber >= 1 && dayNumber <= 31 ? dayNumber : tm->tm_mday;
    addMonths(*tm, months);
    int last = daysInMonth(tm->tm_year + 1900, tm->tm_mon);
    tm->tm_mday = anchor < last ? anchor : last;
    return fromLocal(*tm);
}

// The month whose n-th weekday boundary falls on the date of tm: the boundary
// can run past its own month, so look back a few months; a date that is no
// boundary counts as lying in its own month.
void toBoundaryMonth(std::tm& tm, int dayNumber) {
    for (int back = 0; back <= (dayNumber + 6) / 28 + 1; ++back) {
        std::tm probe = tm;
        addMonths(probe, -back);
        std::tm boundary = probe;
        boundary.tm_mday = nthWeekdayDay(probe.tm_year, probe.tm_mon, dayNumber);
        boundary.tm_hour = 12;
        boundary.tm_isdst = -1;
        std::mktime(&boundary);
        if (boundary.tm_year == tm.tm_year && boundary.tm_mon == tm.tm_mon &&
            boundary.tm_mday == tm.tm_mday) {
            tm.tm_year = probe.tm_year;
            tm.tm_mon = probe.tm_mon;
            return;
        }
    }
}

std::optional<long long> stepNthWeekday(long long period, int dayNumber, long long months) {
    auto tm = toLocal(period);
    if (!tm || dayNumber < 0) return std::nullopt;
    toBoundaryMonth(*tm, dayNumber);
    addMonths(*tm, months);
    tm->tm_mday = nthWeekdayDay(tm->tm_year, tm->tm_mon, dayNumber);
    return fromLocal(*tm);
}

std::optional<long long> stepHours(long long period, long long hours) {
    long long moved = 0;
    if (__builtin_mul_overflow(hours, 3600LL, &moved) || __builtin_add_overflow(period, moved, &moved))
        return std::nullopt;
    return moved;
}

std::optional<long long> stepDays(long long period, long long days) {
    auto tm = toLocal(period);
    if (!tm || days > INT_MAX / 2 || days < INT_MIN / 2) return std::nullopt;
    tm->tm_mday += static_cast<int>(days);
    return fromLocal(*tm);
}

}  // namespace

std::optional<long long> stepPeriod(long long period, int selectionType, int dayNumber,
                                    int numPeriod, PeriodDirection direction) {
    long long steps = static_cast<long long>(numPeriod) * static_cast<int>(direction);
    switch (selectionType) {
        case hourly: return stepHours(period, steps);
        case daily: return stepDays(period, steps);
        case weekly: return stepDays(period, steps * 7);
        case monthly: return stepMonths(period, dayNumber, steps);
        case nthWeekday: return stepNthWeekday(period, dayNumber, steps);
        default: return std::nullopt;
    }
}

}  // namespace archmgr::catalog
