// The calendar of a copy's extended rules: loading it, the period starts of
// the standard and the custom calendar (with the fallback of a calendar that
// cannot answer) across month ends, leap years and daylight-saving changes,
// the time conversions, and storing the period bounds for a copy and hourly.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "retention/extended/AMExtendedPeriod.h"
#include "tests/retention/CopyRows.h"
#include "tests/retention/rules/PinnedTime.h"

namespace {

using namespace retention::test;

// Checks how period starts are found for a copy's extended rules and how the bounds derived from
// them are stored. A test inserts a calendar, a copy and its basic rule, and extended rules where
// it needs them. It then initializes an AMExtendedPeriod, which has to succeed before the object
// can update any bounds. From there it asks for single starts, or has the bounds written and reads
// them back by SQL. The hourly pass is a static function that does this for the copies with
// calendar rules. Clock and zone are pinned where results depend on them.
constexpr int kCopy = 7;
constexpr int kCustomCalendar = 3;

// The copy's basic rule starts and its calendar.
struct Calendar {
    // Weekdays count from 0 for Sunday, so the default week starts on Friday.
    int weekStart = 5;
    int monthStart = 1;
    // Zero leaves the start of the year to beginMonth. Other values count months from zero and win
    // over beginMonth: 6 starts the year in July, 9 in October.
    int yearStart = 0;
    // Counts months from one, unlike yearStart, so 4 is April.
    int beginMonth = 1;
    // 1 is the standard calendar and 3 the custom one, whose periods come from rows of
    // APP_CustomCalendarMonths.
    int calType = 1;
};

class ExtendedPeriodTest : public zk::test::CatalogTest {
protected:
    // The copy id also serves as the calendar id, so each call within a test needs an id not used
    // before. The function returns a value and therefore cannot use ASSERT, so a failed initialize
    // is recorded and the test runs on.
    AMExtendedPeriod loaded(int copyId, const Calendar& c) {
        insertCalendar(catalog, {copyId, c.calType, 2020, c.beginMonth, 1});
        insertCopy(catalog, {copyId, 1, 1, 0, 1, 0, copyId});
        insertBasicRule(catalog, {copyId, 30, 2, 2, c.weekStart, c.monthStart, c.yearStart});
        AMExtendedPeriod periods;
        EXPECT_EQ(periods.initialize(copyId, nullptr), 0);
        return periods;
    }
    // Custom months numbered (year, month) from day 5 of that calendar month
    // to day 4 of the next, for the years given.
    void customMonths(int calendarId, int firstYear, int lastYear) {
        for (int year = firstYear; year <= lastYear; ++year)
            for (int month = 1; month <= 12; ++month) {
                // The twelfth month ends in the next year: month 12 of 2026 runs from 2026-12-05
                // to 2027-01-04.
                const int endYear = month == 12 ? year + 1 : year;
                const int endMonth = month == 12 ? 1 : month + 1;
                char row[160];
                // The days count is 30 in each row, even where the dates span 31 days, as from 5
                // May to 4 June.
                std::snprintf(row, sizeof(row), "(%d, %d, %d, 30, '%04d-%02d-05', '%04d-%02d-04')", calendarId, year,
                              month, year, month, endYear, endMonth);
                ASSERT_EQ(catalog.exec(std::string("INSERT INTO APP_CustomCalendarMonths (calendarId, year, month, "
                                                   "daysCount, startDate, endDate) VALUES ") +
                                       row),
                          0);
            }
    }
    // Takes finished value tuples of copy, days and rule kind. The period bounds are left to the
    // table and read as 0 until an update stores them.
    void storeRules(const std::string& values) {
        ASSERT_EQ(catalog.exec("INSERT INTO archAgingRuleExtended (copyId, retentionDays, retentionRule) VALUES " +
                               values),
                  0);
    }
    // A copy can hold several extended rules, so the row is picked by copy and rule kind together.
    long long bound(const char* column, int copyId, int kind) {
        return catalog.scalar(std::string("SELECT ") + column + " FROM archAgingRuleExtended WHERE copyId = " +
                              std::to_string(copyId) + " AND retentionRule = " + std::to_string(kind));
    }
};

TEST_F(ExtendedPeriodTest, StandardPeriodStartsAcrossMonthEndsLeapYearsAndDaylightSaving) {
    // Berlin changes its clocks on 29 March and 25 October 2026, and the cases over a change lie
    // across these days. From Friday 27 March to Monday 30 March, midnight to midnight, is only 71
    // hours, so going back three days of 24 hours would end on Thursday at 23:00.
    PinnedTime zone("Europe/Berlin");
    const struct {
        const char* name;
        // Values are given in field order, and those left out keep their defaults: {5, 1, 6, 4} is
        // a Friday week, month day 1, yearStart 6 and beginMonth 4. There 15 May 2026 belongs to
        // the year begun on 1 July 2025.
        Calendar calendar;
        // Kinds 4, 8, 16, 32 and 64 are week, month, quarter, half year and year. Kinds without a
        // calendar period answer -1.
        int64_t kind;
        long long t;
        // A week goes back to its last start day: from Wednesday 17 June, five days to Friday 12
        // June. A month day the previous month lacks moves to the first of the next month, so day
        // 30 asked on 10 March 2026 gives 1 March, while day 29 in leap year 2028 gives 29
        // February.
        long long start;
    } cases[] = {
        {"week: Wednesday", {}, 4, localTime(2026, 6, 17, 12), localTime(2026, 6, 12)},
        {"week: Friday", {}, 4, localTime(2026, 6, 19, 23, 59), localTime(2026, 6, 19)},
        {"week: Thursday", {}, 4, localTime(2026, 6, 18, 1), localTime(2026, 6, 12)},
        {"week: Sunday start", {0}, 4, localTime(2026, 6, 17, 12), localTime(2026, 6, 14)},
        {"week over the spring change", {}, 4, localTime(2026, 3, 30, 0, 30), localTime(2026, 3, 27)},
        {"week over the autumn change", {}, 4, localTime(2026, 10, 26, 0, 30), localTime(2026, 10, 23)},
        {"month: first", {5, 1}, 8, localTime(2026, 3, 31, 23), localTime(2026, 3, 1)},
        {"month: 15th, after it", {5, 15}, 8, localTime(2026, 6, 20), localTime(2026, 6, 15)},
        {"month: 15th, before it", {5, 15}, 8, localTime(2026, 6, 10), localTime(2026, 5, 15)},
        {"month: 30th after February", {5, 30}, 8, localTime(2026, 3, 10), localTime(2026, 3, 1)},
        {"month: 29th after a leap February", {5, 29}, 8, localTime(2028, 3, 10), localTime(2028, 2, 29)},
        {"month: 29th after a common February", {5, 29}, 8, localTime(2027, 3, 10), localTime(2027, 3, 1)},
        {"month: 31st in January", {5, 31}, 8, localTime(2026, 1, 10), localTime(2025, 12, 31)},
        {"month over the spring change", {5, 1}, 8, localTime(2026, 3, 31, 12), localTime(2026, 3, 1)},
        {"quarter", {}, 16, localTime(2026, 5, 15), localTime(2026, 4, 1)},
        {"quarter: December", {}, 16, localTime(2026, 12, 31, 23), localTime(2026, 10, 1)},
        {"half year, April calendar: May", {5, 1, 0, 4}, 32, localTime(2026, 5, 15), localTime(2026, 4, 1)},
        {"half year, April calendar: November", {5, 1, 0, 4}, 32, localTime(2026, 11, 15), localTime(2026, 10, 1)},
        {"half year, April calendar: February", {5, 1, 0, 4}, 32, localTime(2026, 2, 15), localTime(2025, 10, 1)},
        {"year, April calendar: May", {5, 1, 0, 4}, 64, localTime(2026, 5, 15), localTime(2026, 4, 1)},
        {"year, April calendar: November", {5, 1, 0, 4}, 64, localTime(2026, 11, 15), localTime(2026, 4, 1)},
        {"year, April calendar: February", {5, 1, 0, 4}, 64, localTime(2026, 2, 15), localTime(2025, 4, 1)},
        {"year: yearStart over the calendar", {5, 1, 6, 4}, 64, localTime(2026, 5, 15), localTime(2025, 7, 1)},
        {"half year: yearStart 9", {5, 1, 9}, 32, localTime(2026, 2, 15), localTime(2025, 10, 1)},
        {"every X hours", {}, 0x40000, localTime(2026, 5, 15), -1},
        {"daily", {}, 0x80000, localTime(2026, 5, 15), -1},
        {"all fulls", {}, 2, localTime(2026, 5, 15), -1},
    };
    int copyId = 100;
    for (const auto& c : cases) {
        AMExtendedPeriod periods = loaded(++copyId, c.calendar);
        EXPECT_EQ(periods.getPeriodStartTime(c.kind, c.t), c.start) << c.name;
    }
}

TEST_F(ExtendedPeriodTest, CustomCalendarStartsComeFromItsMonths) {
    PinnedTime zone("UTC");
    // The months are inserted once and then handed from case to case by changing their calendar
    // id.
    customMonths(kCustomCalendar, 2026, 2027);
    const struct {
        const char* name;
        // Shifts the start inside the custom month and counts from one: day 10 of the month that
        // begins on 5 June is 14 June.
        int monthStart;
        int64_t kind;
        long long t;
        // The shifted start must lie before t, otherwise the month before is taken. For t on 14
        // June itself, the start of 14 June does not qualify and the answer is 14 May. On 6 April
        // 2026 no earlier month exists in a calendar that begins with month 4 of 2026, so the
        // standard start, 10 March, is given.
        long long start;
    } cases[] = {
        {"month", 1, 8, localTime(2026, 6, 17, 12), localTime(2026, 6, 5)},
        {"month: the shifted start before t", 10, 8, localTime(2026, 6, 17, 12), localTime(2026, 6, 14)},
        {"month: t before the shifted start", 10, 8, localTime(2026, 6, 12), localTime(2026, 5, 14)},
        {"month: t exactly at the shifted start", 10, 8, localTime(2026, 6, 14), localTime(2026, 5, 14)},
        {"month: t before the shifted start of the first year's first month: the standard start", 10, 8,
         localTime(2026, 4, 6), localTime(2026, 3, 10)},
        {"month: the month before's shifted start when earlier", 30, 8, localTime(2026, 6, 17), localTime(2026, 6, 3)},
        {"quarter: from month 4", 1, 16, localTime(2026, 8, 20), localTime(2026, 7, 5)},
        {"half year", 1, 32, localTime(2026, 8, 20), localTime(2026, 4, 5)},
        {"year", 1, 64, localTime(2026, 8, 20), localTime(2026, 4, 5)},
        {"quarter: over the year end", 1, 16, localTime(2027, 2, 20), localTime(2027, 1, 5)},
        {"half year: over the year end", 1, 32, localTime(2027, 2, 20), localTime(2026, 10, 5)},
        {"year: over the year end", 1, 64, localTime(2027, 2, 20), localTime(2026, 4, 5)},
        {"week has no custom form", 1, 4, localTime(2026, 6, 17, 12), localTime(2026, 6, 12)},
    };
    int copyId = 100;
    for (const auto& c : cases) {
        // The calendar begins with month 4 of 2026, and quarters and half years are counted from
        // there. Month 2 of 2027 thus lies in the half year of months 10 to 3, which starts on 5
        // October 2026.
        insertCalendar(catalog, {++copyId, 3, 2026, 4, 5});
        // Without a WHERE clause this moves all the months to the new calendar. Copies of earlier
        // cases lose theirs, which does no harm as each is asked only once.
        ASSERT_EQ(catalog.exec("UPDATE APP_CustomCalendarMonths SET calendarId = " + std::to_string(copyId)), 0);
        insertCopy(catalog, {copyId, 1, 1, 0, 1, 0, copyId});
        insertBasicRule(catalog, {copyId, 30, 2, 2, 5, c.monthStart, 0});
        AMExtendedPeriod periods;
        ASSERT_EQ(periods.initialize(copyId, nullptr), 0);
        EXPECT_EQ(periods.getPeriodStartTime(c.kind, c.t), c.start) << c.name;
    }
}

// The custom months go away once the month holding t has been read: the one
// before it cannot be read. The conversion's client is kept.
const zk::test::TestCatalog* g_catalog = nullptr;
// Keeps the registered conversion, both for monthsGoAway to call and for the test to put back
// afterwards.
zk::db::ProcBody realToUtc = nullptr;
long long g_convertedFor = 0;
int monthsGoAway(zk::db::ProcCall& call) {
    g_convertedFor = call.intInput(1);
    // A failed drop is returned as the conversion's own error, so the test cannot go on unnoticed
    // with the table still there.
    if (int rc = g_catalog->exec("DROP TABLE APP_CustomCalendarMonths"); rc != 0) return rc;
    return realToUtc(call);
}

TEST_F(ExtendedPeriodTest, AMonthBeforeTheShiftedStartThatCannotBeReadGivesNoStart) {
    PinnedTime zone("UTC");
    customMonths(kCustomCalendar, 2026, 2027);
    insertCalendar(catalog, {kCustomCalendar, 3, 2026, 4, 5});
    insertCopy(catalog, {kCopy, 1, 1, 0, 1, 0, kCustomCalendar});
    insertBasicRule(catalog, {kCopy, 30, 2, 2, 5, 10, 0});
    AMExtendedPeriod periods;
    // Initialize has to come before the replacement, while the conversion is still the registered
    // one.
    ASSERT_EQ(periods.initialize(kCopy, nullptr), 0);
    g_catalog = &catalog;
    realToUtc = zk::db::replaceProcedure("ArchGetClientLocalToUTC", &monthsGoAway);
    zk::log::Capture log;
    // 12 June lies in the month that starts on 5 June, but its shifted start, 14 June, is later.
    // The month before is looked up by the day before, 4 June, and by then the table is gone.
    EXPECT_EQ(periods.getPeriodStartTime(8, localTime(2026, 6, 12)), -1);
    // The replacement is not bound to the fixture, so the real procedure must be put back by hand.
    zk::db::replaceProcedure("ArchGetClientLocalToUTC", realToUtc);
    EXPECT_TRUE(log.contains("Failed for UTC time [" + std::to_string(localTime(2026, 6, 4)) + "]!"));
    EXPECT_EQ(g_convertedFor, 2);  // custom calendars are reckoned in the local time of client 2
}

// Custom months that cannot be read give no start of any period, never the standard one.
TEST_F(ExtendedPeriodTest, CustomMonthsThatCannotBeReadGiveNoStart) {
    PinnedTime zone("UTC");
    customMonths(kCustomCalendar, 2026, 2027);
    insertCalendar(catalog, {kCustomCalendar, 3, 2026, 4, 5});
    insertCopy(catalog, {kCopy, 1, 1, 0, 1, 0, kCustomCalendar});
    insertBasicRule(catalog, {kCopy, 30, 2, 2, 5, 1, 0});
    AMExtendedPeriod periods;
    ASSERT_EQ(periods.initialize(kCopy, nullptr), 0);
    // Renamed only after initialize has loaded the calendar. A missing table is an error and gives
    // -1, unlike a table that merely has no months for the calendar, which gives the standard
    // start.
    ASSERT_EQ(catalog.exec("ALTER TABLE APP_CustomCalendarMonths RENAME TO APP_CustomCalendarMonthsGone"), 0);
    zk::log::Capture log;
    const long long t = localTime(2026, 8, 20);
    for (int64_t kind : {8, 16, 64}) EXPECT_EQ(periods.getPeriodStartTime(kind, t), -1) << kind;
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_TRUE(log.contains("Failed for UTC time [" + std::to_string(t) + "]!"));
    EXPECT_TRUE(log.contains("Failed for jobStartTime [" + std::to_string(t) + "]!"));
}

TEST_F(ExtendedPeriodTest, ACalendarWithoutMonthsGivesTheStandardStarts) {
    PinnedTime zone("Europe/Berlin");
    // Both copies have the same starts and differ only in calendar type. No months are inserted
    // for the second, so it has to fall back.
    AMExtendedPeriod standard = loaded(1, {5, 15, 0, 4, 1});
    AMExtendedPeriod custom = loaded(2, {5, 15, 0, 4, 3});
    for (const int64_t kind : {4, 8, 16, 32, 64})
        for (const long long t : {localTime(2026, 3, 29, 12), localTime(2026, 6, 10), localTime(2028, 2, 29, 23)})
            EXPECT_EQ(custom.getPeriodStartTime(kind, t), standard.getPeriodStartTime(kind, t)) << kind << " " << t;
}

TEST_F(ExtendedPeriodTest, ConversionsFollowTheServersZoneAndItsOffsetWhenTheCursorFails) {
    PinnedTime zone("Europe/Berlin");
    zone.setNow(localTime(2026, 6, 17, 12));
    AMExtendedPeriod periods;
    // One time in winter and one in summer, because Berlin is one hour ahead of UTC in the first
    // and two in the second.
    const long long winter = 1767225600;  // 2026-01-01 00:00 UTC
    const long long summer = 1781697600;  // 2026-06-17 12:00 UTC
    EXPECT_EQ(periods.ConvertUTCToClientLocalTime(winter, 2), winter + 3600);
    EXPECT_EQ(periods.ConvertUTCToClientLocalTime(summer, 2), summer + 7200);
    EXPECT_EQ(periods.ConvertClientLocalToUTCTime(winter + 3600, 2), winter);
    EXPECT_EQ(periods.ConvertClientLocalToUTCTime(summer + 7200, 2), summer);

    const auto failing = [](zk::db::ProcCall&) { return 1025; };
    // replaceProcedure hands back the body it replaces, which is kept to be restored at the end of
    // the test.
    const auto toLocal = zk::db::replaceProcedure("ArchGetUTCToClientLocal", failing);
    const auto toUtc = zk::db::replaceProcedure("ArchGetClientLocalToUTC", failing);
    zk::log::Capture log;
    // The offset of now for every time, read with the daylight flag clear: the zone's standard offset.
    EXPECT_EQ(periods.ConvertUTCToClientLocalTime(summer, 2), summer + 3600);
    EXPECT_EQ(periods.ConvertClientLocalToUTCTime(summer, 2), summer - 3600);
    EXPECT_TRUE(log.contains("FAILED TO CONVERT UTC TO CLIENT LOCAL TIME -- Error [1025]"));
    EXPECT_TRUE(log.contains("FAILED TO CONVERT CLIENT LOCAL TIME TO UTC TIME-- Error [1025]"));
    zk::db::replaceProcedure("ArchGetUTCToClientLocal", toLocal);
    zk::db::replaceProcedure("ArchGetClientLocalToUTC", toUtc);
}

TEST_F(ExtendedPeriodTest, InitializeNeedsTheBasicRuleTheCopyAndItsCalendar) {
    insertCalendar(catalog, {1});
    insertCopy(catalog, {1});
    insertCopy(catalog, {2, 1, 1, 0, 1, 0, 9});  // its calendar 9 does not exist
    insertBasicRule(catalog, {2});
    insertBasicRule(catalog, {3});  // no copy row
    // Each copy lacks a different piece: copy 1 the basic rule, copy 2 the calendar, copy 3 its
    // own row. The logged text tells the cases apart, since all three answer -1.
    const struct {
        int copyId;
        const char* logged;
    } cases[] = {
        {1, "Copy [1]: Failed to lookup aging rule."},
        {2, "Failed to get access table APP_CustomCalendar with error [100]"},
        {3, "Failed to get copy properties with error [100]"},
    };
    for (const auto& c : cases) {
        zk::log::Capture log;
        AMExtendedPeriod periods;
        EXPECT_EQ(periods.initialize(c.copyId, nullptr), -1) << c.copyId;
        EXPECT_TRUE(log.contains(c.logged)) << c.copyId;
        // An object that failed to initialize refuses the update as well, instead of working with
        // half-loaded data.
        EXPECT_EQ(periods.updateCurrentPeriods(0, nullptr), -1) << c.copyId;
    }
    insertStandardCopy(catalog, kCopy, 4);
    storeRules("(7, 30, 8)");
    {
        zk::log::Capture log;
        // One fetch passes and the next one fails. The count depends on the order of reads inside
        // initialize, so a fetch added before the extended rules would move the fault to another
        // read.
        zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 1025);  // the extended rules' read
        AMExtendedPeriod unreadable;
        EXPECT_EQ(unreadable.initialize(kCopy, nullptr), -1);
        zk::db::faults::clearAll();
        EXPECT_TRUE(log.contains("Copy [7]: Failed to lookup extended aging rule."));
    }
    AMExtendedPeriod periods;
    ASSERT_EQ(periods.initialize(kCopy, nullptr), 0);
    EXPECT_FALSE(periods.noExtendedRule());
    ASSERT_EQ(catalog.exec("DELETE FROM archAgingRuleExtended"), 0);
    // A second initialize answers 0 without reading, so the object still reports the deleted rule.
    // Seeing the change takes a new object.
    EXPECT_EQ(periods.initialize(kCopy, nullptr), 0);  // loaded once
    EXPECT_FALSE(periods.noExtendedRule());
}

TEST_F(ExtendedPeriodTest, CurrentPeriodsAreWrittenOnlyWhenTheyChanged) {
    PinnedTime zone("UTC");
    insertStandardCopy(catalog, kCopy);
    insertStandardCopy(catalog, 8, 8);
    // Rule 262144 is 0x40000, a kind without calendar periods, and copy 8's weekly rule belongs to
    // a copy that is not updated.
    storeRules("(7, 30, 4), (7, 90, 8), (7, 10, 262144), (8, 30, 4)");
    const long long t = localTime(2026, 6, 17, 12);
    AMExtendedPeriod first;
    ASSERT_EQ(first.initialize(kCopy, nullptr), 0);
    ASSERT_EQ(first.updateCurrentPeriods(t, nullptr), 0);
    const struct {
        int kind;
        long long prev, begin, end, next;
    } expected[] = {
        // prev is two periods back: begin minus one and a half periods.
        {4, localTime(2026, 5, 29), localTime(2026, 6, 12), localTime(2026, 6, 19), localTime(2026, 6, 26)},
        {8, localTime(2026, 4, 1), localTime(2026, 6, 1), localTime(2026, 7, 1), localTime(2026, 8, 1)},
    };
    for (const auto& e : expected) {
        // For the week, ten and a half days before 12 June is 1 June, whose week began on 29 May.
        // For the month, 45 days before 1 June is 17 April, which gives 1 April.
        EXPECT_EQ(bound("prevPeriodBegin", kCopy, e.kind), e.prev) << e.kind;
        EXPECT_EQ(bound("currPeriodBegin", kCopy, e.kind), e.begin) << e.kind;
        EXPECT_EQ(bound("currPeriodEnd", kCopy, e.kind), e.end) << e.kind;
        EXPECT_EQ(bound("nextPeriodEnd", kCopy, e.kind), e.next) << e.kind;
    }
    EXPECT_EQ(bound("currPeriodBegin", kCopy, 0x40000), 0);
    EXPECT_EQ(bound("currPeriodBegin", 8, 4), 0);  // the weekly rule of another copy

    // Marks only the previous begin and leaves the other bounds as stored, so any later write
    // shows by replacing the 1.
    ASSERT_EQ(catalog.exec("UPDATE archAgingRuleExtended SET prevPeriodBegin = 1"), 0);
    AMExtendedPeriod reloaded;
    ASSERT_EQ(reloaded.initialize(kCopy, nullptr), 0);
    // This object read the stored bounds, and they match the new ones. The differing previous
    // begin alone does not cause a write.
    ASSERT_EQ(reloaded.updateCurrentPeriods(t, nullptr), 0);
    EXPECT_EQ(bound("prevPeriodBegin", kCopy, 4), 1);  // unchanged bounds: not written
    // The first object read its rules when the bounds were still 0 and did not take over what it
    // stored, so it finds a difference again and writes.
    ASSERT_EQ(first.updateCurrentPeriods(t, nullptr), 0);
    EXPECT_EQ(bound("prevPeriodBegin", kCopy, 4), localTime(2026, 5, 29));  // it still holds the bounds it read
}

TEST_F(ExtendedPeriodTest, CurrentPeriodsLeaveTheCallersTransactionAndRollTheirOwnBack) {
    using zk::db::faults::Point;
    PinnedTime zone("UTC");
    insertStandardCopy(catalog, kCopy);
    storeRules("(7, 30, 4)");
    const long long t = localTime(2026, 6, 17, 12);
    // A transaction that cannot start gives -1, while a failed commit hands on the database's own
    // code.
    const struct {
        Point point;
        int expected;
    } cases[] = {{Point::Start, -1}, {Point::Commit, 1025}};
    for (const auto& c : cases) {
        // Each case loads a fresh object, so that no state from the failure before it can affect
        // the result.
        AMExtendedPeriod periods;
        ASSERT_EQ(periods.initialize(kCopy, nullptr), 0);
        zk::db::faults::injectNext(c.point, 1025);
        EXPECT_EQ(periods.updateCurrentPeriods(t, nullptr), c.expected);
        zk::db::faults::clearAll();
        EXPECT_EQ(bound("currPeriodBegin", kCopy, 4), 0);
    }
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    AMExtendedPeriod periods;
    ASSERT_EQ(periods.initialize(kCopy, &tran), 0);
    EXPECT_EQ(periods.updateCurrentPeriods(t, &tran), 0);
    EXPECT_TRUE(tran.isActive());
    ASSERT_EQ(tran.rollbackTran(), 0);
    // The bounds were written inside the caller's transaction, so its rollback alone brings back
    // the 0.
    EXPECT_EQ(bound("currPeriodBegin", kCopy, 4), 0);
}

// The monthly rule's bounds are refused after the weekly rule's were written:
// the failure is reported, and an own transaction takes the weekly bounds back.
TEST_F(ExtendedPeriodTest, ARefusedBoundsUpdateIsReported) {
    PinnedTime zone("UTC");
    insertStandardCopy(catalog, kCopy);
    storeRules("(7, 30, 4), (7, 30, 8)");
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuseMonthly BEFORE UPDATE ON archAgingRuleExtended "
                           "WHEN NEW.retentionRule = 8 BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    const long long t = localTime(2026, 6, 17, 12);
    AMExtendedPeriod own;
    ASSERT_EQ(own.initialize(kCopy, nullptr), 0);
    EXPECT_NE(own.updateCurrentPeriods(t, nullptr), 0);
    // The weekly bounds had been written before the monthly ones were refused, so 0 here proves
    // the rollback.
    EXPECT_EQ(bound("currPeriodBegin", kCopy, 4), 0);

    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    AMExtendedPeriod callers;
    ASSERT_EQ(callers.initialize(kCopy, &tran), 0);
    EXPECT_NE(callers.updateCurrentPeriods(t, &tran), 0);
    // With the caller's transaction the failure is only reported. What becomes of the weekly
    // bounds is the caller's decision.
    EXPECT_TRUE(tran.isActive());
    ASSERT_EQ(tran.rollbackTran(), 0);
}

TEST_F(ExtendedPeriodTest, ARuleWithoutPeriodStartKeepsItsBounds) {
    PinnedTime zone("UTC");
    // A custom calendar whose year would start after the time asked.
    insertCalendar(catalog, {kCustomCalendar, 3, 2026, 4, 5});
    customMonths(kCustomCalendar, 2026, 2026);
    // The calendar's year begins with month 4, which now starts on 1 December, after the 17 June
    // asked for. Month 6 is untouched, so the monthly rule can still be placed.
    ASSERT_EQ(catalog.exec("UPDATE APP_CustomCalendarMonths SET startDate = '2026-12-01' WHERE month = 4"), 0);
    insertCopy(catalog, {kCopy, 1, 1, 0, 1, 0, kCustomCalendar});
    insertBasicRule(catalog, {kCopy});
    storeRules("(7, 30, 8), (7, 365, 64)");
    // Recognisable values that no computed period has, so a bound that was kept can be told from
    // one that was rewritten.
    ASSERT_EQ(catalog.exec("UPDATE archAgingRuleExtended SET currPeriodBegin = 11, currPeriodEnd = 12"), 0);
    zk::log::Capture log;
    AMExtendedPeriod periods;
    ASSERT_EQ(periods.initialize(kCopy, nullptr), 0);
    // A rule without a period start is no failure: it is logged and skipped, the other rules are
    // still stored, and the answer stays 0.
    EXPECT_EQ(periods.updateCurrentPeriods(localTime(2026, 6, 17, 12), nullptr), 0);
    EXPECT_TRUE(log.contains("Error: startYearDay"));
    EXPECT_TRUE(log.contains("Copy [7] Rule [64]: no period start, bounds kept"));
    EXPECT_EQ(bound("currPeriodBegin", kCopy, 64), 11);
    EXPECT_EQ(bound("currPeriodBegin", kCopy, 8), localTime(2026, 6, 5));
}

TEST_F(ExtendedPeriodTest, TheHourlyPassRunsOncePerClockHourAlsoFromTwoThreads) {
    PinnedTime time("Europe/Berlin");
    // The pass is limited by the hour of the pinned clock, not by t, which stays the same
    // throughout. What it remembers outlives any object, so each new pass below needs the clock
    // moved to another hour.
    time.setNow(localTime(2030, 1, 1, 10, 5));
    // Copies 1, 2, 5, 6 and 8 hold one calendar rule each, weekly to yearly.
    // Copy 3 holds only a rule without calendar periods and has no calendar:
    // the pass, which has nothing to store for it, does not read it.
    const struct {
        int copyId, kind;
        long long begin;
    } starts[] = {{1, 4, localTime(2026, 6, 12)},
                  {2, 8, localTime(2026, 6, 1)},
                  {5, 16, localTime(2026, 4, 1)},
                  {6, 32, localTime(2026, 1, 1)},
                  {8, 64, localTime(2026, 1, 1)}};
    for (const auto& s : starts) {
        insertStandardCopy(catalog, s.copyId, s.copyId);
        storeRules("(" + std::to_string(s.copyId) + ", 400, " + std::to_string(s.kind) + ")");
    }
    // Calendar 99 does not exist, so reading this copy would fail the whole pass.
    insertCopy(catalog, {3, 1, 1, 0, 1, 0, 99});
    insertBasicRule(catalog, {3});
    storeRules("(3, 30, 2)");
    const long long t = localTime(2026, 6, 17, 12);
    // Counts passes by the line each one logs, because a skipped call also answers 0 and cannot be
    // told from a pass by its result.
    const auto passes = [](const zk::log::Capture& log) {
        int n = 0;
        for (const auto& line : log.lines())
            n += line.text.find("calling updateCurrPeriodsForAll") != std::string::npos;
        return n;
    };
    {
        zk::log::Capture log;
        EXPECT_EQ(AMExtendedPeriod::updateCurrPeriodsForAll(t), 0);
        for (const auto& s : starts) EXPECT_EQ(bound("currPeriodBegin", s.copyId, s.kind), s.begin) << s.kind;
        ASSERT_EQ(catalog.exec("UPDATE archAgingRuleExtended SET currPeriodBegin = 0"), 0);
        // At 10:59 the hour is still the same, and one minute later, at 11:00, a pass runs again.
        // Clock hours count, not sixty minutes since the last pass.
        time.setNow(localTime(2030, 1, 1, 10, 59));
        EXPECT_EQ(AMExtendedPeriod::updateCurrPeriodsForAll(t), 0);
        EXPECT_EQ(passes(log), 1);
        EXPECT_EQ(bound("currPeriodBegin", 1, 4), 0);  // same hour: no pass
    }
    // A failing copy ends the pass, which is not tried again within its hour:
    // the copies before it in id order keep their update, those after it wait.
    insertCopy(catalog, {4, 1, 1, 0, 1, 0, 99});
    insertBasicRule(catalog, {4});
    storeRules("(4, 30, 4)");
    time.setNow(localTime(2030, 1, 1, 11));
    EXPECT_EQ(AMExtendedPeriod::updateCurrPeriodsForAll(t), -1);
    EXPECT_EQ(bound("currPeriodBegin", 2, 8), localTime(2026, 6, 1));
    // Copy 4 stands before copy 5 in id order and its calendar is missing, so copy 5 still has the
    // 0 set above.
    EXPECT_EQ(bound("currPeriodBegin", 5, 16), 0);
    ASSERT_EQ(catalog.exec("DELETE FROM archAgingRuleExtended WHERE copyId = 4"), 0);
    // The cause is gone, but the hour is used up: the call answers 0 without a pass, although the
    // last one failed.
    EXPECT_EQ(AMExtendedPeriod::updateCurrPeriodsForAll(t), 0);
    ASSERT_EQ(catalog.exec("UPDATE archAgingRuleExtended SET currPeriodBegin = 0"), 0);

    zk::log::Capture log;
    time.setNow(localTime(2030, 1, 1, 12, 30));
    // Starts at -2, which no call here answers, so a thread that stored nothing would be noticed.
    // Each thread writes only its own element.
    int results[2] = {-2, -2};
    std::thread a([&] { results[0] = AMExtendedPeriod::updateCurrPeriodsForAll(t); });
    std::thread b([&] { results[1] = AMExtendedPeriod::updateCurrPeriodsForAll(t); });
    a.join();
    b.join();
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    // Both threads get 0, but only one of them made the pass. The log was opened after the earlier
    // passes, so it counts this hour alone.
    EXPECT_EQ(passes(log), 1);
    EXPECT_EQ(bound("currPeriodBegin", 1, 4), localTime(2026, 6, 12));

    // The copies with calendar rules cannot be read: the pass fails.
    ASSERT_EQ(catalog.exec("ALTER TABLE archGroupCopy RENAME TO archGroupCopyGone"), 0);
    // Without a new hour the call would be skipped and answer 0, hiding the table that cannot be
    // read.
    time.setNow(localTime(2030, 1, 1, 13));
    EXPECT_EQ(AMExtendedPeriod::updateCurrPeriodsForAll(t), -1);
    EXPECT_TRUE(log.contains("DB error: no such table: archGroupCopy"));
}

}  // namespace
