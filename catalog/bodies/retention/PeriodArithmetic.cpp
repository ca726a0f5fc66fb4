#include "catalog/bodies/retention/PeriodArithmetic.h"

#include <climits>
#include <ctime>

#include "catalog/bodies/retention/LocalTime.h"

namespace archmgr::catalog {
namespace {

enum SelectionType { weekly = 2, daily = 3, monthly = 4, nthWeekday = 6, hourly = 10 };
constexpr int kMinutesPerDay = 1440;

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month0) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month0 == 1 && isLeap(year) ? 29 : days[month0];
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
    return 1 + (dayNumber % 7 - weekdayOf(tmYear, month0, 1) + 7) % 7 + 7 * (dayNumber / 7);
}

bool sameDate(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
}

// The month whose n-th weekday boundary falls on the date of tm: the boundary
// can run past its own month, so look back a few months; a date that is no
// boundary counts as lying in its own month.
void toBoundaryMonth(std::tm& tm, int dayNumber) {
    for (int back = 0; back <= (dayNumber + 6) / 28 + 1; ++back) {
        std::tm probe = tm;
        addMonths(probe, -back);
        std::tm boundary{};
        boundary.tm_year = probe.tm_year;
        boundary.tm_mon = probe.tm_mon;
        boundary.tm_mday = nthWeekdayDay(probe.tm_year, probe.tm_mon, dayNumber);
        timegm(&boundary);
        if (sameDate(boundary, tm)) {
            tm.tm_year = probe.tm_year;
            tm.tm_mon = probe.tm_mon;
            return;
        }
    }
}

// The moved local date `to` (holding the given time's time of day) as an
// instant; a given time at the start of its day stays at the start of the day.
std::optional<long long> atTimeOfDay(long long period, const std::tm& from, const std::tm& to) {
    auto dayStart = startOfLocalDay(from);
    if (!dayStart) return std::nullopt;
    return period == *dayStart ? startOfLocalDay(to) : fromLocal(to);
}

std::optional<long long> stepHours(long long period, long long hours) {
    long long moved = 0;
    if (__builtin_mul_overflow(hours, 3600LL, &moved) || __builtin_add_overflow(period, moved, &moved))
        return std::nullopt;
    return moved;
}

bool addDays(std::tm& tm, long long days) {
    if (days > INT_MAX / 2 || days < INT_MIN / 2) return false;
    tm.tm_mday += static_cast<int>(days);
    return true;
}

std::optional<long long> stepDaily(long long period, const std::tm& from, int dayNumber, long long days) {
    if (dayNumber < 0 || dayNumber > kMinutesPerDay) return std::nullopt;
    std::tm to = from;
    if (!addDays(to, days)) return std::nullopt;
    if (dayNumber == 0) return atTimeOfDay(period, from, to);
    to.tm_hour = dayNumber % kMinutesPerDay / 60;
    to.tm_min = dayNumber % 60;
    to.tm_sec = 0;
    return fromLocal(to);
}

std::optional<long long> stepWeekly(long long period, const std::tm& from, long long weeks) {
    std::tm to = from;
    if (!addDays(to, weeks * 7)) return std::nullopt;
    return atTimeOfDay(period, from, to);
}

std::optional<long long> stepMonthly(long long period, const std::tm& from, int dayNumber, long long months) {
    std::tm to = from;
    int anchor = dayNumber >= 1 && dayNumber <= 31 ? dayNumber : from.tm_mday;
    addMonths(to, months);
    int last = daysInMonth(to.tm_year + 1900, to.tm_mon);
    to.tm_mday = anchor < last ? anchor : last;
    return atTimeOfDay(period, from, to);
}

std::optional<long long> stepNthWeekday(long long period, const std::tm& from, int dayNumber, long long months) {
    if (dayNumber < 0) return std::nullopt;
    std::tm to = from;
    toBoundaryMonth(to, dayNumber);
    addMonths(to, months);
    to.tm_mday = nthWeekdayDay(to.tm_year, to.tm_mon, dayNumber);
    return atTimeOfDay(period, from, to);
}

}  // namespace

std::optional<long long> stepPeriod(long long period, int selectionType, int dayNumber, int numPeriod,
                                    PeriodDirection direction) {
    long long steps = static_cast<long long>(numPeriod) * static_cast<int>(direction);
    if (selectionType == hourly) return stepHours(period, steps);
    auto from = toLocal(period);
    if (!from) return std::nullopt;
    switch (selectionType) {
        case daily: return stepDaily(period, *from, dayNumber, steps);
        case weekly: return stepWeekly(period, *from, steps);
        case monthly: return stepMonthly(period, *from, dayNumber, steps);
        case nthWeekday: return stepNthWeekday(period, *from, dayNumber, steps);
        default: return std::nullopt;
    }
}

}  // namespace archmgr::catalog
