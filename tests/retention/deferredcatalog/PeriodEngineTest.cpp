// The pickers' period engine: the current period derived per selection type
// (in UTC and in a zone with daylight saving), single steps, custom-calendar
// months through the month cursors with their fall-back to the standard
// calendar, and the failures that end a roll-forward.
#include <chrono>
#include <cstdio>
#include <vector>

#include "Db/Cursor/archMonthlyStart.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "retention/picker/PickerPeriods.h"
#include "tests/retention/deferredcatalog/DeferredCatalogTest.h"

namespace deferredtest {
namespace {

using amhx::retention::picker::PeriodCalendar;
using amhx::retention::picker::PeriodTimes;
using amhx::retention::picker::PeriodVariant;
using amhx::retention::picker::PickerPeriods;

// A POSIX rule string, so the zone's behaviour is spelled out here: UTC+1, with summer time from
// the last Sunday of March at 02:00 to the last Sunday of October at 03:00. In 2025 the clock
// jumps from 02:00 to 03:00 on 30 March, which is why many of the cases below sit on or around
// that day.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

class PeriodEngine : public DeferredCatalogTest {
protected:
    // Custom calendar `id` (type 3) whose 2025 months m run from the 15th of
    // month m to the 14th of the next; `months` limits which are defined.
    void insertCustomCalendar(int id, const std::vector<int>& months) {
        using namespace std::chrono;
        // The calendar row goes in even when `months` is empty. Calendar 6 relies on this: it
        // exists but defines no month.
        sql("INSERT INTO APP_CustomCalendar (id, calType, beginYear, beginMonth, beginDate) VALUES (" +
            std::to_string(id) + ", 3, 2025, 1, 15)");
        for (int m : months) {
            // Day 15 exists in every month, so adding a calendar month always gives a valid date.
            // December rolls over into the next year: month 12 runs from 2025-12-15 to 2026-01-14
            // but is still stored under 2025.
            const sys_days start{year{2025} / month{static_cast<unsigned>(m)} / day{15}};
            const sys_days end = sys_days{year_month_day{start} + std::chrono::months{1}} - days{1};
            // Both dates are inclusive, hence the + 1 in the length: month 2 runs from 15 February
            // to 14 March, a difference of 27 and a length of 28 days. The INSERT names no
            // columns, so the values must stay in the table's column order.
            sql("INSERT INTO APP_CustomCalendarMonths VALUES (" + std::to_string(id) + ", 2025, " + std::to_string(m) +
                ", " + std::to_string((end - start).count() + 1) + ", '" + dateText(start) + "', '" + dateText(end) +
                "')");
        }
    }

    // Pads to the YYYY-MM-DD form of the date columns, for example 2025-02-15. The casts are
    // needed because the chrono year, month and day types cannot be passed to a printf-style call.
    static std::string dateText(std::chrono::sys_days d) {
        const std::chrono::year_month_day ymd{d};
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        return text;
    }

    EvEvent log;
};

// One derivation: the calendar settings, the time taken as now, and the four period bounds
// expected. The times are functions, not values, because the table is built before any test pins a
// zone. Each call converts the wall-clock time in the zone pinned at that moment, so one row
// serves both UTC and Berlin.
struct DeriveCase {
    const char* what;
    int type, numPeriod, dayNumber;
    long long (*startTime)();
    int beginMonth, calendarId, calType;
    long long (*now)();
    long long (*prev)();
    long long (*begin)();
    long long (*end)();
    long long (*next)();
};

// Wraps a wall-clock time in a lambda without captures, which converts to the plain function
// pointers of the case tables. It is variadic because localTime is given three to five arguments.
#define AT(...) [] { return localTime(__VA_ARGS__); }

// Bounds follow the wall clock, not elapsed seconds. In the first row 90 minutes means 01:30, and
// six-hour periods then begin at 07:30, 13:30 and 19:30, so 14:10 falls in 13:30 - 19:30; in
// Berlin only 11 hours really pass between 01:30 and 13:30 that day. A day clipped to a short
// month is not carried on: 31 March, 30 April, then 31 May again. In the last row calendar 5 ends
// with month 6, so the bound after 15 April is the standard 1 July.
const DeriveCase kDeriveCases[] = {
    {"hourly from a start minute", kHourly, 6, 90, AT(2025, 3, 30), 1, 0, 0, AT(2025, 3, 30, 14, 10),
     AT(2025, 3, 30, 7, 30), AT(2025, 3, 30, 13, 30), AT(2025, 3, 30, 19, 30), AT(2025, 3, 31, 1, 30)},
    {"whole hours from the start hour", kHourly, 2, 0, AT(2025, 3, 30, 3), 1, 0, 0, AT(2025, 3, 30, 10, 20),
     AT(2025, 3, 30, 7), AT(2025, 3, 30, 9), AT(2025, 3, 30, 11), AT(2025, 3, 30, 13)},
    {"daily at 03:00", kDaily, 1, 180, AT(2025, 3, 27, 10), 1, 0, 0, AT(2025, 3, 30, 15), AT(2025, 3, 29, 3),
     AT(2025, 3, 30, 3), AT(2025, 3, 31, 3), AT(2025, 4, 1, 3)},
    {"weekly from Monday on a Monday", kWeekly, 1, 1, AT(2025, 1, 1), 1, 0, 0, AT(2025, 3, 31, 10),
     AT(2025, 3, 24), AT(2025, 3, 31), AT(2025, 4, 7), AT(2025, 4, 14)},
    {"monthly on the 31st in April", kMonthly, 1, 31, AT(2025, 1, 1), 1, 0, 0, AT(2025, 4, 10), AT(2025, 2, 28),
     AT(2025, 3, 31), AT(2025, 4, 30), AT(2025, 5, 31)},
    {"monthly on the 31st in a leap February", kMonthly, 1, 31, AT(2024, 1, 1), 1, 0, 0, AT(2024, 2, 10),
     AT(2023, 12, 31), AT(2024, 1, 31), AT(2024, 2, 29), AT(2024, 3, 31)},
    {"monthly on day 0: the last day of the month before", kMonthly, 1, 0, AT(2025, 1, 1), 1, 0, 0, AT(2025, 2, 5),
     AT(2024, 12, 31), AT(2025, 1, 31), AT(2025, 2, 28), AT(2025, 3, 31)},
    {"yearly from the calendar's July", kMonthly, 12, 1, AT(2020, 1, 1), 7, 0, 0, AT(2025, 3, 10), AT(2023, 7, 1),
     AT(2024, 7, 1), AT(2025, 7, 1), AT(2026, 7, 1)},
    {"four months from a quarter start", kMonthly, 4, 1, AT(2020, 1, 1), 1, 0, 0, AT(2025, 5, 10), AT(2024, 12, 1),
     AT(2025, 4, 1), AT(2025, 8, 1), AT(2025, 12, 1)},
    {"second Tuesday", kNthWeekday, 1, 9, AT(2020, 1, 1), 1, 0, 0, AT(2025, 3, 20), AT(2025, 2, 11),
     AT(2025, 3, 11), AT(2025, 4, 8), AT(2025, 5, 13)},
    {"custom months from the cursor", kMonthly, 1, 1, AT(2020, 1, 1), 1, 5, 3, AT(2025, 3, 20), AT(2025, 2, 15),
     AT(2025, 3, 15), AT(2025, 4, 15), AT(2025, 5, 15)},
    {"custom calendar without the month: standard months", kMonthly, 1, 1, AT(2020, 1, 1), 1, 6, 3,
     AT(2025, 3, 20), AT(2025, 2, 1), AT(2025, 3, 1), AT(2025, 4, 1), AT(2025, 5, 1)},
    {"custom months of the first custom calendar (2)", kMonthly, 1, 1, AT(2020, 1, 1), 1, 2, 3, AT(2025, 3, 20),
     AT(2025, 2, 15), AT(2025, 3, 15), AT(2025, 4, 15), AT(2025, 5, 15)},
    {"custom quarters from the quarter's first month; past the calendar's months: standard months", kMonthly, 3, 1,
     AT(2020, 1, 1), 1, 5, 3, AT(2025, 2, 20), AT(2024, 10, 1), AT(2025, 1, 15), AT(2025, 4, 15), AT(2025, 7, 1)},
};

TEST_F(PeriodEngine, DerivesTheCurrentPeriodPerTypeInUtcAndUnderDaylightSaving) {
    // Calendars 5 and 2 define January to June, enough for the March cases, whose last bound is
    // the start of month 5. Months outside that range, and every month of calendar 6, exercise the
    // fall-back to standard months.
    insertCustomCalendar(5, {1, 2, 3, 4, 5, 6});
    insertCustomCalendar(6, {});
    insertCustomCalendar(2, {1, 2, 3, 4, 5, 6});
    for (const char* zone : {"UTC", kBerlin}) {
        // Must be in place before any time function of a case is called, and must live until the
        // last one is, since inputs and expected values are both converted in the current zone.
        zk::test::TimeZone pinned(zone);
        for (const DeriveCase& c : kDeriveCases) {
            SCOPED_TRACE(std::string(zone) + ": " + c.what);
            PeriodCalendar calendar;
            calendar.type = c.type;
            calendar.numPeriod = c.numPeriod;
            calendar.dayNumber = c.dayNumber;
            calendar.startTime = c.startTime();
            calendar.beginMonth = c.beginMonth;
            calendar.calendarId = c.calendarId;
            calendar.calType = c.calType;
            PickerPeriods periods(calendar, {"AMDeferredCatalogProp"}, nullptr, log);
            PeriodTimes times;
            // The time goes through truncatedNow before derive. A failure here ends the whole
            // test, as the bounds would mean nothing, and the trace names the zone and case.
            ASSERT_EQ(periods.derive(periods.truncatedNow(c.now()), times), 0);
            EXPECT_EQ(localText(times.prevPeriodBegin), localText(c.prev()));
            EXPECT_EQ(localText(times.currPeriodBegin), localText(c.begin()));
            EXPECT_EQ(localText(times.currPeriodEnd), localText(c.end()));
            EXPECT_EQ(localText(times.nextPeriodEnd), localText(c.next()));
        }
    }
}

// 86400 x 2^25 is a multiple of 2^32: formed in 32 bits the period length
// would be 0.
TEST_F(PeriodEngine, AVeryLongDailyPeriodIsMeasuredInSixtyFourBits) {
    PeriodCalendar calendar;
    calendar.type = kDaily;
    // About 33.5 million days, so 1 June 2025 still lies in the first period and the current begin
    // must be the start day itself, at midnight although the start time is 10:00.
    calendar.numPeriod = 1 << 25;
    calendar.startTime = localTime(2025, 1, 10, 10);
    PickerPeriods periods(calendar, {"AMDeferredCatalogProp"}, nullptr, log);
    PeriodTimes times;
    ASSERT_EQ(periods.derive(periods.truncatedNow(localTime(2025, 6, 1)), times), 0);
    EXPECT_EQ(times.currPeriodBegin, localTime(2025, 1, 10));
    // The LL suffix keeps the expected value in 64 bits too; the product does not fit an int.
    EXPECT_EQ(times.currPeriodEnd, localTime(2025, 1, 10) + 86400LL * (1 << 25));
}

// A single step from a period bound. No start time is given, so the result depends only on the
// bound and the type, length and day settings.
struct StepCase {
    const char* what;
    int type, numPeriod, dayNumber;
    long long (*from)();
    long long (*forward)();
    long long (*back)();
};

// Day 0 stands for a month's last day and must stay so over a step: 30 April plus two months is 30
// June, and minus two is 28 February. Day 31 is clipped in the same way, from 31 January 2024 to
// 29 February.
const StepCase kStepCases[] = {
    {"hourly", kHourly, 6, 90, AT(2025, 3, 30, 13, 30), AT(2025, 3, 30, 19, 30), AT(2025, 3, 30, 7, 30)},
    {"daily", kDaily, 2, 120, AT(2025, 3, 30, 2), AT(2025, 4, 1, 2), AT(2025, 3, 28, 2)},
    {"weekly", kWeekly, 1, 1, AT(2025, 3, 31), AT(2025, 4, 7), AT(2025, 3, 24)},
    {"monthly on the 31st", kMonthly, 1, 31, AT(2024, 1, 31), AT(2024, 2, 29), AT(2023, 12, 31)},
    {"monthly on day 0 moves to the next month's last day", kMonthly, 1, 0, AT(2025, 1, 31), AT(2025, 2, 28),
     AT(2024, 12, 31)},
    {"monthly on day 0 two months back", kMonthly, 2, 0, AT(2025, 4, 30), AT(2025, 6, 30), AT(2025, 2, 28)},
    {"second Tuesday", kNthWeekday, 1, 9, AT(2025, 3, 11), AT(2025, 4, 8), AT(2025, 2, 11)},
};

#undef AT

// Runs only in the fixture's UTC. The daily row starts at 02:00 on 30 March 2025, an hour that
// does not exist in the Berlin zone.
TEST_F(PeriodEngine, StepsOnePeriodEitherWay) {
    for (const StepCase& c : kStepCases) {
        SCOPED_TRACE(c.what);
        PeriodCalendar calendar;
        calendar.type = c.type;
        calendar.numPeriod = c.numPeriod;
        calendar.dayNumber = c.dayNumber;
        PickerPeriods periods(calendar, {"AMDeferredCatalogProp"}, nullptr, log);
        long long t = c.from();
        ASSERT_EQ(periods.incrementPeriod(t), 0);
        EXPECT_EQ(localText(t), localText(c.forward()));
        // The step changes its argument in place, so the time is reset to measure the backward
        // step from the same bound.
        t = c.from();
        ASSERT_EQ(periods.decrementPeriod(t), 0);
        EXPECT_EQ(localText(t), localText(c.back()));
    }
}

// The failure codes differ by level: a single step gives -1, while the roll-forward that needs the
// step gives 2. Both leave the caller's times as they were.
TEST_F(PeriodEngine, ATypeWithoutPeriodsDoesNotStepOrDerive) {
    PeriodCalendar calendar;
    calendar.archGroupId = 10;
    calendar.type = 1;
    calendar.numPeriod = 1;
    PickerPeriods periods(calendar, {"AMDeferredCatalogProp"}, nullptr, log);
    long long t = 1000;
    EXPECT_EQ(periods.decrementPeriod(t), -1);
    EXPECT_EQ(t, 1000);
    EXPECT_TRUE(capture.contains("The selection type [1] of storage policy [10] is not time based."));
    PeriodTimes times;
    // 500 lies before the 2000 passed below, so a roll-forward is due and has to attempt a step.
    times.currPeriodEnd = 500;
    EXPECT_EQ(periods.rollForward(2000, times), 2);
    EXPECT_EQ(times.currPeriodEnd, 500);
}

// Separates a missing month (32), from which a period step may fall back to standard months, from
// a wrong definition or a database error (2), which must be reported. The time is left alone on
// failure, so `t` can be reused from one check to the next.
TEST_F(PeriodEngine, CustomMonthFailures) {
    insertCustomCalendar(5, {3});
    // Month 4 is deliberately dated in January. One month on from 20 March leads to this row,
    // whose start of 1 January would move the time backwards.
    sql("INSERT INTO APP_CustomCalendarMonths VALUES (5, 2025, 4, 31, '2025-01-01', '2025-01-31')");
    PeriodCalendar calendar;
    calendar.type = kMonthly;
    calendar.numPeriod = 1;
    calendar.dayNumber = 1;
    calendar.calendarId = 5;
    calendar.calType = 3;
    PickerPeriods periods(calendar, {"AMDeferredCatalogProp"}, nullptr, log);
    const long long from = localTime(2025, 3, 20);
    long long t = from;
    EXPECT_EQ(periods.incrementMonth(t, 1), 2) << "the next month starts before the time";
    EXPECT_EQ(t, from);
    EXPECT_TRUE(capture.contains("incrementMonth() returned wrong time. monthIncr [1]"));
    EXPECT_EQ(periods.incrementMonth(t, 2), 32) << "no month 5";
    EXPECT_TRUE(capture.contains("No month definition for calendar [5] monthIncr [2] time ["));
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archMonthlyIncrement");
    EXPECT_EQ(periods.incrementPeriod(t), 2) << "a database error does not fall back";
    EXPECT_EQ(t, from);
    // Deriving looks up the start of the current month first, so this fault hits another cursor
    // than the one used for stepping.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archMonthlyStart");
    PeriodTimes times;
    EXPECT_EQ(periods.derive(from, times), 2);
}

// Stepping through the catalogue's procedures: a step that does not move the
// time fails the roll-forward after ten tries instead of looping for ever.
TEST_F(PeriodEngine, ARollForwardThatDoesNotAdvanceFails) {
    const zk::db::ProcBody previous = zk::db::replaceProcedure("ArchIncrementPeriod", [](zk::db::ProcCall& call) {
        call.yield({call.input(0)});
        return 0;
    });
    PeriodCalendar calendar;
    calendar.type = kDaily;
    calendar.numPeriod = 1;
    PeriodVariant variant{"AMMaterializeSnapshotProp"};
    // Makes the engine step through the ArchIncrementPeriod procedure, without which the replaced
    // body would not be reached.
    variant.procedureSteps = true;
    PickerPeriods periods(calendar, variant, nullptr, log);
    PeriodTimes times;
    times.currPeriodEnd = localTime(2025, 3, 1);
    EXPECT_EQ(periods.rollForward(localTime(2025, 3, 5), times), 2);
    EXPECT_TRUE(capture.contains("AMMaterializeSnapshotProp: IncrementPeriod is stuck in a loop. Fail the operation."));
    // The old body is put back by hand for later tests. The checks above are EXPECTs, which carry
    // on after a failure, so this line is still reached.
    zk::db::replaceProcedure("ArchIncrementPeriod", previous);
}

// The month-start cursor over calendar 5, whose 2025 month m runs from the
// 15th of month m to the 14th of the next.
TEST_F(PeriodEngine, MonthStartCursor) {
    // Calendar 5 covers the whole year, so its rows show the choice of month alone; calendar 7,
    // with only June, shows what happens when the chosen month is undefined.
    insertCustomCalendar(5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    insertCustomCalendar(7, {6});
    const struct Case {
        int month, day, step, monthDay, calendarId;
        const char* start;
    } cases[] = {
        {6, 20, 0, 1, 5, "2025-6-15"},   {6, 20, 1, 1, 5, "2025-6-15"},   {6, 20, 2, 1, 5, "2025-6-15"},
        {6, 20, 4, 1, 5, "2025-6-15"},   {6, 20, 5, 1, 5, "2025-6-15"},   {6, 20, 12, 1, 5, "2025-1-15"},
        {6, 20, 24, 1, 5, "2025-1-15"},  {6, 20, 18, 1, 5, "2025-1-15"},  {6, 20, 9, 1, 5, "2025-4-15"},
        {12, 20, 3, 1, 5, "2025-10-15"}, {12, 20, 6, 1, 5, "2025-7-15"},  {9, 20, 3, 1, 5, "2025-7-15"},
        {6, 20, 0, 40, 5, "2025-7-14"},  {6, 20, 0, 0, 5, "2025-6-14"},   {6, 10, 0, 1, 5, "2025-5-15"},
        {1, 10, 0, 1, 5, "-1--1--1"},    {6, 20, 3, 1, 7, "-1--1--1"},    {6, 20, 1, 3, 7, "2025-6-17"},
        {8, 20, 0, 1, 7, "-1--1--1"},  // after calendar 7's only month
    };
    // The expected starts go back to the year's first month for steps 12 and 24, to the
    // half-year's for 6 and 18, and to the quarter's for 3 and 9; other steps keep the month
    // holding the date. The day counts from that month's start: 3 gives 17 June, 0 the day before,
    // 14 June, and 40 stops at the month's last day, 14 July.
    for (const Case& c : cases) {
        ArchMonthlyStart cursor(nullptr);
        cursor.setValues(2025, c.month, c.day, c.step, c.monthDay, c.calendarId);
        // The fetch succeeds even when no month is found; the row then holds -1 in year, month and
        // day, which prints as "-1--1--1".
        ASSERT_EQ(getOneRow(cursor, false, -1, 0), 0);
        const ArchMonthlyStart_t& row = *cursor.getDataPtr();
        EXPECT_EQ(std::to_string(row.year) + "-" + std::to_string(row.month) + "-" + std::to_string(row.day), c.start)
            << c.month << "/" << c.day << " step " << c.step << " day " << c.monthDay << " calendar " << c.calendarId;
    }
}

}  // namespace
}  // namespace deferredtest
