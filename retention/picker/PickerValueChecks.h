#pragma once
// The checks of a picker property's selection values before its periods are
// derived: numPeriod at least 1, and dayNumber (and for hourly periods
// numPeriod) in the range its type allows. A refused value is logged under
// the operation's name, as its tag and at the head of the line.
#include "platform/log/EvDebug.h"

namespace amhx::retention::picker {

// True when the values may be used; false after logging why not. Types
// without a range of their own pass once numPeriod is at least 1.
bool checkPickerValues(EvDebug& log, const char* operation, int type, int numPeriod, int dayNumber);

}  // namespace amhx::retention::picker
