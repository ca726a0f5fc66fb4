#pragma once
// Pins the zone (TZ) and the wall clock for one test, and restores both.
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/seams/Seams.h"

namespace retention::test {

class PinnedTime {
public:
    explicit PinnedTime(const char* zone, long long now = 0) {  // now: seconds since 1970
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("TZ", zone, 1);
        tzset();
        setNow(now);
    }
    ~PinnedTime() {
        zk::seams::resetAll();
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    PinnedTime(const PinnedTime&) = delete;
    PinnedTime& operator=(const PinnedTime&) = delete;

    void setNow(long long now) {
        m_now = now;
        zk::seams::setWallClock([this] { return static_cast<int64_t>(m_now); });
    }

private:
    bool m_had;
    std::string m_old;
    long long m_now = 0;
};

// A local time of the pinned zone.
inline long long localTime(int year, int month, int day, int hour = 0, int minute = 0) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_isdst = -1;
    return static_cast<long long>(mktime(&parts));
}

}  // namespace retention::test
