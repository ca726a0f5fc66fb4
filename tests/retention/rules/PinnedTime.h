#pragma once
// Pins the zone (TZ) and the wall clock for one test, and restores both.
#include "platform/seams/Seams.h"
#include "tests/support/TimeZone.h"

namespace retention::test {

using zk::test::localTime;

class PinnedTime {
public:
    explicit PinnedTime(const char* zone, long long now = 0) : m_zone(zone) { setNow(now); }  // now: seconds since 1970
    ~PinnedTime() { zk::seams::resetAll(); }
    PinnedTime(const PinnedTime&) = delete;
    PinnedTime& operator=(const PinnedTime&) = delete;

    void setNow(long long now) {
        m_now = now;
        zk::seams::setWallClock([this] { return static_cast<int64_t>(m_now); });
    }

private:
    zk::test::TimeZone m_zone;
    long long m_now = 0;
};

}  // namespace retention::test
