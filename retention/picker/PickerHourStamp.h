#pragma once
// The once-per-clock-hour guard of a picker's hourly passes: a process-wide
// stamp holding the start of the local clock hour of the last run. A run
// claims the hour before it does anything, so a failing run is not repeated
// within the same hour.
#include <atomic>

namespace amhx::retention::picker {

class HourStamp {
public:
    // True when the current clock hour (through the time seam) was not yet
    // claimed; the hour is then claimed for this call.
    bool claim();
    // Test hook: the next claim runs whatever the clock says.
    void reset() { m_hour.store(0); }

private:
    std::atomic<long long> m_hour{0};
};

}  // namespace amhx::retention::picker
