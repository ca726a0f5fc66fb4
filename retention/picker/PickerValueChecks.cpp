/*
 * Refuses selection values outside the range of their type and logs the reason. The period count
 * is tested first, then the hourly divisor, then dayNumber, either against a limit that grows with
 * the period count or against the fixed limits of a table.
 */
#include "retention/picker/PickerValueChecks.h"

#include "retention/picker/PickerPeriods.h"

namespace amhx::retention::picker {
namespace {

constexpr int kHoursPerDay = 24;
constexpr int kLastMinute = 1439;

// The highest dayNumber of a type, and the text of its refusal.
struct DayRange {
    int type;
    int last;
    const char* refusal;
};

// Each refusal spells out its limit, so a changed last needs its text changed too. The texts take
// the operation and then the dayNumber.
constexpr DayRange kDayRanges[] = {
    {kWeekly, 6, "%s: Invalid dayNumber [%d]. It has to be an integer from 0 to 6."},
    {kDaily, kLastMinute, "%s: Invalid dayNumber [%d]. It has to be an integer from 0 to 1439."},
    {kMonthly, 31, "%s: Invalid dayNumber [%d]. It has to be an integer from 0 to 31."},
    {kHourly, kLastMinute, "%s: Invalid dayNumber [%d]. It has to be an integer from 0 to 1439."},
};

// The n-th weekday of a month: 7 x week index + weekday within numPeriod months.
bool nthWeekdayFits(EvDebug& log, const char* operation, int numPeriod, int dayNumber) {
    // With numPeriod 1 the highest value is 23, with 2 it is 53. The LL keeps the product from
    // overflowing int.
    if (dayNumber >= 0 && dayNumber <= 30LL * numPeriod - 7) return true;
    log.Debug(operation, "%s: Invalid dayNumber [%d]. It has to be an integer from 0 to ([numPeriod = %d] * 30 - 7).", operation,
              dayNumber, numPeriod);
    return false;
}

}  // namespace

bool checkPickerValues(EvDebug& log, const char* operation, int type, int numPeriod, int dayNumber) {
    if (numPeriod < 1) {
        log.Debug(operation, "%s: The numPeriod [%d] has to be a positive integer.", operation, numPeriod);
        return false;
    }
    // Hourly periods must divide the day evenly: 6 passes, 5 leaves 4 over and 48 leaves 24. The
    // test above has already ruled out 0 as divisor.
    if (type == kHourly && kHoursPerDay % numPeriod != 0) {
        log.Debug(operation, "%s: Invalid numPeriod [%d].", operation, numPeriod);
        return false;
    }
    if (type == kNthWeekday) return nthWeekdayFits(log, operation, numPeriod, dayNumber);
    for (const DayRange& range : kDayRanges) {
        if (range.type != type) continue;
        if (dayNumber >= 0 && dayNumber <= range.last) return true;
        log.Debug(operation, range.refusal, operation, dayNumber);
        return false;
    }
    return true;
}

}  // namespace amhx::retention::picker
