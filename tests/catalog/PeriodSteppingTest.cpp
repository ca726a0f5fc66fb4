// Period stepping: the calendar arithmetic of the stepping procedures, and the
// procedure ArchDecrementPeriod that serves it from the catalogue.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "Db/Proc/ArchDecrementPeriod.h"
#include "catalog/bodies/PeriodArithmetic.h"
#include "support/TestCatalog.h"

namespace {

using archmgr::catalog::PeriodDirection;
using archmgr::catalog::stepPeriod;

constexpr int kWeekly = 2, kDaily = 3, kMonthly = 4, kNthWeekday = 6, kHourly = 10;

// Sets the process's time zone for one test.
class TimeZone {
public:
    // The old value is kept as a string because setenv may invalidate the pointer that getenv
    // returned. tzset makes the C library take up the new zone before the test converts a time.
    explicit TimeZone(const char* tz) {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    // An unset TZ is removed again rather than set to an empty string, which the C library treats
    // differently; m_had keeps the two cases apart.
    ~TimeZone() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    std::string m_old;
};

// Takes the month as 1 to 12 and reads the fields in the current TZ, so a TimeZone must already be
// in force. With tm_isdst at -1, mktime works out itself whether daylight saving applies on that
// date.
long long local(int y, int mon, int d, int h = 0, int min = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mon - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = min;
    tm.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&tm));
}

std::string text(long long t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

// A step that yields nothing becomes -1, one second before the epoch, which matches none of the
// expected dates, so the comparison fails instead of reading an empty optional.
long long back(long long t, int type, int dayNumber, int n) {
    return stepPeriod(t, type, dayNumber, n, PeriodDirection::back).value_or(-1);
}
long long forward(long long t, int type, int dayNumber, int n) {
    return stepPeriod(t, type, dayNumber, n, PeriodDirection::forward).value_or(-1);
}

struct StepCase {
    const char* what;
    int type, dayNumber, numPeriod;
    long long from, to;
    bool boundary;  // from and to are boundaries of the calendar: stepping forward undoes the step
};

TEST(PeriodArithmetic, StepsBackAcrossMonthEndsAndLeapYears) {
    TimeZone utc("UTC0");
    // With dayNumber 0 a month step keeps the day of the start date and shortens it where needed:
    // 31 March becomes 29 February, and the 31 is lost, so such rows are not boundaries. With
    // dayNumber 31 the wanted day stays known, and 30 April leads forward to 31 May again. For
    // n-th weekdays, 9 is 1 x 7 + 2, the second Tuesday, and 28 is 4 x 7 + 0, the fifth Sunday.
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
        {"a year back from a leap day", kMonthly, 0, 12, local(2024, 2, 29), local(2023, 2, 28), false},
        {"four years back from a leap day", kMonthly, 0, 48, local(2024, 2, 29), local(2020, 2, 29), true},
        {"the time of day is kept", kMonthly, 15, 1, local(2024, 3, 15, 10, 30), local(2024, 2, 15, 10, 30), true},
        {"day 31 from a short February", kMonthly, 31, 1, local(2024, 2, 29), local(2024, 1, 31), true},
        {"day 31 into a 30-day month", kMonthly, 31, 1, local(2024, 5, 31), local(2024, 4, 30), true},
        {"second Tuesday", kNthWeekday, 9, 1, local(2024, 3, 12), local(2024, 2, 13), true},
        {"February's fifth Sunday falls in March", kNthWeekday, 28, 1, local(2024, 3, 31), local(2024, 3, 3), true},
    };
    for (const StepCase& c : cases) {
        EXPECT_EQ(text(back(c.from, c.type, c.dayNumber, c.numPeriod)), text(c.to)) << c.what;
        if (c.boundary) {
            EXPECT_EQ(text(forward(c.to, c.type, c.dayNumber, c.numPeriod)), text(c.from)) << c.what;
        }
    }
}

TEST(PeriodArithmetic, ForwardAndBackAreInversesOnMonthlyBoundaries) {
    TimeZone utc("UTC0");
    for (int dayNumber : {1, 15, 28, 29, 30, 31}) {
        long long boundary = local(2023, 1, dayNumber);
        // Thirty steps from January 2023 end in July 2025, passing through both a leap and a
        // common February.
        for (int step = 0; step < 30; ++step) {
            long long next = forward(boundary, kMonthly, dayNumber, 1);
            ASSERT_EQ(back(next, kMonthly, dayNumber, 1), boundary) << dayNumber << " " << text(boundary);
            boundary = next;
        }
        // One jump of 30 months must land where the single steps began, so days shortened in
        // February must not carry over into later months.
        EXPECT_EQ(back(boundary, kMonthly, dayNumber, 30), local(2023, 1, dayNumber)) << dayNumber;
    }
    for (int dayNumber = 0; dayNumber <= 53; ++dayNumber) {  // n-th weekdays up to numPeriod 2 x 30 - 7
        // A step of 0 periods moves to the starting boundary for this dayNumber. 1 January 2023 is
        // a Sunday, so it is itself the n-th weekday only for dayNumber 0.
        long long boundary = forward(local(2023, 1, 1), kNthWeekday, dayNumber, 0);
        long long later = forward(boundary, kNthWeekday, dayNumber, 2);
        EXPECT_EQ(back(later, kNthWeekday, dayNumber, 2), boundary) << dayNumber;
    }
}

TEST(PeriodArithmetic, LocalMidnightStaysMidnightAcrossDaylightSaving) {
    // Summer time runs from the last Sunday of March to the last Sunday of October, so in 2024 the
    // clocks go forward on 31 March.
    TimeZone cet("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(text(back(local(2024, 4, 1), kDaily, 0, 1)), "2024-03-31 00:00");
    // 31 March lasts only 23 hours here; subtracting a fixed 86400 seconds would give 23:00 on 30
    // March.
    EXPECT_EQ(local(2024, 4, 1) - back(local(2024, 4, 1), kDaily, 0, 1), 23 * 3600);
    EXPECT_EQ(text(back(local(2024, 11, 1), kMonthly, 0, 1)), "2024-10-01 00:00");
    EXPECT_EQ(text(back(local(2024, 4, 3), kWeekly, 0, 1)), "2024-03-27 00:00");
}

TEST(PeriodArithmetic, TypesWithoutCalendarStepAndStepsOutOfRangeGiveNothing) {
    for (int type : {1, 8, 9, 0})
        EXPECT_FALSE(stepPeriod(local(2024, 1, 1), type, 0, 1, PeriodDirection::back).has_value()) << type;
    // Subtracting 3600 from LLONG_MIN + 3599 would overflow by exactly one second; the next line
    // is the mirror case at the upper end.
    EXPECT_FALSE(stepPeriod(LLONG_MIN + 3599, kHourly, 0, 1, PeriodDirection::back).has_value());
    EXPECT_FALSE(stepPeriod(LLONG_MAX - 3599, kHourly, 0, 1, PeriodDirection::forward).has_value());
    // Taking off a day would not overflow here, but the year of this time is too large for the int
    // in std::tm, so there is no calendar date to step from.
    EXPECT_FALSE(stepPeriod(LLONG_MAX, kDaily, 0, 1, PeriodDirection::back).has_value());
}

class DecrementPeriodProcedure : public zk::test::CatalogTest {
protected:
    // Built before each test body runs, so the dates from local() and the procedure's own
    // arithmetic use the same zone.
    TimeZone utc{"UTC0"};

    // Fetches the procedure's single row and returns the fetch's code. error is written only on
    // failure, so on success it keeps what the caller passed in.
    int run(long long period, int type, int dayNumber, int numPeriod, long long& result, std::string& error) {
        ArchDecrementPeriod proc(nullptr);
        proc.setIsolationType(4);
        proc.setValues(period, type, dayNumber, numPeriod);
        int state = 0;
        int rc = getNextRow(&proc, &state, -1, 0);
        result = proc.getDataPtr()->r_period;
        if (rc) error = proc.getErrorStr(rc);
        return rc;
    }
};

TEST_F(DecrementPeriodProcedure, ReturnsOneRowInBothModes) {
    // Larger than 2147483647, so a period cut to 32 bits anywhere on the way in or out would
    // change the result.
    const long long after2038 = 3000000000LL;
    for (bool bound : {true, false}) {
        DBtable::b_newDBBase = bound;
        long long result = 0;
        std::string error;
        ASSERT_EQ(run(after2038, kDaily, 0, 1, result, error), 0) << error;
        EXPECT_EQ(result, after2038 - 86400) << (bound ? "bound" : "text");
        // Twelve months must be taken in one step: going month by month would shorten the 31 in
        // February and miss 31 March 2023.
        ASSERT_EQ(run(local(2024, 3, 31), kMonthly, 0, 12, result, error), 0) << error;
        EXPECT_EQ(result, local(2023, 3, 31));
    }
}

TEST_F(DecrementPeriodProcedure, SelectionTypeWithoutStepIsAnError) {
    long long result = 0;
    std::string error;
    // stepPeriod gives no value for type 8, and the procedure has to report that as a failed call
    // whose message names the type, not as a row with a made-up period.
    EXPECT_EQ(run(local(2024, 1, 1), 8, 0, 1, result, error), zk::db::DB_BAD_CALL);
    EXPECT_NE(error.find("selection type [8]"), std::string::npos) << error;
}

}  // namespace
