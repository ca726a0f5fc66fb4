#include "catalog/bodies/retention/LocalTime.h"

#include <algorithm>
#include <cerrno>

namespace archmgr::catalog {
namespace {

bool sameWallTime(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// Normalises the fields of a broken-down time as calendar arithmetic (no zone);
// false when it is out of range.
bool normalise(std::tm& tm) {
    errno = 0;
    std::time_t t = timegm(&tm);
    return !(t == static_cast<std::time_t>(-1) && errno != 0);
}

}  // namespace

std::optional<std::tm> toLocal(long long t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (localtime_r(&tt, &tm) == nullptr) return std::nullopt;
    return tm;
}

// mktime alone resolves a skipped or repeated wall time from a guess that
// depends on earlier calls; reading the wall time under each daylight flag and
// keeping the readings that give it back makes the choice fixed.
std::optional<long long> fromLocal(std::tm wall) {
    if (!normalise(wall)) return std::nullopt;
    std::optional<long long> first, latest;
    for (int isdst : {0, 1, -1}) {
        std::tm reading = wall;
        reading.tm_isdst = isdst;
        errno = 0;
        std::time_t t = std::mktime(&reading);
        if (t == static_cast<std::time_t>(-1) && errno != 0) continue;
        auto back = toLocal(t);
        if (!back) continue;
        if (sameWallTime(*back, wall)) first = first ? std::min<long long>(*first, t) : t;
        latest = latest ? std::max<long long>(*latest, t) : t;
    }
    return first ? first : latest;
}

std::optional<long long> startOfLocalDay(std::tm date) {
    date.tm_hour = date.tm_min = date.tm_sec = 0;
    return fromLocal(date);
}

int weekdayOf(int tmYear, int month0, int mday) {
    std::tm tm{};
    tm.tm_year = tmYear;
    tm.tm_mon = month0;
    tm.tm_mday = mday;
    normalise(tm);
    return tm.tm_wday;
}

}  // namespace archmgr::catalog
