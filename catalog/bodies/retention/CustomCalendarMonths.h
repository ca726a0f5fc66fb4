#pragma once
// The months of a custom calendar (table APP_CustomCalendarMonths) as the
// custom-month stepping and period-start bodies read them.
#include <chrono>
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {

struct CustomMonth {
    long long year = 0;
    long long month = 0;  // 1 to 12
    long long daysCount = 0;
    std::chrono::sys_days startDate;
    std::chrono::sys_days endDate;
};

// The statements below, for the bodies' registrations.
const std::vector<std::string>& customMonthStatements();

// The month of the calendar whose first and last day enclose date: 0, 100 when
// there is none, or an error code (a stored date that is no date included).
int findMonthHolding(zk::db::ProcCall& call, long long calendarId, std::chrono::sys_days date, CustomMonth& month);
// The month numbered (year, month) of the calendar: 0, 100 or an error code.
int findMonth(zk::db::ProcCall& call, long long calendarId, long long year, long long month, CustomMonth& found);

// Day monthDay of the month counted from its first day, or its last day when
// monthDay is beyond its length.
std::chrono::sys_days dayOfMonth(const CustomMonth& month, long long monthDay);

// The date of a month cursor's first three inputs (year, month 1 to 12, day):
// 0, or DB_BAD_CALL with the call's error set when they make no date.
int inputDate(zk::db::ProcCall& call, std::chrono::sys_days& date);
// Answers a month cursor: the year, month and day of day monthDay of the month
// (dayOfMonth) when the look-up found it (rc 0), -1, -1, -1 when it found none
// (rc 100); any other rc is returned as it is.
int answerMonthDay(zk::db::ProcCall& call, int rc, const CustomMonth& month, long long monthDay);

// (year, month) moved by `months` custom months (month 1 to 12, negative moves back).
void moveMonths(long long& year, long long& month, long long months);

}  // namespace archmgr::catalog
