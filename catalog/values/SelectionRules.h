#pragma once
// A selective copy's or a job property's selection rule: its type, the
// flags of its copy that shape it, and the kinds of the calendar it counts in.
namespace archmgr::catalog::values {

// Selection types that have periods.
constexpr int kWeekly = 2;
constexpr int kDaily = 3;
constexpr int kMonthly = 4;

// Flags of the rule (the copy's or the property's flags).
constexpr int kLastFull = 0x1000;          // the last full backup of each period
constexpr int kWaitForPeriodEnd = 0x2000;  // chosen only once its period has ended

// Calendars.
constexpr int kDefaultCalendar = 1;  // the standard calendar's id
constexpr int kCustomMonths = 3;     // calendar type: months of the calendar's own

}  // namespace archmgr::catalog::values
