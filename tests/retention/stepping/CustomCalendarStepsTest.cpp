// Custom-calendar stepping: the cursor archMonthlyIncrement (whole custom months
// from a date) and the procedure ArchGetCustomCalPeriodStart (the start of the
// period holding a time), over the months of APP_CustomCalendarMonths.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "Db/Cursor/archMonthlyIncrement.h"
#include "Db/Proc/ArchGetCustomCalPeriodStart.h"
#include "tests/support/TimeZone.h"
#include "tests/support/TestCatalog.h"

namespace {

using namespace std::chrono;

// Fills the custom-month table and puts two questions to the catalogue: which date lies a number
// of custom months away from another, and when the period holding a given time began. The helpers
// monthly() and periodStart() turn a text date into the inputs, fetch one row and return text, so
// that a date, a missing date and an error can all be compared as strings. One test feeds the
// result of one helper into the other to show that period starts and month steps agree. Tests that
// need broken or unusual months change the table after SetUp() has filled it.
constexpr int kFiscal = 5;  // a fiscal calendar: custom year Y runs from 10 July of Y-1

// Zero padding gives a fixed width of ten characters, as in 2023-07-10, which is the form of the
// date literals in the INSERT.
std::string dateText(year_month_day d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return text;
}

// Custom years 2022 to 2025: month m of Y runs from the 10th of standard month
// m + 6 of Y - 1 to the 9th of the next, so month 1 of 2024 is 2023-07-10 to
// 2023-08-09 and month 8 of 2024 holds the leap day (29 days from 2024-02-10).
class CustomCalendarSteps : public zk::test::CatalogTest {
protected:
    // As a member it is in force before SetUp() and for the whole test. periodStart() relies on
    // it, since mktime() and localtime_r() work in the local zone.
    zk::test::TimeZone berlin{"Europe/Berlin"};

    // Builds 4 * 12 = 48 rows as one INSERT. A fatal failure here keeps the test body from running
    // on an empty table.
    void SetUp() override {
        std::string rows;
        for (int y = 2022; y <= 2025; ++y)
            for (unsigned m = 1; m <= 12; ++m) {
                // Adding months carries over the year end: month 8 of 2024 is 2023-07-10 plus 7
                // months, 2024-02-10. Every month has a 10th, so each sum is a real date and the
                // conversion to days is valid.
                const sys_days start{year{y - 1} / July / 10 + months{m - 1}};
                const sys_days next{year{y - 1} / July / 10 + months{m}};
                // The stored end is inclusive while the count is the distance between two starts.
                // Month 1 of 2024 has 31 days, from 2023-07-10 to 2023-08-09, one day before the
                // next start.
                rows += std::string(rows.empty() ? "" : ", ") + "(" + std::to_string(kFiscal) + ", " +
                        std::to_string(y) + ", " + std::to_string(m) + ", " +
                        std::to_string((next - start).count()) + ", '" + dateText(start) + "', '" +
                        dateText(next - days{1}) + "')";
            }
        ASSERT_EQ(catalog.exec("INSERT INTO APP_CustomCalendarMonths (calendarId, year, month, daysCount, startDate, "
                               "endDate) VALUES " +
                               rows),
                  0);
    }

    // "YYYY-MM-DD" of the cursor's row, "-1--1--1" when it has no date, or the error.
    std::string monthly(const char* date, int monthIncr, int monthDay, int calendarId = kFiscal) {
        int y = 0, m = 0, d = 0;
        // Only splits the text and does not check the date, so 2023-02-30 reaches the cursor and
        // the refusal has to come from there.
        std::sscanf(date, "%d-%d-%d", &y, &m, &d);
        ArchMonthlyIncrement cursor(nullptr);
        cursor.setIsolationType(4);
        cursor.setValues(y, m, d, monthIncr, monthDay, calendarId);
        int rc = getOneRow(&cursor, false, -1, 0);
        // The word "error" at the front is what the failure tests search for; a row without a date
        // is not an error and goes on to the formatting below.
        if (rc != 0) return "error " + std::to_string(rc) + ": " + cursor.getErrorStr(rc);
        const ArchMonthlyIncrement_t* row = cursor.getDataPtr();
        char text[40];
        // Without a date the three fields are -1. That already fills the width of two, so no zero
        // is added and the text is "-1--1--1".
        std::snprintf(text, sizeof text, "%d-%02d-%02d", row->year, row->month, row->day);
        return text;
    }

    // The local date of the period start for local noon of `date`, "0" for none, or the error.
    std::string periodStart(const char* date, int numPeriod, int dayNumber) {
        int y = 0, m = 0, d = 0;
        std::sscanf(date, "%d-%d-%d", &y, &m, &d);
        std::tm noon{};
        noon.tm_year = y - 1900;
        noon.tm_mon = m - 1;
        noon.tm_mday = d;
        // Noon is clear of the night-time clock changes and later than a start at midnight, so a
        // date that is itself a start falls into its own period.
        noon.tm_hour = 12;
        // Leaves it to mktime() to decide whether summer time applies on that date.
        noon.tm_isdst = -1;
        ArchGetCustomCalPeriodStart proc(nullptr);
        proc.setIsolationType(4);
        proc.setValues(static_cast<long long>(std::mktime(&noon)), numPeriod, dayNumber, kFiscal);
        int rc = getOneRow(&proc, false, -1, 0);
        if (rc != 0) return "error " + std::to_string(rc) + ": " + proc.getErrorStr(rc);
        const long long start = proc.getDataPtr()->r_startDate;
        // Zero is returned as a number, so "no start" cannot be mistaken for a date in 1970.
        if (start <= 0) return std::to_string(start);
        std::time_t t = static_cast<std::time_t>(start);
        std::tm local{};
        localtime_r(&t, &local);
        char text[24];
        // The time of day is included so that a start that misses local midnight, for example by
        // an hour after a clock change, fails the comparison.
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
        return text;
    }
};

// Months count through across custom years. Thirteen back from month 1 of 2024 is twelve to month
// 1 of 2023 and one more to month 12 of 2022, which starts on 2022-06-10.
TEST_F(CustomCalendarSteps, MonthlyIncrementFollowsTheMonthIndex) {
    struct Case {
        const char* what;
        const char* date;
        // monthIncr may be negative or 0. monthDay counts from 1 at the start of the custom month,
        // so day 5 of the month starting 2023-08-10 is 2023-08-14; a value past the month's length
        // gives its last day.
        int monthIncr, monthDay;
        const char* expected;
        int calendarId = kFiscal;
    } cases[] = {
        {"month 1 of 2024, one back: month 12 of 2023", "2023-07-20", -1, 1, "2023-06-10"},
        {"month 1 of 2024, twelve back: month 1 of 2023", "2023-07-20", -12, 1, "2022-07-10"},
        {"month 1 of 2024, thirteen back: month 12 of 2022", "2023-07-20", -13, 1, "2022-06-10"},
        {"month 2 of 2024, eleven on: month 1 of 2025", "2023-08-20", 11, 1, "2024-07-10"},
        {"month 12 of 2024, one on: month 1 of 2025", "2024-07-01", 1, 1, "2024-07-10"},
        {"no move: day monthDay of the date's month", "2023-08-20", 0, 5, "2023-08-14"},
        {"last day of a month belongs to it", "2023-07-09", 1, 1, "2023-07-10"},
        {"first day of a month belongs to it", "2023-07-10", 1, 1, "2023-08-10"},
        {"monthDay beyond daysCount gives the last day", "2023-08-20", 0, 40, "2023-09-09"},
        {"monthDay equal to daysCount gives the last day", "2023-08-20", 0, 31, "2023-09-09"},
        {"the leap month is 29 days long", "2024-01-20", 1, 30, "2024-03-09"},
        {"the leap month's 29th day", "2024-01-20", 1, 29, "2024-03-09"},
        {"a common year's month is 28 days long", "2023-01-20", 1, 29, "2023-03-09"},
        {"a date outside every month", "2019-01-01", 0, 1, "-1--1--1"},
        {"a date outside every month, moving", "2019-01-01", 3, 1, "-1--1--1"},
        {"the calendar ends: target month missing", "2025-06-20", 1, 1, "-1--1--1"},
        {"the calendar begins: target month missing", "2021-07-20", -1, 1, "-1--1--1"},
        {"a calendar without months", "2023-08-20", 0, 1, "-1--1--1", kFiscal + 1},
        {"overlapping months: the later start holds the date", "2030-01-25", 0, 1, "2030-01-20", kFiscal + 2},
    };
    // 2030-01-25 lies in both of these months, and the expected 2030-01-20 is day 1 of the second.
    // They get a calendar number of their own so that the fiscal rows keep their meaning.
    ASSERT_EQ(catalog.exec("INSERT INTO APP_CustomCalendarMonths (calendarId, year, month, daysCount, startDate, "
                           "endDate) VALUES (" + std::to_string(kFiscal + 2) + ", 2030, 1, 31, '2030-01-01', "
                           "'2030-01-31'), (" + std::to_string(kFiscal + 2) + ", 2030, 2, 31, '2030-01-20', "
                           "'2030-02-19')"),
              0);
    for (bool bound : {true, false}) {
        // Each case runs with both settings of this shared flag and must give the same date.
        DBtable::b_newDBBase = bound;
        for (const Case& c : cases)
            EXPECT_EQ(monthly(c.date, c.monthIncr, c.monthDay, c.calendarId), c.expected)
                << c.what << (bound ? " (bound)" : " (text)");
    }
}

TEST_F(CustomCalendarSteps, MonthlyIncrementFailures) {
    EXPECT_NE(monthly("2023-02-30", 1, 1).find("error"), std::string::npos) << "no such date";
    // Month 2 of 2024 is the target of the next call, one month on from 2023-07-20. A target row
    // with an unreadable date must be reported as an error, unlike a target row that is absent,
    // which gives "-1--1--1".
    ASSERT_EQ(catalog.exec("UPDATE APP_CustomCalendarMonths SET startDate = '2023-13-40' WHERE year = 2024 AND "
                           "month = 2"),
              0);
    EXPECT_NE(monthly("2023-07-20", 1, 1).find("custom calendar month [2024/2] has dates that are no dates"),
              std::string::npos);
    // Comes last because the checks above need the table.
    ASSERT_EQ(catalog.exec("DROP TABLE APP_CustomCalendarMonths"), 0);
    EXPECT_NE(monthly("2023-07-20", 1, 1).find("error"), std::string::npos) << "a database error";
}

// Periods of several months line up with the custom year: 2023-09-20 is in month 3 of 2024, so its
// quarter began with month 1 on 2023-07-10, while 2023-10-15 is in month 4 and opens the next
// quarter.
TEST_F(CustomCalendarSteps, PeriodStartHoldsTheTime) {
    struct Case {
        const char* what;
        const char* date;
        // When day dayNumber of the period's first month is still ahead, the period before
        // applies. For 2023-08-12 and day 15, month 2 would start on 2023-08-24, so the answer is
        // day 15 of month 1, 2023-07-24.
        int numPeriod, dayNumber;
        const char* expected;
    } cases[] = {
        {"one month", "2023-08-20", 1, 1, "2023-08-10 00:00"},
        {"a date on the start begins its own period", "2023-08-10", 1, 1, "2023-08-10 00:00"},
        {"a quarter starts on a custom quarter", "2023-09-20", 3, 1, "2023-07-10 00:00"},
        {"the next quarter", "2023-10-15", 3, 1, "2023-10-10 00:00"},
        {"a year starts on month 1", "2024-05-01", 12, 1, "2023-07-10 00:00"},
        {"dayNumber after the date: the period before", "2023-08-12", 1, 15, "2023-07-24 00:00"},
        {"dayNumber beyond the month: its last day", "2024-03-05", 1, 31, "2024-02-09 00:00"},
        {"over a daylight-saving change", "2024-04-01", 1, 20, "2024-03-29 00:00"},
        {"a date outside every month", "2019-01-01", 1, 1, "0"},
        {"the period's first month is missing", "2021-07-20", 1, 15, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(periodStart(c.date, c.numPeriod, c.dayNumber), c.expected) << c.what;
}

// A start stepped by numPeriod custom months lies after the time, and stepping
// back returns to the start: the calendar's users walk the periods that way.
TEST_F(CustomCalendarSteps, PeriodStartIsABoundaryOfTheMonthlySteps) {
    struct Case {
        const char* date;
        int numPeriod, dayNumber;
    } cases[] = {{"2023-08-20", 1, 1}, {"2023-09-20", 3, 1}, {"2024-05-01", 12, 1}, {"2023-08-12", 1, 15},
                 {"2024-03-05", 1, 31}, {"2024-01-05", 2, 31}};
    for (const Case& c : cases) {
        // Drops the time of day, leaving the date that monthly() parses and returns.
        std::string start = periodStart(c.date, c.numPeriod, c.dayNumber).substr(0, 10);
        std::string next = monthly(start.c_str(), c.numPeriod, c.dayNumber);
        // Zero-padded dates sort as text in date order. Take 2024-01-05 with two months and day
        // 31: the start is 2023-12-09, the last day of month 5, and the next is 2024-02-09.
        // Stepping back cuts day 31 to 2023-12-09 again, as a cut day stays inside its custom
        // month.
        EXPECT_GT(next, c.date) << c.date << " start " << start;
        EXPECT_EQ(monthly(next.c_str(), -c.numPeriod, c.dayNumber), start) << c.date;
    }
}

// A calendar whose months are out of date order: when neither the holding
// period's start nor the one before lies by the date, there is no start.
TEST_F(CustomCalendarSteps, PeriodStartOfMonthsOutOfDateOrder) {
    ASSERT_EQ(catalog.exec("UPDATE APP_CustomCalendarMonths SET startDate = '2026-07-10', endDate = '2026-08-09' "
                           "WHERE calendarId = 5 AND year = 2024 AND month = 1"),
              0);
    // Day 15 of month 2 is 2023-08-24, still ahead, and day 15 of the moved month 1 is now in July
    // 2026, ahead as well.
    EXPECT_EQ(periodStart("2023-08-12", 1, 15), "0");
    // Here 2023-08-24 has passed, so the holding period answers by itself and the moved month does
    // not matter.
    EXPECT_EQ(periodStart("2023-08-25", 1, 15), "2023-08-24 00:00");
}

// Neither failure may come back as "0", which stands for a calendar that has no start for the
// date. The first check also requires the refused value in the message.
TEST_F(CustomCalendarSteps, PeriodStartFailures) {
    EXPECT_NE(periodStart("2023-08-20", 0, 1).find("numPeriod [0]"), std::string::npos);
    ASSERT_EQ(catalog.exec("DROP TABLE APP_CustomCalendarMonths"), 0);
    EXPECT_NE(periodStart("2023-08-20", 1, 1).find("error"), std::string::npos) << "a database error";
}

}  // namespace
