// The mining property: set-up from a mining subclient, look-up, the checks
// and derived periods of verifyProp (every boundary a local midnight), insert,
// rewrite and description.
#include <string>
#include <vector>

#include "Db/Proc/archGroupGetMiningProp.h"
#include "platform/db/DBFaults.h"
#include "tests/retention/mining/MiningTest.h"
#include "tests/support/RecordText.h"

namespace miningtest {
namespace {

// The tests run AMMiningProp, and the procedure class ArchGroupGetMiningProp under it, against
// database rows with the clock fixed on 5 February 2026. Rows go in through insertSubclient and
// insertProp and are read by initialize or lookupProp, or a test hands a record straight to
// setProp. verifyProp then checks the record and derives its periods, and createProp and
// updateProp write the result. Outcomes are read from return codes, getStatus, the stored columns
// and the captured log lines.
class MiningProperty : public MiningTest {
protected:
    // The expected periods in the tables below are the ones around this date, so moving the clock
    // means working them out again. The time of day is not midnight, so a boundary that wrongly
    // kept it would show in the text.
    void SetUp() override { setClock(localTime(2026, 2, 5, 10, 20)); }

    // Four times describe three periods, because the previous period ends where the current one
    // begins and the next one begins where the current one ends.
    static std::string periods(const AMMiningProp& picker) {
        return localText(picker.getPrevPeriodBegin()) + " | " + localText(picker.getCurrPeriodBegin()) + " - " +
               localText(picker.getCurrPeriodEnd()) + " | " + localText(picker.getNextPeriodEnd());
    }
};

// A subclient that is no mining subclient, or that has no valid policy,
// leaves the picker's policy as it was.
TEST_F(MiningProperty, InitializeRefusals) {
    // 501 has a good policy but no mining status; 502 and 503 have the status but policies 1 and
    // 0, both below 2, the lowest valid one. 404 is never inserted, so it fails earlier, with the
    // general error line.
    insertSubclient(501, kPolicy, 0);
    insertSubclient(502, 1, kMiningStatus);
    insertSubclient(503, 0, kMiningStatus);
    // This row belongs to the policy the picker is constructed with, so that the look-up after the
    // refusal has something to find. Its current period ends on 1 March.
    insertProp(february(0, 7));
    const struct Case {
        int appId;
        const char* line;
    } cases[] = {
        {404, "AMMiningProp::initialize(): Error: "},
        {501, "AMMiningProp::initialize(): Subclint [501] is not for a Mining Subclient"},
        {502, "AMMiningProp::initialize(): Subclint [502] is not associated to a valid Storgae Policy"},
        {503, "AMMiningProp::initialize(): Subclint [503] is not associated to a valid Storgae Policy"},
    };
    for (const Case& c : cases) {
        AMMiningProp picker(7, nullptr);
        EXPECT_EQ(picker.initialize(c.appId), 2) << c.appId;
        EXPECT_TRUE(capture.contains(c.line)) << c.line;
        // The refusal comes before any look-up, so the status is still -1. The other values in
        // these tests are 0 for a row read, -2 for no row and -3 for a refused policy id.
        EXPECT_EQ(picker.getStatus(), -1);
        // An argument of 0 means the picker's own policy, here 7.
        EXPECT_EQ(picker.lookupProp(0), 0);
        EXPECT_EQ(picker.getCurrPeriodEnd(), localTime(2026, 3, 1)) << "still the policy of the construction";
    }
}

// A mining subclient whose policy has no mining row: the property is
// missing, not an error; the getters without periods give 0, the others -2.
TEST_F(MiningProperty, InitializeWithoutPropertyRow) {
    insertSubclient(kMiningApp, kPolicy, kMiningStatus | 1);
    AMMiningProp picker(nullptr);
    EXPECT_EQ(picker.initialize(kMiningApp), 0);
    EXPECT_EQ(picker.getStatus(), -2);
    // A 0 from these three getters does not tell a missing row from a stored 0; only the status
    // does.
    EXPECT_EQ(picker.getType(), 0);
    EXPECT_EQ(picker.getFlags(), 0);
    EXPECT_EQ(picker.getStartTime(), 0);
    EXPECT_EQ(picker.getNumPeriod(), -2);
    EXPECT_EQ(picker.getDayNumber(), -2);
    EXPECT_EQ(picker.getCurrPeriodEnd(), -2);
    // An update needs a look-up that found a row. Without one it hands back the status, -2, and
    // logs the reason.
    EXPECT_EQ(picker.updateProp(), -2);
    EXPECT_TRUE(capture.contains("AMMiningProp::updateProp(): A lookup() must be performed first."));

    insertSubclient(kMiningApp + 1, 2, kMiningStatus);
    AMMiningProp lowestPolicy(nullptr);
    EXPECT_EQ(lowestPolicy.initialize(kMiningApp + 1), 0) << "policy 2 is the lowest valid one";
    EXPECT_EQ(lowestPolicy.getStatus(), -2);
}

// The procedure's columns go into the record by name; a time of -1 comes
// back as -1; the calendar of the property's calendar id comes with it.
TEST_F(MiningProperty, InitializeReadsThePropertyAndCalendar) {
    insertSubclient(kMiningApp, kPolicy, kMiningStatus);
    PropRow row = february(kLastFull);
    row.prevPeriodBegin = -1;
    row.startTime = localTime(2025, 6, 1);
    insertProp(row);
    // The literal 10 is kPolicy, and calendar id 4 has to match the row inserted next.
    sql("UPDATE archGroupMiningProp SET deferredDays = 3, calendarId = 4 WHERE archGroupId = 10");
    sql("INSERT INTO APP_CustomCalendar (id, calType, beginYear, beginMonth, beginDate) VALUES (4, 1, 2020, 4, 1)");
    AMMiningProp picker(nullptr);
    EXPECT_EQ(picker.initialize(kMiningApp), 0);
    EXPECT_EQ(picker.getStatus(), 0);
    ArchGroupMiningProp_t prop;
    ASSERT_EQ(picker.getProp(prop), 0);
    EXPECT_EQ(prop.archGroupId, kPolicy);
    EXPECT_EQ(prop.flags, kLastFull);
    EXPECT_EQ(prop.deferredDays, 3);
    EXPECT_EQ(prop.calendarId, 4);
    EXPECT_EQ(prop.startTime, localTime(2025, 6, 1));
    EXPECT_EQ(prop.prevPeriodBegin, -1);
    EXPECT_EQ(prop.currPeriodBegin, localTime(2026, 2, 1));
    EXPECT_EQ(prop.nextPeriodEnd, localTime(2026, 4, 1));

    // A nonzero argument names the policy to look up. 1 is below the lowest valid id, and the
    // refusal replaces the status 0 of the earlier good look-up with -3.
    EXPECT_EQ(picker.lookupProp(1), 2);
    EXPECT_EQ(picker.getStatus(), -3);
    EXPECT_TRUE(capture.contains("AMMiningProp::lookupProp(): Invalid archGroupId [1]"));
}

// The look-up by policy reads that policy's row, ahead of which policy 9's
// comes, with the calendar its calendar id names, and the default calendar
// when it names none. Policy 9's row holds a value of its own in every
// column (its times are small numbers, so that its period has ended by time
// 100), and both the look-up by policy and the pass over the due properties
// read it whole.
TEST_F(MiningProperty, ThePolicysOwnRowComesWithItsOwnCalendar) {
    // The enabled flag and the type are not set here, yet the full text below expects 1 and 4 for
    // them, so that text depends on the defaults of the helpers.
    PropRow nine;
    nine.archGroupId = 9;
    nine.flags = kLastFull;
    nine.startTime = 11;
    nine.numPeriod = 2;
    nine.dayNumber = 5;
    nine.prevPeriodBegin = 12;
    nine.currPeriodBegin = 13;
    nine.currPeriodEnd = 14;
    nine.nextPeriodEnd = 15;
    insertProp(nine);
    insertProp(february(0));
    sql("UPDATE archGroupMiningProp SET calendarId = 4, deferredDays = 3 WHERE archGroupId = 9;"
        "INSERT INTO APP_CustomCalendar (id, calType, beginYear, beginMonth, beginDate) VALUES (4, 1, 2020, 4, 1)");
    const struct Case {
        int policy;
        const char* row;  // "policy flags calendar: type year-month-day"
    } cases[] = {{9, "9 4096 4: 1 2020-4-1"}, {kPolicy, "10 0 0: 0 1970-1-1"}};
    for (const Case& c : cases) {
        ArchGroupGetMiningProp read(nullptr);
        // A policy with time 0 asks for the row of that policy alone.
        read.setValues(c.policy, 0);
        ASSERT_EQ(getOneRow(read, false, -1, 0), 0) << c.policy;
        const ArchGroupGetMiningProp_t& r = *read.getDataPtr();
        EXPECT_EQ(std::to_string(r.archGroupId) + " " + std::to_string(r.flags) + " " + std::to_string(r.calendarId) +
                      ": " + std::to_string(r.calendarType) + " " + std::to_string(r.beginYear) + "-" +
                      std::to_string(r.beginMonth) + "-" + std::to_string(r.beginDate),
                  c.row);
    }

    // The text names every column of the record in the order of its family, so a new or moved
    // column has to be changed here too.
    const std::string whole =
        "archGroupId=9 enabled=1 type=4 flags=4096 startTime=11 deferredDays=3 numPeriod=2 dayNumber=5"
        " currPeriodBegin=13 currPeriodEnd=14 prevPeriodBegin=12 nextPeriodEnd=15 calendarId=4 calendarType=1"
        " beginYear=2020 beginMonth=4 beginDate=1";
    ArchGroupGetMiningProp byPolicy(nullptr);
    byPolicy.setValues(9, 0);
    ASSERT_EQ(getOneRow(byPolicy, false, -1, 0), 0);
    EXPECT_EQ(zk::test::recordText(zkfam::ArchGroupGetMiningProp_family, *byPolicy.getDataPtr()), whole);
    ArchGroupGetMiningProp due(nullptr);
    // Policy 0 with a time asks for all due properties instead. Policy 9's period ended at 14,
    // before 100, while policy 10's ends in 2026.
    due.setValues(0, 100);
    std::vector<std::string> rows;
    // The state starts at 0 and has to outlive the loop, since each call goes on from what the
    // last one left in it.
    int state = 0;
    while (getNextRow(due, &state, -1, 0) == 0)
        rows.push_back(zk::test::recordText(zkfam::ArchGroupGetMiningProp_family, *due.getDataPtr()));
    EXPECT_EQ(rows, std::vector<std::string>{whole}) << "policy 10's period has not ended";
}

// Derived periods on 5 February 2026 (a Thursday), all at local midnight; a
// daily property loses its start minute without a word.
TEST_F(MiningProperty, VerifyDerivesMidnightPeriods) {
    // Daily periods count from the midnight of the start: 5 February is 35 days after 1 January,
    // which holds 17 whole periods of 2 days, so the current one begins 34 days on, on 4 February.
    // The second Monday of February is the 9th, still ahead, so that current period began on 12
    // January.
    const struct Case {
        const char* name;
        // What dayNumber means depends on the type: a start minute for daily, a weekday for weekly
        // with 1 as Monday, a day of the month for monthly. For the n-th weekday it is weeks times
        // 7 plus the weekday, so 8 = 1 * 7 + 1 is the second Monday.
        int type, numPeriod, dayNumber;
        long long startTime;
        const char* periods;
        int dayNumberAfter;
    } cases[] = {
        {"every 2 days from 1 January 13:45", kDaily, 2, 5, localTime(2026, 1, 1, 13, 45),
         "2026-02-02 00:00 | 2026-02-04 00:00 - 2026-02-06 00:00 | 2026-02-08 00:00", 0},
        {"weeks from Monday", kWeekly, 1, 1, 0,
         "2026-01-26 00:00 | 2026-02-02 00:00 - 2026-02-09 00:00 | 2026-02-16 00:00", 1},
        {"months from day 0, the last of the month before", kMonthly, 1, 0, 0,
         "2025-12-31 00:00 | 2026-01-31 00:00 - 2026-02-28 00:00 | 2026-03-31 00:00", 0},
        {"months from the second Monday", kNthWeekday, 1, 8, 0,
         "2025-12-08 00:00 | 2026-01-12 00:00 - 2026-02-09 00:00 | 2026-03-09 00:00", 8},
    };
    for (const Case& c : cases) {
        ArchGroupMiningProp_t prop;
        prop.archGroupId = kPolicy;
        prop.type = c.type;
        prop.numPeriod = c.numPeriod;
        prop.dayNumber = c.dayNumber;
        prop.startTime = c.startTime;
        AMMiningProp picker(nullptr);
        // The record brings no periods, so the four times compared below are all derived by
        // verifyProp.
        picker.setProp(&prop);
        EXPECT_EQ(picker.verifyProp(), 0) << c.name;
        EXPECT_EQ(periods(picker), c.periods) << c.name;
        EXPECT_EQ(picker.getDayNumber(), c.dayNumberAfter) << c.name;
    }
    EXPECT_FALSE(capture.contains("Invalid dayNumber"));
}

// Type 10 has no periods for mining: accepted with numPeriod 1 and no
// periods, and not time based when stepped.
TEST_F(MiningProperty, HourlyTypeHasNoPeriods) {
    ArchGroupMiningProp_t prop;
    prop.archGroupId = kPolicy;
    prop.type = kHourly;
    prop.numPeriod = 5;
    // 2000 is more than the minutes of a day and is still accepted: the day number is not checked
    // for this type.
    prop.dayNumber = 2000;
    AMMiningProp picker(nullptr);
    picker.setProp(&prop);
    EXPECT_EQ(picker.verifyProp(), 0);
    // A period end of 0 means that there are no periods, unlike the -2 of a missing row.
    EXPECT_EQ(picker.getCurrPeriodEnd(), 0);
    // Both steps work on the caller's variable, so a refused step must leave it unchanged.
    long t = static_cast<long>(localTime(2026, 2, 5));
    EXPECT_EQ(picker.incrementPeriod(t), -1);
    EXPECT_EQ(picker.decrementPeriod(t), -1);
    EXPECT_EQ(t, localTime(2026, 2, 5));
    EXPECT_TRUE(capture.contains("Mining selection type [10] for archGroup [10] is not time based."));
    std::string text;
    EXPECT_EQ(picker.getString(text, 0), 0);
    EXPECT_EQ(text, "");
}

// Each refused day number is the first value past its range: 7 after 6, 32 after 31, and 24 after
// 1 * 30 - 7 = 23. A numPeriod of 0 is refused even for the hourly type, whose day number goes
// unchecked.
TEST_F(MiningProperty, VerifyRefusals) {
    const struct Case {
        int type, numPeriod, dayNumber;
        const char* line;
    } cases[] = {
        {kMonthly, 0, 1, "AMMiningProp::verifyProp(): The numPeriod [0] has to be a positive integer."},
        {kHourly, 0, 0, "AMMiningProp::verifyProp(): The numPeriod [0] has to be a positive integer."},
        {kWeekly, 1, 7, "AMMiningProp::verifyProp(): Invalid dayNumber [7]. It has to be an integer from 0 to 6."},
        {kMonthly, 1, 32, "AMMiningProp::verifyProp(): Invalid dayNumber [32]. It has to be an integer from 0 to 31."},
        {kNthWeekday, 1, 24,
         "AMMiningProp::verifyProp(): Invalid dayNumber [24]. It has to be an integer from 0 to ([numPeriod = 1] * 30 "
         "- 7)."},
    };
    for (const Case& c : cases) {
        ArchGroupMiningProp_t prop;
        prop.archGroupId = kPolicy;
        prop.type = c.type;
        prop.numPeriod = c.numPeriod;
        prop.dayNumber = c.dayNumber;
        AMMiningProp picker(nullptr);
        picker.setProp(&prop);
        EXPECT_EQ(picker.verifyProp(), -1) << c.line;
        EXPECT_TRUE(capture.contains(c.line)) << c.line;
        // createProp runs verifyProp first and stops when it fails, which is why the table is
        // still empty after all the cases.
        EXPECT_EQ(picker.createProp(), -1);
    }
    EXPECT_TRUE(capture.contains("AMMiningProp::createProp(): Failed to call verifyProp()"));
    EXPECT_EQ(count("archGroupMiningProp"), 0);
}

// Created, looked up, changed and rewritten; a failing commit leaves the row.
TEST_F(MiningProperty, CreateAndUpdate) {
    ArchGroupMiningProp_t prop;
    prop.archGroupId = kPolicy;
    prop.enabled = 1;
    prop.type = kWeekly;
    prop.numPeriod = 1;
    prop.dayNumber = 1;
    prop.deferredDays = 4;
    AMMiningProp created(nullptr);
    created.setProp(&prop);
    EXPECT_EQ(created.createProp(), 0);
    // The record named no period; createProp had verifyProp derive it, and the week around
    // Thursday the 5th began on Monday the 2nd.
    EXPECT_EQ(stored("currPeriodBegin"), localTime(2026, 2, 2));
    EXPECT_EQ(stored("deferredDays"), 4);

    // Every column changes: three-day periods counted from the new start's midnight.
    sql("INSERT INTO APP_CustomCalendar (id, name, calType) VALUES (7, 'plain', 1)");
    // A second picker starts without a record, so what it changes is the row as stored, and the
    // look-up is what permits the later update.
    AMMiningProp picker(kPolicy, nullptr);
    ASSERT_EQ(picker.lookupProp(0), 0);
    ArchGroupMiningProp_t changed;
    ASSERT_EQ(picker.getProp(changed), 0);
    changed.enabled = 0;
    changed.startTime = localTime(2026, 1, 20, 8, 0);
    changed.deferredDays = 6;
    changed.calendarId = 7;
    // The whole record goes in before the single setters, because it still holds the weekly type
    // and would undo them if it came last.
    picker.setProp(&changed);
    picker.setType(kDaily);
    picker.setNumPeriod(3);
    // As a start minute 600 would be 10:00, but a daily property loses it and 0 is stored.
    picker.setDayNumber(600);
    // A begin of 0 counts as a missing period, so the update derives the periods afresh from the
    // new type and start.
    picker.setCurrPeriodBegin(0);
    picker.setFlags(kLastFull);
    EXPECT_EQ(picker.updateProp(), 0);
    // Steps of 3 days from 20 January reach 1, 4, 7 and 10 February, and the 5th falls between the
    // 4th and the 7th. The start time itself keeps its 08:00; only the periods are cut to
    // midnight.
    EXPECT_EQ(storedValues("archGroupMiningProp", "archGroupId = 10",
                           {"enabled", "type", "flags", "startTime", "deferredDays", "numPeriod", "dayNumber",
                            "calendarId", "prevPeriodBegin", "currPeriodBegin", "currPeriodEnd", "nextPeriodEnd"}),
              (std::vector<long long>{0, kDaily, kLastFull, localTime(2026, 1, 20, 8, 0), 6, 3, 0, 7,
                                      localTime(2026, 2, 1), localTime(2026, 2, 4), localTime(2026, 2, 7),
                                      localTime(2026, 2, 10)}));
    EXPECT_TRUE(capture.contains("AMMiningProp::updateProp(): The Mining Properties for archGroup [10] have been "
                                 "changed to [enabled=0, type=3, numPeriod=3, dayNumber=0, currPeriodBegin="));

    picker.setFlags(0);
    // The fault hits the next commit, so nothing that commits may come between this line and the
    // update. Its code, 2007, is what updateProp returns.
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 2007);
    EXPECT_EQ(picker.updateProp(), 2007);
    EXPECT_EQ(stored("flags"), kLastFull) << "rolled back";
    EXPECT_TRUE(capture.contains("AMMiningProp::updateProp(): Error committing transaction: [2007,"));
}

// The text is put together from the flags, the count with its unit, the first weekday for weekly
// types and the waiting rule. getString does not check the record: weekday 9 has no name and is
// printed as the number.
TEST_F(MiningProperty, Description) {
    const struct Case {
        int type, numPeriod, dayNumber, flags;
        const char* text;
    } cases[] = {
        {kDaily, 2, 0, 0, "First full backup in every 2 day(s)."},
        {kWeekly, 1, 3, kLastFull | kWaitForPeriodEnd,
         "Last full backup in every 1 week(s). Week starts on Wednesday. Wait until the current period is over before "
         "selecting a backup for this time period."},
        {kWeekly, 1, 9, 0, "First full backup in every 1 week(s). Week starts on 9."},
    };
    for (const Case& c : cases) {
        ArchGroupMiningProp_t prop;
        prop.type = c.type;
        prop.numPeriod = c.numPeriod;
        prop.dayNumber = c.dayNumber;
        AMMiningProp picker(nullptr);
        picker.setProp(&prop);
        std::string text;
        // The flags come from the argument, not from the record, whose own flags are never set
        // here.
        EXPECT_EQ(picker.getString(text, c.flags), 0);
        EXPECT_EQ(text, c.text);
    }
}

}  // namespace
}  // namespace miningtest
