/*
 * Claims a clock hour by compare-and-swap, so one of several racing callers wins.
 */
#include "retention/picker/PickerHourStamp.h"

#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"

namespace amhx::retention::picker {

bool HourStamp::claim() {
    const long long hour = amhx::retention::localHourStart(zk::seams::nowSeconds());
    long long seen = m_hour.load();
    // A failed exchange reloads seen, so the loser of a race finds the hour taken and leaves.
    while (seen != hour)
        if (m_hour.compare_exchange_weak(seen, hour)) return true;
    return false;
}

}  // namespace amhx::retention::picker
