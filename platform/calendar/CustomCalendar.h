#pragma once
// The platform's custom calendars: where the custom month, year, half year
// and quarter that hold a local time begin. A calendar's months are rows of
// APP_CustomCalendarMonths (numbered by custom year and month 1 to 12, each
// with its first and last day); its year begins with the month numbered as
// the calendar's beginMonth, and half years and quarters every six and three
// months from there.
#include <cstdint>

class CustomCalendar {
public:
    // The calendar cannot answer for the time: it has no month holding it, or
    // lacks a month that a period starts with.
    static constexpr int kCannotAnswer = 0xC0003;

    // Times are local: seconds since 1970 shifted by the zone's offset. Sets
    // monthStart, yearStart, halfYearStart and quarterStart (local midnights)
    // and clears unused5 and unused6: 0, kCannotAnswer, or a database code.
    int getStartDayTime(int64_t local, int calendarId, int64_t& monthStart, int64_t& yearStart,
                        int64_t& halfYearStart, int64_t& quarterStart, int64_t& unused5, int64_t& unused6,
                        void* reserved);
};
