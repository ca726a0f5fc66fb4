#pragma once
// The selection values and period times of a picker's property record, which
// every picker's record names alike, as the period arithmetic takes them.
#include "retention/picker/PickerPeriods.h"

namespace amhx::retention::picker {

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

}  // namespace amhx::retention::picker

namespace amhx::retention::picker {

// The columns every picker's procedure row and record share.
template <class Row, class Record>
void takeCoreColumns(const Row& row, Record& prop) {
    prop.archGroupId = row.archGroupId;
    prop.enabled = row.enabled;
    prop.type = row.type;
    prop.flags = row.flags;
    prop.startTime = row.startTime;
    prop.deferredDays = row.deferredDays;
    prop.numPeriod = row.numPeriod;
    prop.dayNumber = row.dayNumber;
    prop.prevPeriodBegin = row.prevPeriodBegin;
    prop.nextPeriodEnd = row.nextPeriodEnd;
    prop.calendarId = row.calendarId;
}

// The columns of the pickers that copy from a source copy with readers
// (deferred catalog, snapshot materialisation), which have the same columns.
template <class Row, class Record>
void takeCopyColumns(const Row& row, Record& prop) {
    takeCoreColumns(row, prop);
    prop.sourceCopyId = row.sourceCopyId;
    prop.currPeriodBegin = row.currPeriodBegin;
    prop.currPeriodEnd = row.currPeriodEnd;
    prop.numOfReaders = row.numOfReaders;
}

}  // namespace amhx::retention::picker
