#pragma once
// Calendar stepping of selection periods, shared by the procedures that move a
// period boundary back (ArchDecrementPeriod) and forward (ArchIncrementPeriod),
// so that the two stay exact inverses on the boundaries of a calendar.
#include <optional>

namespace archmgr::catalog {

enum class PeriodDirection { back = -1, forward = 1 };

// Moves `period` (seconds since 1970) by numPeriod periods of the selection
// type in the given direction. Returns nothing for a selection type that has no
// calendar step (every N cycles, most recent, manual), when the local-time
// conversion fails, or when the step leaves the range of a 64-bit time.
std::optional<long long> stepPeriod(long long period, int selectionType, int dayNumber,
                                    int numPeriod, PeriodDirection direction);

}  // namespace archmgr::catalog
