// Period stepping: the calendar arithmetic of the stepping procedures, and the
// procedures ArchDecrementPeriod and ArchIncrementPeriod that serve it from the
// catalogue.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "Db/Proc/ArchDecrementPeriod.h"
#include "Db/Proc/ArchIncrementPeriod.h"
#include "catalog/bodies/retention/PeriodArithmetic.h"
#include "tests/support/TestCatalog.h"
#include "tests/support/TimeZone.h"

namespace {

using archmgr::catalog::PeriodDirection;
using archmgr::catalog::stepPeriod;
using zk::test::localText;

// Tests stepPeriod() directly and then through the ArchDecrementPeriod and ArchIncrementPeriod
// procedures. The direct tests work from tables: a step from one local time must land on another,
// and between two boundaries of a calendar the opposite step must return. Such round trips miss an
// error made alike in both directions, so further tables pin exact dates, month lengths and
// elapsed seconds. Wall times are converted in the zone in force at the call, so a test pins its
// zone before it builds any times from them.
long long local(int y, int mon, int d, int h = 0, int min = 0) { return zk::test::localTime(y, mon, d, h, min); }

// The meaning of dayNumber depends on the type: the minute of the day for kDaily, the day of the
// month for kMonthly, with 0 keeping the day of the given time, and weeks times 7 plus weekday for
// kNthWeekday. The weekly and hourly rows pass 0 and move by whole weeks or hours from the given
// time.
constexpr int kWeekly = 2, kDaily = 3, kMonthly = 4, kNthWeekday = 6, kHourly = 10;

// An empty result becomes -1, a second before the start of 1970 and far from the times expected
// here, so a missing step shows up as a failed comparison.
long long back(long long t, int type, int dayNumber, int n) {
    return stepPeriod(t, type, dayNumber, n, PeriodDirection::back).value_or(-1);
}
// Counterpart of back(). Some tests call it with n = 0 to get a first boundary from which to start
// walking.
long long forward(long long t, int type, int dayNumber, int n) {
    return stepPeriod(t, type, dayNumber, n, PeriodDirection::forward).value_or(-1);
}

// One row type serves both directions, since the direction is passed to expectStep(). "from" is
// where the step begins and is the later time in the table of backward steps.
struct StepCase {
    const char* what;
    int type, dayNumber, numPeriod;
    long long from, to;
    bool boundary;  // from and to are boundaries of the calendar: the step the other way undoes it
};

// The step from `from` in the direction lands on `to`; on boundaries the step back returns.
void expectStep(const StepCase& c, PeriodDirection direction) {
    const PeriodDirection undo = direction == PeriodDirection::back ? PeriodDirection::forward : PeriodDirection::back;
    // Compares local text rather than seconds, so a failure prints readable dates.
    auto step = [&c](long long t, PeriodDirection d) {
        return localText(stepPeriod(t, c.type, c.dayNumber, c.numPeriod, d).value_or(-1));
    };
    EXPECT_EQ(step(c.from, direction), localText(c.to)) << c.what;
    // A step that was cut to a shorter month cannot be undone when dayNumber is 0: 31 March goes
    // back to 29 February, and from there the day to keep is 29, not 31.
    if (c.boundary) {
        EXPECT_EQ(step(c.to, undo), localText(c.from)) << c.what;
    }
}

TEST(PeriodArithmetic, StepsBackAcrossMonthEndsAndLeapYears) {
    zk::test::TimeZone utc("UTC");
    // With dayNumber 31 the day comes from the calendar and not from the given time, so 29
    // February goes back to 31 January. An n-th weekday may spill into the next month: dayNumber
    // 28 is the fifth Sunday, and February 2024 has four, so its boundary is 3 March. Stepping on
    // from there must give March's own fifth Sunday, 31 March, although both dates are in March.
    const StepCase cases[] = {
        {"a day back into a leap day", kDaily, 0, 1, local(2024, 3, 1), local(2024, 2, 29), true},
        {"a day back in a common year", kDaily, 0, 1, local(2023, 3, 1), local(2023, 2, 28), true},
        {"thirty days", kDaily, 0, 30, local(2024, 3, 1), local(2024, 1, 31), true},
        {"weeks across a year end", kWeekly, 0, 2, local(2024, 1, 10), local(2023, 12, 27), true},
        {"hours across midnight", kHourly, 0, 5, local(2024, 3, 1, 2), local(2024, 2, 29, 21), true},
        {"month end into a leap February", kMonthly, 0, 1, local(2024, 3, 31), local(2024, 2, 29), false},
        {"month end into a common February", kMonthly, 0, 1, local(2023, 3, 31), local(2023, 2, 28), false},
        {"a century year is common", kMonthly, 0, 1, local(2100, 3, 31), local(2100, 2, 28), false},
        {"a fourth century is leap", kMonthly, 0, 1, local(2000, 3, 31), local(2000, 2, 29), false},
        {"two months across a year end", kMonthly, 0, 2, local(2024, 1, 31), local(2023, 11, 30), false},
        {"a month back across the year 1900", kMonthly, 31, 1, local(1900, 1, 31), local(1899, 12, 31), true},
        {"a year back from a leap day", kMonthly, 0, 12, local(2024, 2, 29), local(2023, 2, 28), false},
        {"four years back from a leap day", kMonthly, 0, 48, local(2024, 2, 29), local(2020, 2, 29), true},
        {"the time of day is kept", kMonthly, 15, 1, local(2024, 3, 15, 10, 30), local(2024, 2, 15, 10, 30), true},
        {"day 31 from a short February", kMonthly, 31, 1, local(2024, 2, 29), local(2024, 1, 31), true},
        {"day 31 into a 30-day month", kMonthly, 31, 1, local(2024, 5, 31), local(2024, 4, 30), true},
        {"second Tuesday", kNthWeekday, 9, 1, local(2024, 3, 12), local(2024, 2, 13), true},
        {"February's fifth Sunday falls in March", kNthWeekday, 28, 1, local(2024, 3, 31), local(2024, 3, 3), true},
    };
    for (const StepCase& c : cases) expectStep(c, PeriodDirection::back);
}

TEST(PeriodArithmetic, ForwardAndBackAreInversesOnMonthlyBoundaries) {
    zk::test::TimeZone utc("UTC");
    for (int dayNumber : {1, 15, 28, 29, 30, 31}) {
        // January has 31 days, so each of the listed days exists in the first month.
        long long boundary = local(2023, 1, dayNumber);
        // Thirty steps lead from January 2023 to July 2025 and pass three Februaries, one of them
        // in a leap year.
        for (int step = 0; step < 30; ++step) {
            long long next = forward(boundary, kMonthly, dayNumber, 1);
            ASSERT_EQ(back(next, kMonthly, dayNumber, 1), boundary) << dayNumber << " " << localText(boundary);
            boundary = next;
        }
        // One step of 30 periods must undo 30 single steps. That holds only if a day cut in
        // February is restored in March instead of being carried along.
        EXPECT_EQ(back(boundary, kMonthly, dayNumber, 30), local(2023, 1, dayNumber)) << dayNumber;
    }
    for (int dayNumber = 0; dayNumber <= 53; ++dayNumber) {  // n-th weekdays up to numPeriod 2 x 30 - 7
        // A step of 0 periods moves 1 January to the n-th weekday itself, for example to 10
        // January 2023 for dayNumber 9. Starting off a boundary, the step back could not return to
        // the starting time.
        long long boundary = forward(local(2023, 1, 1), kNthWeekday, dayNumber, 0);
        // Steps by two months because the higher numbers reach past one. dayNumber 53 = 7 * 7 + 4
        // is the eighth Thursday, which counted from January 2023 is 23 February.
        long long later = forward(boundary, kNthWeekday, dayNumber, 2);
        EXPECT_EQ(back(later, kNthWeekday, dayNumber, 2), boundary) << dayNumber;
    }
}

TEST(PeriodArithmetic, LocalMidnightStaysMidnightAcrossDaylightSaving) {
    zk::test::TimeZone cet("Europe/Berlin");
    EXPECT_EQ(localText(back(local(2024, 4, 1), kDaily, 0, 1)), "2024-03-31 00:00");
    // Shows that the step is a calendar day and not 24 hours: the clocks went forward on 31 March,
    // so the day lasted 23 hours. Taking off 86400 seconds would give 23:00 on 30 March.
    EXPECT_EQ(local(2024, 4, 1) - back(local(2024, 4, 1), kDaily, 0, 1), 23 * 3600);
    EXPECT_EQ(localText(back(local(2024, 11, 1), kMonthly, 0, 1)), "2024-10-01 00:00");
    EXPECT_EQ(localText(back(local(2024, 4, 3), kWeekly, 0, 1)), "2024-03-27 00:00");
}

// A local wall time "YYYY-MM-DD HH:MM" of a time that occurs once.
long long at(const char* wall) {
    int y = 0, mon = 0, d = 0, h = 0, min = 0;
    // A non-fatal check, since the fatal macros cannot be used in a function that returns a value.
    // Text that does not parse is reported here and the parts not read stay 0.
    EXPECT_EQ(std::sscanf(wall, "%d-%d-%d %d:%d", &y, &mon, &d, &h, &min), 5) << wall;
    return local(y, mon, d, h, min);
}

// Holds no zone, because each calendar is walked in every zone of the test below.
struct Calendar {
    const char* what;
    int type, dayNumber, numPeriod;
};

// Walks boundaries forward over two years, leap day, month ends and both
// daylight-saving changes included: each step is strictly later and the step
// back gives the boundary it came from.
TEST(PeriodArithmetic, EveryTypeStepsForwardAndBackAsInverses) {
    // For the daily rows dayNumber is in minutes: 150 = 2 * 60 + 30 is 02:30, and 1440 is the
    // midnight that ends the day, the highest value allowed.
    const Calendar calendars[] = {
        {"every 5 hours", kHourly, 0, 5},
        {"daily at 02:30, the hour the clocks skip", kDaily, 150, 1},
        {"every 3 days at midnight", kDaily, 0, 3},
        {"daily at the next midnight", kDaily, 1440, 1},
        {"weekly", kWeekly, 0, 1},
        {"monthly on the 31st", kMonthly, 31, 1},
        {"monthly on the 29th", kMonthly, 29, 1},
        {"every 2 months on the 31st", kMonthly, 31, 2},
        {"yearly on the 30th", kMonthly, 30, 12},
        {"second Tuesday", kNthWeekday, 9, 1},
        {"fifth Sunday", kNthWeekday, 28, 1},
        {"eighth Thursday of two months", kNthWeekday, 53, 2},
    };
    // Berlin skips an hour in the night and Santiago skips midnight itself, the time on which many
    // of these boundaries fall; UTC has no changes.
    for (const char* zone : {"UTC", "Europe/Berlin", "America/Santiago"}) {
        zk::test::TimeZone pinned(zone);
        for (const Calendar& c : calendars) {
            // Midnight of 1 January is not a boundary of every calendar, so a step of 0 periods
            // finds the first one, such as 31 January for "monthly on the 31st".
            long long boundary = forward(at("2023-01-01 00:00"), c.type, c.dayNumber, 0);
            for (long long end = at("2025-01-01 00:00"); boundary < end;) {
                long long next = forward(boundary, c.type, c.dayNumber, c.numPeriod);
                // Also keeps the loop finite: a step that stood still or gave -1 would never reach
                // the end, and the fatal check leaves the test at once.
                ASSERT_GT(next, boundary) << zone << ": " << c.what << " from " << localText(boundary);
                ASSERT_EQ(back(next, c.type, c.dayNumber, c.numPeriod), boundary)
                    << zone << ": " << c.what << " from " << localText(boundary) << " to " << localText(next);
                boundary = next;
            }
        }
    }
}

// Carries its own zone, because the expected wall times depend on which hour that zone skips.
struct Chain {
    const char* what;
    const char* zone;
    int type, dayNumber, numPeriod;
    std::vector<const char*> boundaries;  // local wall times, each one step after the one before
};

TEST(PeriodArithmetic, BoundariesKeepTheirLocalTimeAcrossSkippedHours) {
    // The step after a skipped time must go by dayNumber and not by the time it was given. 02:30
    // does not exist on 31 March 2024 in Berlin, so the boundary moves to 03:30; if the next step
    // kept that time, it would give 03:30 on 1 April instead of 02:30.
    const Chain chains[] = {
        {"daily minute in the skipped hour lands after the gap, then returns", "Europe/Berlin", kDaily, 150, 1,
         {"2024-03-30 02:30", "2024-03-31 03:30", "2024-04-01 02:30"}},
        {"daily midnight", "Europe/Berlin", kDaily, 0, 1, {"2024-03-30 00:00", "2024-03-31 00:00", "2024-04-01 00:00"}},
        {"weekly midnight", "Europe/Berlin", kWeekly, 0, 1, {"2024-03-27 00:00", "2024-04-03 00:00"}},
        {"monthly on the 31st", "Europe/Berlin", kMonthly, 31, 1,
         {"2024-03-31 00:00", "2024-04-30 00:00", "2024-05-31 00:00"}},
        {"a skipped midnight starts the day at 01:00, monthly", "America/Santiago", kMonthly, 8, 1,
         {"2024-08-08 00:00", "2024-09-08 01:00", "2024-10-08 00:00"}},
        {"a skipped midnight, weekly", "America/Santiago", kWeekly, 0, 1,
         {"2024-09-01 00:00", "2024-09-08 01:00", "2024-09-15 00:00"}},
        {"a skipped midnight, daily", "America/Santiago", kDaily, 0, 1,
         {"2024-09-07 00:00", "2024-09-08 01:00", "2024-09-09 00:00"}},
        {"a skipped midnight, second Sunday", "America/Santiago", kNthWeekday, 7, 1,
         {"2024-08-11 00:00", "2024-09-08 01:00", "2024-10-13 00:00"}},
    };
    for (const Chain& c : chains) {
        zk::test::TimeZone pinned(c.zone);
        for (size_t i = 1; i < c.boundaries.size(); ++i) {
            // Each step starts from the listed time and not from the last result, so one wrong
            // step does not spoil the checks after it.
            EXPECT_EQ(localText(forward(at(c.boundaries[i - 1]), c.type, c.dayNumber, c.numPeriod)), c.boundaries[i])
                << c.what;
            // The same pair in reverse: from 01:00 on 8 September in Santiago the step back must
            // find midnight again.
            EXPECT_EQ(localText(back(at(c.boundaries[i]), c.type, c.dayNumber, c.numPeriod)), c.boundaries[i - 1])
                << c.what;
        }
    }
}

// Every month's length, read off the boundaries of "monthly on the 31st" over a
// common and a leap February; the walks above only check that such steps undo
// each other, which a month one day short also does.
TEST(PeriodArithmetic, MonthlyOnThe31stLandsOnEachMonthsLastDay) {
    zk::test::TimeZone utc("UTC");
    const std::vector<const char*> boundaries = {
        "2023-01-31 00:00", "2023-02-28 00:00", "2023-03-31 00:00", "2023-04-30 00:00", "2023-05-31 00:00",
        "2023-06-30 00:00", "2023-07-31 00:00", "2023-08-31 00:00", "2023-09-30 00:00", "2023-10-31 00:00",
        "2023-11-30 00:00", "2023-12-31 00:00", "2024-01-31 00:00", "2024-02-29 00:00", "2024-03-31 00:00"};
    // The step out of 28 February 2023 expects 31 March, so the day must come from dayNumber 31
    // and not from the cut day it starts on.
    for (size_t i = 1; i < boundaries.size(); ++i)
        EXPECT_EQ(localText(forward(at(boundaries[i - 1]), kMonthly, 31, 1)), boundaries[i]);
}

// Steps forward from a day that the target month lacks, with the day of the
// given time kept (dayNumber 0): they clamp to the month's last day, so the
// step back does not return to the start.
TEST(PeriodArithmetic, StepsForwardClampToTheTargetMonthsLastDay) {
    zk::test::TimeZone utc("UTC");
    // The last row is marked as a boundary because nothing is cut there: 2100 has no 29 February,
    // so one day after the 28th is 1 March, and a day back returns.
    const StepCase cases[] = {
        {"into a leap February", kMonthly, 0, 1, local(2024, 1, 31), local(2024, 2, 29), false},
        {"into a common February", kMonthly, 0, 1, local(2023, 1, 31), local(2023, 2, 28), false},
        {"a century year is common", kMonthly, 0, 1, local(2100, 1, 31), local(2100, 2, 28), false},
        {"a fourth century is leap", kMonthly, 0, 1, local(2000, 1, 31), local(2000, 2, 29), false},
        {"a year on from a leap day", kMonthly, 0, 12, local(2024, 2, 29), local(2025, 2, 28), false},
        {"three months across a year end", kMonthly, 0, 3, local(2023, 11, 30), local(2024, 2, 29), false},
        {"into a 30-day month", kMonthly, 0, 1, local(2023, 8, 31), local(2023, 9, 30), false},
        {"a day past a century's February", kDaily, 0, 1, local(2100, 2, 28), local(2100, 3, 1), true},
    };
    for (const StepCase& c : cases) expectStep(c, PeriodDirection::forward);
}

// The repeated hour of the autumn change reads the same local text twice, so
// these steps are checked as elapsed time.
TEST(PeriodArithmetic, RepeatedHourIsItsFirstOccurrenceAndHoursAreElapsedTime) {
    zk::test::TimeZone berlin("Europe/Berlin");
    // Each list of seconds describes a walk, one entry per step, starting at "from".
    struct Case {
        const char* what;
        int type, dayNumber;
        const char* from;
        // At 02:30 the first step takes 24 hours and the second 25, because the boundary on 27
        // October is the first of the two 02:30s. Choosing the second would swap the numbers.
        // Hourly steps are 3600 seconds throughout, so from 01:00 they read 02:00, 02:00 again and
        // 03:00.
        std::vector<long long> elapsed;  // seconds of each step forward
    } cases[] = {
        {"daily at 02:30 through the repeated hour", kDaily, 150, "2024-10-26 02:30", {24 * 3600, 25 * 3600}},
        {"hourly through the repeated hour", kHourly, 0, "2024-10-27 01:00", {3600, 3600, 3600}},
        {"hourly through the skipped hour", kHourly, 0, "2024-03-31 01:00", {3600, 3600}},
        {"daily midnight over the short day", kDaily, 0, "2024-03-30 00:00", {24 * 3600, 23 * 3600}},
    };
    for (const Case& c : cases) {
        long long t = at(c.from);
        for (long long seconds : c.elapsed) {
            long long next = forward(t, c.type, c.dayNumber, 1);
            EXPECT_EQ(next - t, seconds) << c.what << " from " << localText(t);
            // Compared in seconds, because the text of the two 02:00s is the same and a step back
            // to the wrong one would go unnoticed.
            EXPECT_EQ(back(next, c.type, c.dayNumber, 1), t) << c.what;
            // Continues from the computed time, as a wall time could not say which of the two
            // repeated hours is meant.
            t = next;
        }
    }
}

TEST(PeriodArithmetic, TypesWithoutCalendarStepAndStepsOutOfRangeGiveNothing) {
    // These types have no boundaries to step between, so the result is empty rather than the
    // unchanged time.
    for (int type : {1, 8, 9, 0})
        EXPECT_FALSE(stepPeriod(local(2024, 1, 1), type, 0, 1, PeriodDirection::back).has_value()) << type;
    // One second short of a full hour: subtracting 3600 would pass the smallest value by 1. Signed
    // overflow is undefined in C++, so the range has to be tested before the arithmetic. The next
    // line does the same at the upper end.
    EXPECT_FALSE(stepPeriod(LLONG_MIN + 3599, kHourly, 0, 1, PeriodDirection::back).has_value());
    EXPECT_FALSE(stepPeriod(LLONG_MAX - 3599, kHourly, 0, 1, PeriodDirection::forward).has_value());
    // Going back would not overflow the number, but a daily step needs the calendar date of the
    // time, and its year, about 292 billion, does not fit an int.
    EXPECT_FALSE(stepPeriod(LLONG_MAX, kDaily, 0, 1, PeriodDirection::back).has_value());
    // More days than the day of a calendar date can count.
    EXPECT_FALSE(stepPeriod(local(2024, 1, 1), kDaily, 0, INT_MAX, PeriodDirection::forward).has_value());
    // These are the nearest values outside 0 to 1440.
    for (int dayNumber : {-1, 1441})  // a daily boundary lies within its day
        EXPECT_FALSE(stepPeriod(local(2024, 1, 1), kDaily, dayNumber, 1, PeriodDirection::forward).has_value());
}

// Runs the same steps through the database layer, where an empty result of stepPeriod() has to
// arrive as an error code with a message.
class StepProcedure : public zk::test::CatalogTest {
protected:
    zk::test::TimeZone utc{"UTC"};

    // Without a template argument this steps back; run<ArchIncrementPeriod> steps forward. Both
    // procedures take the same four inputs and return their result in r_period.
    template <class Procedure = ArchDecrementPeriod>
    int run(long long period, int type, int dayNumber, int numPeriod, long long& result, std::string& error) {
        Procedure proc(nullptr);
        proc.setIsolationType(4);
        proc.setValues(period, type, dayNumber, numPeriod);
        int state = 0;
        int rc = getNextRow(&proc, &state, -1, 0);
        result = proc.getDataPtr()->r_period;
        // On success the text stays as the caller left it. On failure only the return code and
        // this text count, not the period.
        if (rc) error = proc.getErrorStr(rc);
        return rc;
    }
};

TEST_F(StepProcedure, ReturnsOneRowInBothModes) {
    // Larger than 2147483647, so the value would be damaged if the period passed through a signed
    // 32-bit number on its way in or out.
    const long long after2038 = 3000000000LL;
    for (bool bound : {true, false}) {
        // Selects how the call is made, bound or as text; both ways must give the same period.
        DBtable::b_newDBBase = bound;
        long long result = 0;
        std::string error;
        ASSERT_EQ(run(after2038, kDaily, 0, 1, result, error), 0) << error;
        // A flat 86400 seconds is right here because the fixture pins UTC, where each day has 24
        // hours.
        EXPECT_EQ(result, after2038 - 86400) << (bound ? "bound" : "text");
        ASSERT_EQ(run(local(2024, 3, 31), kMonthly, 0, 12, result, error), 0) << error;
        EXPECT_EQ(result, local(2023, 3, 31));
    }
}

TEST_F(StepProcedure, IncrementReturnsOneRowInBothModesAndUndoesTheDecrement) {
    for (bool bound : {true, false}) {
        DBtable::b_newDBBase = bound;
        long long later = 0, earlier = 0;
        std::string error;
        ASSERT_EQ(run<ArchIncrementPeriod>(local(2024, 1, 31), kMonthly, 31, 1, later, error), 0) << error;
        EXPECT_EQ(localText(later), "2024-02-29 00:00") << (bound ? "bound" : "text");
        // Feeds the incremented period into the decrement. Passing day 31 again lets 29 February
        // return to 31 January; with dayNumber 0 it would give 29 January.
        ASSERT_EQ(run(later, kMonthly, 31, 1, earlier, error), 0) << error;
        EXPECT_EQ(localText(earlier), "2024-01-31 00:00");
    }
    long long result = 0;
    std::string error;
    // Type 9 has no step, so the call must fail and name its procedure instead of returning the
    // time unchanged.
    EXPECT_EQ(run<ArchIncrementPeriod>(local(2024, 1, 1), 9, 0, 1, result, error), zk::db::DB_BAD_CALL);
    EXPECT_NE(error.find("ArchIncrementPeriod: no step"), std::string::npos) << error;
}

// The same rule for the decrement, whose message must also name the refused type.
TEST_F(StepProcedure, SelectionTypeWithoutStepIsAnError) {
    long long result = 0;
    std::string error;
    EXPECT_EQ(run(local(2024, 1, 1), 8, 0, 1, result, error), zk::db::DB_BAD_CALL);
    EXPECT_NE(error.find("selection type [8]"), std::string::npos) << error;
}

}  // namespace
