#pragma once
// The selection values and period times of a picker's property record, which
// every picker's record names alike, as the period arithmetic takes them.
#include "retention/PickerPeriods.h"

namespace retention::picker {

// The calendar of a record with the calendar values the picker holds.
template <class Prop>
PeriodCalendar calendarOf(const Prop& prop, int calType, int beginYear, int beginMonth, int beginDate) {
    PeriodCalendar cal;
    cal.archGroupId = prop.archGroupId;
    cal.type = prop.type;
    cal.numPeriod = prop.numPeriod;
    cal.dayNumber = prop.dayNumber;
    cal.startTime = prop.startTime;
    cal.calendarId = prop.calendarId;
    cal.calType = calType;
    cal.beginYear = beginYear;
    cal.beginMonth = beginMonth;
    cal.beginDate = beginDate;
    return cal;
}

template <class Prop>
PeriodTimes periodTimesOf(const Prop& prop) {
    return {prop.prevPeriodBegin, prop.currPeriodBegin, prop.currPeriodEnd, prop.nextPeriodEnd};
}

template <class Prop>
void setPeriodTimesOf(Prop& prop, const PeriodTimes& times) {
    prop.prevPeriodBegin = times.prevPeriodBegin;
    prop.currPeriodBegin = times.currPeriodBegin;
    prop.currPeriodEnd = times.currPeriodEnd;
    prop.nextPeriodEnd = times.nextPeriodEnd;
}

}  // namespace retention::picker
