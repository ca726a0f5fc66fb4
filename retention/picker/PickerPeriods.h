#pragma once
// The selection-calendar periods of the job-property pickers (deferred catalog,
// snapshot materialisation, mining, content indexing): one period step forward
// or back, the months of a custom calendar, the derivation of the current
// period around a time, and the roll-forward of a stored period. The pickers
// differ only in what PeriodVariant names.
//
// Every step breaks a time down to local time, changes fields and converts it
// back with the zone deciding daylight saving, so boundaries stay on their
// wall-clock minute or midnight.
#include <cstdint>
#include <string>

#include "catalog/values/SelectionRules.h"
#include "frame/records/Status.h"
#include "platform/log/EvEvent.h"

class DBtran;

namespace amhx::retention::picker {

using amhx::kStatusFailed;

// Selection types that have periods.
using archmgr::catalog::values::kWeekly;
using archmgr::catalog::values::kDaily;
using archmgr::catalog::values::kMonthly;
inline constexpr int kNthWeekday = 6;
inline constexpr int kHourly = 10;

// A period walk that has not passed its bound after this many steps is
// checked for a step that no longer moves the time.
inline constexpr int kStepsBeforeStuckCheck = 10;

// Results of the arithmetic.
inline constexpr int kNotTimeBased = -1;  // a type without periods: the time stays
// kStatusFailed: a database error, or a step that does not move the time.
inline constexpr int kNoMonth = 32;       // the custom calendar has no month for the time

bool hasPeriods(int type);

// What the arithmetic reads of a picker: its property's selection values and
// the calendar the property names.
struct PeriodCalendar {
    int archGroupId = 0;  // named in log lines only
    int type = 0;
    int numPeriod = 0;
    int dayNumber = 0;
    long long startTime = 0;  // anchor of hourly and daily periods
    int calendarId = 0;
    int calType = 0;  // 3: months come from the calendar's month table
    int beginYear = 1970;
    int beginMonth = 1;  // aligns periods of 3, 6 and 12 months
    int beginDate = 1;
};

// The four period times of a property.
struct PeriodTimes {
    long long prevPeriodBegin = 0;
    long long currPeriodBegin = 0;
    long long currPeriodEnd = 0;
    long long nextPeriodEnd = 0;
};

// What the pickers change in the arithmetic.
struct PeriodVariant {
    // Names the log tags: "<className>::incrementPeriod()" and the like.
    const char* className = "";
    // Daily and hourly periods start on a minute of the day; otherwise every
    // time is a local midnight and a daily period is whole days from startTime.
    bool minuteClock = true;
    // Steps through the catalogue's stepping procedures instead of the
    // in-process arithmetic (custom months are read from the calendar in both).
    bool procedureSteps = false;
    // A derived current end is the begin stepped forward again, and a rolled
    // begin is the end stepped back (else the boundaries the steps passed).
    bool endFromBegin = false;
    // Hourly periods (type 10) exist; without them type 10 is not time based.
    bool hourlyPeriods = true;
    // The line of a step of a type without periods: (type, policy id).
    const char* notTimeBasedText = "The selection type [%d] of storage policy [%d] is not time based.";
};

// Whether the type has periods under the variant.
bool hasPeriods(int type, const PeriodVariant& variant);

class PickerPeriods {
public:
    // calendar and log must outlive the object; tran is the picker's
    // transaction or null (reads then run at isolation type 4).
    PickerPeriods(const PeriodCalendar& calendar, const PeriodVariant& variant, DBtran* tran, EvEvent& log);

    // One period forward or back: 0 with t moved; kNotTimeBased (-1) with t
    // unchanged for a type without periods or a failed stepping procedure;
    // kStatusFailed (2) when the custom month read fails.
    int incrementPeriod(long long& t);
    int decrementPeriod(long long& t);
    // Start of the custom-calendar period holding t: 0 with t moved, kNoMonth
    // (32) when the calendar has no month for it, kStatusFailed on a database error.
    int getMonthlyStart(long long& t);
    // t moved by monthIncr months of the custom calendar: 0, kNoMonth, or
    // kStatusFailed on a database error or a result not in the asked direction.
    int incrementMonth(long long& t, int monthIncr);

    // The clock truncated as a verification reads it: to the minute for daily
    // and hourly periods of a minute clock, else to local midnight.
    long long truncatedNow(long long clock) const;
    // The current period holding now (truncated as truncatedNow gives it) and
    // the periods on either side: 0, or kStatusFailed when the custom calendar cannot
    // be read or a step fails or does not move the time.
    int derive(long long now, PeriodTimes& times);
    // A stored current period that has ended by `until` moved on: the end is
    // stepped forward at least once until it is after `until`, the begin is the
    // boundary before it. 0, or kStatusFailed (times untouched) when a step fails or
    // does not move the time.
    int rollForward(long long until, PeriodTimes& times);
    // The previous begin and next end stepped from the current period; a step
    // that fails leaves its time as it was.
    void fillOuter(PeriodTimes& times);

private:
    int step(long long& t, int direction);
    int arithmeticStep(long long& t, int direction);
    int procedureStep(long long& t, int direction);
    int firstEnd(long long& now, long long& end);
    int advance(long long& p, int& steps);
    int readMonth(bool start, long long& t, int monthIncr);

    const PeriodCalendar& m_cal;
    PeriodVariant m_variant;
    DBtran* m_tran;
    EvEvent& m_log;
};

}  // namespace amhx::retention::picker
