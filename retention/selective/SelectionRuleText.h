#pragma once
// The rule text of a selection calendar as operators see it, shared by the
// selective copies and the job-property pickers.
#include <string>

namespace amhx::retention {

// How a weekday outside 0 to 6 (a row not written through verification) is
// shown: as nothing, or as its number.
enum class UnknownWeekday { blank, number };

// Appends the description of the calendar (flags: 0x1000 last full of each
// period, 0x2000 with it: wait until the period is over). Types 0, 5, 7 and
// other values without a text append nothing. Without a minute clock days
// start at midnight (no start is shown) and there are no hourly periods (type
// 10 appends nothing).
void appendSelectionRule(std::string& text, int type, int numPeriod, int dayNumber, int flags,
                         UnknownWeekday unknownWeekday, bool minuteClock = true);

}  // namespace amhx::retention
