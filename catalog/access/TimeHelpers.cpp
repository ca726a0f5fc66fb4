// Calendar helpers: days per month by the Gregorian rule and conversions
// between a local date-time record and seconds since 1970.
#include "catalog/access/TimeHelpers.h"

#include <ctime>

#include "platform/db/ZKDBDataType.h"

namespace {
constexpr int kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kFebruary = 1;
}  // namespace

int amhx::daysPerMonth(int month, int year) {
    month %= 12;
    if (month < 0) month += 12;
    if (month != kFebruary) return kDaysPerMonth[month];
    return 28 + (year % 4 == 0) - (year % 100 == 0) + (year % 400 == 0);
}

// mktime normalises fields out of range (April 31st, hour 24) and decides on
// daylight saving itself.
long long amhx::getUnixTime(tagTIMESTAMP_STRUCT& when) {
    std::tm local{};
    local.tm_year = when.year - 1900;
    local.tm_mon = when.month - 1;
    local.tm_mday = when.day;
    local.tm_hour = when.hour;
    local.tm_min = when.minute;
    local.tm_sec = when.second;
    local.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&local));
}

void amhx::getTimeStamp(long seconds, tagTIMESTAMP_STRUCT& when) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return;
    when.year = static_cast<decltype(when.year)>(local.tm_year + 1900);
    when.month = static_cast<decltype(when.month)>(local.tm_mon + 1);
    when.day = static_cast<decltype(when.day)>(local.tm_mday);
    when.hour = static_cast<decltype(when.hour)>(local.tm_hour);
    when.minute = static_cast<decltype(when.minute)>(local.tm_min);
    when.second = static_cast<decltype(when.second)>(local.tm_sec);
}
