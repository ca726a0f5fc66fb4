#pragma once
// The custom calendar a picker property names, read when a verification
// needs its calendar values and the property read did not bring them.
#include "platform/log/EvDebug.h"
#include "retention/picker/PickerLogLine.h"
#include "retention/picker/PickerPeriods.h"

class DBtran;

namespace amhx::retention::picker {

// How a picker reads its calendar and logs a failed read.
struct CalendarRead {
    const char* tag;
    PickerLine failure;  // (calendarId, error text)
    // The read runs outside tran even when there is one (else on it); without
    // tran it always runs at isolation type 4.
    bool offTran = false;
};

// Reads calendar calendarId into the calendar fields of into: 0, or 2 after
// logging how's failure line.
int readPickerCalendar(int calendarId, DBtran* tran, EvDebug& log, const CalendarRead& how, PeriodCalendar& into);

}  // namespace amhx::retention::picker
