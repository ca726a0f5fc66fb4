// Verification of a selection calendar: the refusals per selection type and
// the first boundaries it computes, with the zone pinned and the clock set.
#include "tests/retention/selective/SelectiveCopyTest.h"

namespace selectivetest {
namespace {

// Runs verifySelectiveCopy() on tables of input values: setValues() loads type, numPeriod and
// dayNumber, the call returns a status, and the getters show which boundaries it left behind.
// Where boundaries are expected, the test first pins a zone, then inserts a calendar row and a
// copy row, then sets the clock, because wall times become seconds only under the zone in force.
// Status -1 stands for refused values, 2 for a copy that cannot be read or steps that do not
// advance, and 0 for success. The later tests cover boundaries that are still current, read
// failures and a stepping procedure that stands still.
struct LocalDate {
    int year, month, day, hour = 0, minute = 0;
    // Converts at the moment of the call, so the tables hold plain wall times and can be built
    // before the zone of their row is pinned.
    long long at() const { return localTime(year, month, day, hour, minute); }
};

class SelectiveCopyVerify : public SelectiveCopyTest {
protected:
    static void setValues(AMSelectiveCopy& copy, int type, int numPeriod, int dayNumber) {
        copy.setSelectionType(type);
        copy.setNumPeriod(numPeriod);
        copy.setDayNumber(dayNumber);
    }
};

// No row is inserted for copy 31. A lookup would give status 2, as the missing copy further down
// shows, so the -1 rows prove that values are checked first and the 0 rows prove that those types
// return without reading the copy.
TEST_F(SelectiveCopyVerify, RefusesValuesOutOfRange) {
    struct Case {
        int type, numPeriod, dayNumber, result;
        const char* message;
    };
    // The refused day values sit just outside their ranges. For the n-th weekday the limit grows
    // with numPeriod: 2 * 30 - 7 = 53, so 54 is the first value refused.
    const Case cases[] = {
        {1, 0, 0, -1, "The numPeriod [0] has to be a positive integer."},
        {kWeekly, 1, 7, -1, "Invalid dayNumber [7]. It has to be an integer from 0 to 6."},
        {kWeekly, 1, -1, -1, "Invalid dayNumber [-1]. It has to be an integer from 0 to 6."},
        {kDaily, 1, 1441, -1, "Invalid Minutes [1441]. It has to be an integer from 0 to 1440."},
        {kHourly, 1, 1441, -1, "Invalid Minutes [1441]. It has to be an integer from 0 to 1440."},
        {kMonthly, 1, 0, -1, "Invalid dayNumber [0]. It has to be an integer from 1 to 31."},
        {kMonthly, 1, 32, -1, "Invalid dayNumber [32]. It has to be an integer from 1 to 31."},
        {kNthWeekday, 2, 54, -1, "Invalid dayNumber [54]. It has to be an integer from 0 to ([numPeriod = 2] * 30 - 7)."},
        // Accepted without boundaries: most recent and manual whatever their values, every N cycles, unknown types.
        {8, 0, 0, 0, nullptr},
        {9, 0, -5, 0, nullptr},
        {1, 1, 0, 0, nullptr},
        {7, 1, 99, 0, nullptr},
    };
    for (const Case& c : cases) {
        // The daily and hourly rows expect the same text for 1441. Without this the hourly row
        // could pass on the message the daily row left in the capture.
        capture.clear();
        AMSelectiveCopy copy(31, nullptr);
        setValues(copy, c.type, c.numPeriod, c.dayNumber);
        EXPECT_EQ(copy.verifySelectiveCopy(), c.result) << c.type << "/" << c.dayNumber;
        if (c.message) {
            EXPECT_TRUE(capture.contains(std::string("ArMgrHX::verifySelectiveCopy(): ") + c.message)) << c.message;
            // A refusal also overwrites the input: most rows go in with numPeriod 1 or 2 and must
            // read back -1.
            EXPECT_EQ(copy.getNumPeriod(), -1) << "a refusal leaves the status";
        } else {
            EXPECT_EQ(copy.getNumPeriod(), c.numPeriod) << "accepted with status 0";
            // Zero means that no boundary was computed.
            EXPECT_EQ(copy.getNextPeriod(), 0);
        }
    }
}

// In each row the four boundaries follow one another by numPeriod units, and the clock satisfies
// start <= now < next. A boundary that falls on the current day or minute therefore opens the
// current period: at 09:30 the four-hour row starts at 09:30, not at 05:30.
TEST_F(SelectiveCopyVerify, ComputesTheFirstBoundariesOfEachType) {
    struct Case {
        const char* what;
        const char* zone;
        LocalDate now;
        int type, numPeriod, dayNumber;
        // Sets the phase of the multi-day, multi-week and hourly rows. From 1 March, two-day steps
        // at 01:30 reach 7, 9, 11 and 13 March; from 07:20, three-hour steps on the hour run 7,
        // 10, 13. It is no lower limit, as the half-year rows expect boundaries from 2025 for a
        // copy that starts in 2026.
        LocalDate copyStart;
        // Month from which periods of several months are counted: 4 with numPeriod 6 gives April
        // and October.
        int beginMonth;
        LocalDate prev, start, next, nextEnd;
    };
    // Weekdays count from Sunday as 0, so dayNumber 2 matches this day and the first row's period
    // starts at its midnight.
    const LocalDate tue{2026, 3, 10, 9, 30};  // a Tuesday
    // For the n-th weekday, dayNumber is full weeks times 7 plus the weekday: 9 = 1 * 7 + 2, the
    // second Tuesday. A monthly day 31 is cut to the month's last day for that month only, so 30
    // April is followed by 31 May.
    const Case cases[] = {
        {"weekly on today's weekday", "UTC", tue, kWeekly, 1, 2, {2026, 1, 1}, 1,
         {2026, 3, 3}, {2026, 3, 10}, {2026, 3, 17}, {2026, 3, 24}},
        {"two weeks from Friday", "UTC", tue, kWeekly, 2, 5, {2026, 1, 1}, 1,
         {2026, 2, 13}, {2026, 2, 27}, {2026, 3, 13}, {2026, 3, 27}},
        {"daily at midnight", "UTC", tue, kDaily, 1, 0, {2026, 3, 1, 15}, 1,
         {2026, 3, 9}, {2026, 3, 10}, {2026, 3, 11}, {2026, 3, 12}},
        {"every two days from 01:30", "UTC", tue, kDaily, 2, 90, {2026, 3, 1, 10, 15}, 1,
         {2026, 3, 7, 1, 30}, {2026, 3, 9, 1, 30}, {2026, 3, 11, 1, 30}, {2026, 3, 13, 1, 30}},
        {"every 4 hours from 01:30", "UTC", tue, kHourly, 4, 90, {2026, 3, 9, 10, 15}, 1,
         {2026, 3, 10, 5, 30}, {2026, 3, 10, 9, 30}, {2026, 3, 10, 13, 30}, {2026, 3, 10, 17, 30}},
        {"every 3 hours on the hour", "UTC", tue, kHourly, 3, 0, {2026, 3, 10, 7, 20}, 1,
         {2026, 3, 10, 4}, {2026, 3, 10, 7}, {2026, 3, 10, 10}, {2026, 3, 10, 13}},
        {"monthly on the 15th", "UTC", tue, kMonthly, 1, 15, {2026, 1, 1}, 1,
         {2026, 1, 15}, {2026, 2, 15}, {2026, 3, 15}, {2026, 4, 15}},
        {"the 31st of a 30-day month", "UTC", {2026, 4, 10}, kMonthly, 1, 31, {2026, 1, 1}, 1,
         {2026, 2, 28}, {2026, 3, 31}, {2026, 4, 30}, {2026, 5, 31}},
        {"the 31st of a leap February", "UTC", {2028, 2, 10}, kMonthly, 1, 31, {2026, 1, 1}, 1,
         {2027, 12, 31}, {2028, 1, 31}, {2028, 2, 29}, {2028, 3, 31}},
        {"quarters from January", "UTC", {2026, 5, 20}, kMonthly, 3, 1, {2026, 1, 1}, 1,
         {2026, 1, 1}, {2026, 4, 1}, {2026, 7, 1}, {2026, 10, 1}},
        {"half years from April, early in the year", "UTC", tue, kMonthly, 6, 1, {2026, 1, 1}, 4,
         {2025, 4, 1}, {2025, 10, 1}, {2026, 4, 1}, {2026, 10, 1}},
        {"half years from April, late in the year", "UTC", {2026, 8, 10}, kMonthly, 6, 1, {2026, 1, 1}, 4,
         {2025, 10, 1}, {2026, 4, 1}, {2026, 10, 1}, {2027, 4, 1}},
        {"years from July", "UTC", tue, kMonthly, 12, 1, {2026, 1, 1}, 7,
         {2024, 7, 1}, {2025, 7, 1}, {2026, 7, 1}, {2027, 7, 1}},
        {"every two months: the current month", "UTC", tue, kMonthly, 2, 20, {2026, 1, 1}, 1,
         {2025, 11, 20}, {2026, 1, 20}, {2026, 3, 20}, {2026, 5, 20}},
        // The month index runs into the next year: February gets the length of that (leap) year.
        {"half years whose start rolls into a leap February", "UTC", {2027, 11, 10}, kMonthly, 6, 31, {2026, 1, 1}, 8,
         {2027, 2, 28}, {2027, 8, 31}, {2028, 2, 29}, {2028, 8, 31}},
        {"the second Tuesday", "UTC", tue, kNthWeekday, 1, 9, {2026, 1, 1}, 1,
         {2026, 2, 10}, {2026, 3, 10}, {2026, 4, 14}, {2026, 5, 12}},
        {"daily across the spring change", "Europe/Berlin", {2026, 3, 29, 12}, kDaily, 1, 0, {2026, 3, 20, 10}, 1,
         {2026, 3, 28}, {2026, 3, 29}, {2026, 3, 30}, {2026, 3, 31}},
        {"weekly across the autumn change", "Europe/Berlin", {2026, 10, 26, 8}, kWeekly, 1, 0, {2026, 1, 1}, 1,
         {2026, 10, 18}, {2026, 10, 25}, {2026, 11, 1}, {2026, 11, 8}},
    };
    int copyId = 0;
    for (const Case& c : cases) {
        // Has to come before the at() calls below, which read the wall times of the row in this
        // zone.
        zk::test::TimeZone zone(c.zone);
        // Rows from earlier cases stay in the catalogue during the loop, so each case takes a
        // fresh number, used for both its calendar and its copy.
        ++copyId;
        retention::test::insertCalendar(catalog, {copyId, 1, 1970, c.beginMonth});
        insertSelectiveCopy(copyId, c.copyStart.at(), copyId);
        setClock(c.now.at());
        AMSelectiveCopy copy(copyId, nullptr);
        setValues(copy, c.type, c.numPeriod, c.dayNumber);
        // Fatal, because the getters below have nothing meaningful to compare once verification
        // has failed.
        ASSERT_EQ(copy.verifySelectiveCopy(), 0) << c.what;
        EXPECT_EQ(localText(copy.getPrevPeriodBegin()), localText(c.prev.at())) << c.what;
        EXPECT_EQ(localText(copy.getStartPeriod()), localText(c.start.at())) << c.what;
        // The Berlin rows fail if days are added as 86400 seconds: midnight of 29 March plus 24
        // hours is 01:00 on 30 March, since that day has only 23 hours.
        EXPECT_EQ(localText(copy.getNextPeriod()), localText(c.next.at())) << c.what;
        EXPECT_EQ(localText(copy.getNextPeriodEnd()), localText(c.nextEnd.at())) << c.what;
    }
}

// The clock lies at the start and one minute before the next period, so the boundaries still hold.
// They are deliberately not ones that "monthly on the 15th" would produce, which makes a
// recomputation visible, and the previous boundary stays 0.
TEST_F(SelectiveCopyVerify, LeavesCurrentBoundariesAlone) {
    setClock(localTime(2026, 3, 10, 9, 30));
    AMSelectiveCopy copy(40, nullptr);
    setValues(copy, kMonthly, 1, 15);  // no copy row: nothing may be read
    copy.setStartPeriod(localTime(2026, 3, 10, 9, 30));
    copy.setNextPeriod(localTime(2026, 3, 10, 9, 31));
    ASSERT_EQ(copy.verifySelectiveCopy(), 0);
    EXPECT_EQ(copy.getStartPeriod(), localTime(2026, 3, 10, 9, 30));
    EXPECT_EQ(copy.getNextPeriod(), localTime(2026, 3, 10, 9, 31));
    EXPECT_EQ(copy.getPrevPeriodBegin(), 0);
}

TEST_F(SelectiveCopyVerify, FailsWhenTheCopyCannotBeRead) {
    setClock(localTime(2026, 3, 10, 9, 30));
    AMSelectiveCopy missing(41, nullptr);
    setValues(missing, kWeekly, 1, 0);
    EXPECT_EQ(missing.verifySelectiveCopy(), 2);
    EXPECT_TRUE(capture.contains("ArMgrHX::verifySelectiveCopy(): Error retrieving copy [41]"));

    retention::test::insertCalendar(catalog, {});
    insertSelectiveCopy(42, localTime(2026, 1, 1));
    // The fault strikes one call of archCopySelective, so the first verification fails although
    // the row exists and the second can succeed.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2010, "archCopySelective");
    AMSelectiveCopy failing(42, nullptr);
    setValues(failing, kWeekly, 1, 0);
    EXPECT_EQ(failing.verifySelectiveCopy(), 2);
    EXPECT_TRUE(capture.contains("Error retrieving copy [42]"));
    // The same object is used again. A failed read must leave numPeriod at 1; if it were set to
    // -1, as a refusal does, this call would be refused instead of returning 0.
    EXPECT_EQ(failing.verifySelectiveCopy(), 0) << "the copy reads once the fault is gone";
}

// Steps that stop moving the end of the period fail the verification.
TEST_F(SelectiveCopyVerify, FailsWhenTheStepsStopAdvancing) {
    setClock(localTime(2026, 3, 10, 9, 30));
    retention::test::insertCalendar(catalog, {});
    insertSelectiveCopy(43, localTime(2026, 1, 1));
    // Replaces the procedure with one that reports success but returns the period it was given. No
    // database error occurs, so the caller can notice the standstill only by comparing the old and
    // new boundary.
    StandIn stuck("ArchIncrementPeriod", [](zk::db::ProcCall& call) {
        call.yield({call.intInput(0)});
        return 0;
    });
    AMSelectiveCopy copy(43, nullptr);
    setValues(copy, kDaily, 1, 0);
    EXPECT_EQ(copy.verifySelectiveCopy(), 2);
    EXPECT_TRUE(capture.contains("IncrementPeriod is stuck in a loop"));
}

}  // namespace
}  // namespace selectivetest
