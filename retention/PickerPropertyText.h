#pragma once
// The description of a picker property's selection calendar, as the pickers'
// getString appends it: by type, with the first/last-full sentence of the
// selection flags given by the caller.
#include <string>

namespace retention::picker {

// Appends the description of (type, numPeriod, dayNumber) under the caller's
// flags (0x1000 last full, 0x2000 wait until the period is over). Types
// without a description append nothing.
void appendPropertyText(std::string& text, int type, int numPeriod, int dayNumber, int flags);

}  // namespace retention::picker
