#pragma once
// The custom calendar a picker property names, read when a verification
// needs its calendar values and the property read did not bring them.
#include "platform/log/EvDebug.h"
#include "retention/PickerPeriods.h"

class DBtran;

namespace retention::picker {

// Reads calendar calendarId on tran (or none) into the calendar fields of
// into: 0, or 2 after logging "<tag>: Error retrieving calendar [id]: text".
int readPickerCalendar(int calendarId, DBtran* tran, EvDebug& log, const char* tag, PeriodCalendar& into);

}  // namespace retention::picker
