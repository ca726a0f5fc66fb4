// The property row of the snapshot backup-copy picker: look-up, accessors,
// checks with the derivation of the first period, insert and rewrite.
#include <string>

#include "Db/Proc/archMaterializeSnapshotGetProp.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "tests/retention/materialize/MaterializeTest.h"

namespace materializetest {
namespace {

using zk::db::faults::injectNext;
using zk::db::faults::Point;

// Each test arranges a row, drives AMMaterializeSnapshotProp through lookupProp, createProp or
// updateProp, and then reads the outcome back from the catalogue or the captured log. The return
// code says whether the call worked, while getStatus says whether a property was found.
class MaterializeProperty : public MaterializeTest {
protected:
    // The derived periods below hang on this instant, a Tuesday: the expected months, quarter and
    // calendar year are the ones that contain 10 March 2026, so moving the clock changes those
    // dates.
    void SetUp() override { setClock(localTime(2026, 3, 10, 9, 30)); }

    // Gives a property that passes createProp's checks and sets no period boundaries, so
    // createProp has to derive them. A test spoils or varies single fields from here.
    static ArchMaterializeSnapshotProp_t monthly(int dayNumber = 1) {
        ArchMaterializeSnapshotProp_t row;
        row.archGroupId = kPolicy;
        row.enabled = 1;
        row.type = kMonthly;
        row.numPeriod = 1;
        row.dayNumber = dayNumber;
        return row;
    }
};

TEST_F(MaterializeProperty, LookUpByStatus) {
    sql("INSERT INTO APP_CustomCalendar (id, calType, beginYear, beginMonth, beginDate) VALUES (7, 3, 2001, 7, 2)");
    PropRow row;
    row.type = kWeekly;
    row.flags = kLastFull;
    // A negative start time has to come back unchanged. The getters also hand out negative status
    // codes, so a caller can tell the two apart through getStatus alone.
    row.startTime = -5;
    row.calendarId = 7;
    row.currPeriodBegin = localTime(2026, 3, 9);
    row.currPeriodEnd = localTime(2026, 3, 16);
    insertProp(row);
    AMMaterializeSnapshotProp found(kPolicy, nullptr);
    // An argument of 0 falls back on the policy given to the constructor; the next picker has none
    // and names policy 11 in the call instead.
    EXPECT_EQ(found.lookupProp(0), 0);
    EXPECT_EQ(found.getStatus(), 0);
    EXPECT_EQ(found.getType(), kWeekly);
    EXPECT_EQ(found.getStartTime(), -5);
    EXPECT_EQ(found.getCurrPeriodEnd(), localTime(2026, 3, 16));
    ArchMaterializeSnapshotProp_t out;
    EXPECT_EQ(found.getProp(out), 0);
    EXPECT_EQ(out.calendarId, 7);
    EXPECT_EQ(out.flags, kLastFull);

    // No row: reads as missing; the columns without periods read 0, the others the status.
    AMMaterializeSnapshotProp missing(nullptr);
    // A missing row is no failure of the look-up: the call still returns 0 and the status turns to
    // -2. Code that checks the return value alone would go on with a property that does not exist.
    EXPECT_EQ(missing.lookupProp(11), 0);
    EXPECT_EQ(missing.getStatus(), -2);
    // Type 0 is also the type of a property without periods, so a missing row looks like one here,
    // whereas a failed look-up gives -3 for the type as well.
    EXPECT_EQ(missing.getType(), 0);
    EXPECT_EQ(missing.getNumPeriod(), -2);
    // The 9 is a marker: getProp must return the status and leave the caller's structure untouched
    // when there is no property to copy.
    out.enabled = 9;
    EXPECT_EQ(missing.getProp(out), -2);
    EXPECT_EQ(out.enabled, 9);
    EXPECT_EQ(missing.updateProp(), -2);
    EXPECT_TRUE(capture.contains("AMMaterializeSnapshotProp::updateProp(): A lookup() must be performed first."));

    // A policy id of 1 or less is refused without a read; a failed read.
    AMMaterializeSnapshotProp bad(1, nullptr);
    EXPECT_EQ(bad.lookupProp(0), 2);
    EXPECT_EQ(bad.getStatus(), -3);
    EXPECT_EQ(bad.getType(), -3);
    EXPECT_TRUE(capture.contains("AMMaterializeSnapshotProp::lookupProp(): Invalid archGroupId [1]"));
    // The fault is armed after the refusal above, which reads nothing. Naming kPolicy in the call
    // gets past the id check, so the read takes place and fails with the same 2 and -3.
    injectNext(Point::Fetch, 2001);
    EXPECT_EQ(bad.lookupProp(kPolicy), 2);
    EXPECT_EQ(bad.getStatus(), -3);
}

// The procedure gives each column of the property in its own place, looked
// up by policy and among the properties due once its period has ended.
TEST_F(MaterializeProperty, TheProcedureGivesEveryColumnInItsPlace) {
    sql("INSERT INTO APP_CustomCalendar (id, calType, beginYear, beginMonth, beginDate) VALUES (7, 3, 2001, 7, 2)");
    PropRow row;
    row.flags = 2;
    row.startTime = 3;
    row.dayNumber = 12;
    row.calendarId = 7;
    row.prevPeriodBegin = localTime(2026, 1, 12);
    row.currPeriodBegin = localTime(2026, 2, 12);
    row.currPeriodEnd = localTime(2026, 3, 12);
    row.nextPeriodEnd = localTime(2026, 4, 12);
    insertProp(row);
    // Most columns get a value of their own, so that two swapped columns change the joined text.
    // The current period's begin and end come before the previous begin and the next end, not in
    // order of time.
    sql("UPDATE archMaterializeSnapshotProp SET sourceCopyId = 4, deferredDays = 5, numOfReaders = 8");
    const std::string expected = std::to_string(kPolicy) + "/1/" + std::to_string(kMonthly) + "/2/3/4/5/1/12/" +
                                 std::to_string(row.currPeriodBegin) + "/" + std::to_string(row.currPeriodEnd) + "/" +
                                 std::to_string(row.prevPeriodBegin) + "/" + std::to_string(row.nextPeriodEnd) +
                                 "/8/7/3/2001/7/2";
    EXPECT_EQ(zk::test::propertyRows<ArchMaterializeSnapshotGetProp>(kPolicy, 0), expected);
    // Without a policy the procedure selects by time. The time passed equals the period's end
    // exactly, which pins the boundary: a property is due at that second, not one second later.
    EXPECT_EQ(zk::test::propertyRows<ArchMaterializeSnapshotGetProp>(0, row.currPeriodEnd), expected);
}

// Values out of range are refused before anything is written; the first
// period is derived from the calendar; a type without periods is taken as it is.
TEST_F(MaterializeProperty, CreateChecksAndDerives) {
    // The day cases sit just past their limits: 32 after 31, 7 after 6, and for type 6 with one
    // period 1 * 30 - 7 = 23, so 24 is the first value refused.
    const struct Case {
        int type, numPeriod, dayNumber, result;
        const char* line;
    } refusals[] = {
        {8, 0, 0, -1, "The numPeriod [0] has to be a positive integer."},
        {kHourly, 5, 0, -1, "Invalid numPeriod [5]."},
        {kMonthly, 1, 32, -1, "Invalid dayNumber [32]. It has to be an integer from 0 to 31."},
        {6, 1, 24, -1, "Invalid dayNumber [24]. It has to be an integer from 0 to ([numPeriod = 1] * 30 - 7)."},
        {kWeekly, 1, 7, -1, "Invalid dayNumber [7]. It has to be an integer from 0 to 6."},
    };
    for (const Case& c : refusals) {
        ArchMaterializeSnapshotProp_t row = monthly();
        row.type = c.type;
        row.numPeriod = c.numPeriod;
        row.dayNumber = c.dayNumber;
        AMMaterializeSnapshotProp picker(kPolicy, nullptr);
        picker.setProp(&row);
        EXPECT_EQ(picker.createProp(), c.result) << c.line;
        EXPECT_TRUE(capture.contains(c.line)) << c.line;
    }
    // Counted once after all the refusals, so a row left behind by any of them fails the test.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archMaterializeSnapshotProp"), 0);

    // Day 31 is cut to the length of each month separately. February gives the 28th, yet the
    // period ends on 31 March and not on the 28th, so a shortened boundary must not become the
    // base for the next one. April then gives the 30th.
    ArchMaterializeSnapshotProp_t row = monthly(31);
    AMMaterializeSnapshotProp picker(kPolicy, nullptr);
    picker.setProp(&row);
    ASSERT_EQ(picker.createProp(), 0);
    EXPECT_EQ(localText(stored("currPeriodBegin")), "2026-02-28 00:00");
    EXPECT_EQ(localText(stored("currPeriodEnd")), "2026-03-31 00:00");
    EXPECT_EQ(localText(stored("prevPeriodBegin")), "2026-01-31 00:00");
    EXPECT_EQ(localText(stored("nextPeriodEnd")), "2026-04-30 00:00");

    // The primary snap copy's property: type 0 has no periods.
    ArchMaterializeSnapshotProp_t none;
    none.archGroupId = 12;
    none.enabled = 1;
    none.numPeriod = 1;
    none.calendarId = 1;
    AMMaterializeSnapshotProp plain(12, nullptr);
    plain.setProp(&none);
    EXPECT_EQ(plain.createProp(), 0);
    EXPECT_EQ(stored("currPeriodEnd", 12), 0);
}

// A rewrite without a current period derives it with the calendar the look-up
// read: quarters begin in January without one, calendar 7's years in July (a
// calendar of another begin month beside it); a calendar that cannot be read
// leaves the property without a period.
TEST_F(MaterializeProperty, RewriteDerivesWithTheLookedUpCalendar) {
    sql("INSERT INTO APP_CustomCalendar (id, calType, beginYear, beginMonth, beginDate) VALUES (7, 1, 2001, 7, 1),"
        " (8, 1, 2001, 1, 1)");
    // On 10 March 2026, three-month periods counted from January give 1 January, and twelve-month
    // periods counted from July give 1 July 2025. Calendar 9 has no row, so the begin stays 0,
    // which prints as the start of 1970, and the rewrite still succeeds.
    const struct Case {
        int calendarId, numPeriod;
        const char* begin;
    } cases[] = {
        {0, 3, "2026-01-01 00:00"},
        {7, 12, "2025-07-01 00:00"},
        {9, 1, "1970-01-01 00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calendarId);
        // The cases share one policy, and a second row for it would collide with the first.
        sql("DELETE FROM archMaterializeSnapshotProp");
        insertProp({.numPeriod = c.numPeriod, .calendarId = c.calendarId});
        AMMaterializeSnapshotProp picker(kPolicy, nullptr);
        // The look-up has to come first: it loads the calendar that updateProp derives with.
        ASSERT_EQ(picker.lookupProp(0), 0);
        EXPECT_EQ(picker.updateProp(), 0);
        EXPECT_EQ(localText(stored("currPeriodBegin")), c.begin);
    }
}

// Every failure of an own transaction leaves nothing behind.
TEST_F(MaterializeProperty, InjectedFailuresOfCreateAndUpdate) {
    // The two failures report differently: a transaction that cannot start gives the class's own
    // 2, while a failed commit hands back the database's code, here 2005.
    const struct Case {
        Point point;
        int code, result;
    } cases[] = {{Point::Start, 2005, 2}, {Point::Commit, 2005, 2005}};
    for (const Case& c : cases) {
        ArchMaterializeSnapshotProp_t row = monthly();
        AMMaterializeSnapshotProp picker(kPolicy, nullptr);
        picker.setProp(&row);
        // Armed immediately before the call, so that the fault strikes the transaction createProp
        // opens itself.
        injectNext(c.point, c.code);
        EXPECT_EQ(picker.createProp(), c.result);
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archMaterializeSnapshotProp"), 0);
    }
    ArchMaterializeSnapshotProp_t row = monthly();
    AMMaterializeSnapshotProp picker(kPolicy, nullptr);
    picker.setProp(&row);
    ASSERT_EQ(picker.createProp(), 0);
    EXPECT_EQ(picker.createProp(), 2);  // the key is taken
    EXPECT_TRUE(capture.contains("Error inserting into archMaterializeSnapshotProp table"));

    for (const Case& c : cases) {
        picker.setNumPeriod(3);
        // Clearing the begin makes updateProp derive the period again before it writes. The stored
        // numPeriod must still be 1 afterwards, so the 3 held in the picker never reaches the
        // table.
        picker.setCurrPeriodBegin(0);
        injectNext(c.point, c.code);
        EXPECT_EQ(picker.updateProp(), c.result);
        EXPECT_EQ(stored("numPeriod"), 1);
    }
    // A caller's transaction is left to the caller.
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    // With a transaction passed in, updateProp must not commit. The rollback below proves it: the
    // 2 it wrote is gone and 1 is back.
    AMMaterializeSnapshotProp onCaller(kPolicy, &tran);
    ASSERT_EQ(onCaller.lookupProp(0), 0);
    onCaller.setNumPeriod(2);
    EXPECT_EQ(onCaller.updateProp(), 0);
    tran.rollbackTran();
    EXPECT_EQ(stored("numPeriod"), 1);
    // This picker was never looked up; the property set and created above is enough for
    // updateProp. The new value also replaces the 3 left in memory by the failed rewrites.
    picker.setNumPeriod(2);
    EXPECT_EQ(picker.updateProp(), 0);
    EXPECT_EQ(stored("numPeriod"), 2);
    EXPECT_TRUE(
        capture.contains("The Snapshot Materialization Properties for archGroup [10] have been changed to "
                         "[type=4, numPeriod=2, dayNumber=1"));
}

TEST_F(MaterializeProperty, Description) {
    // The flags reach getString as an argument and are not set in the row. For days, dayNumber
    // counts minutes, so 90 reads 1:30. Bit 0x2000 swaps the closing sentence of a last-full text.
    // Type 1 keeps its cycle wording despite kLastFull, and type 5 adds nothing yet returns 0.
    const struct Case {
        int type, numPeriod, dayNumber, flags;
        const char* text;
    } cases[] = {
        {kDaily, 1, 90, 0, "First full backup in every 1 day(s). Day starts on  1:30."},
        {6, 1, 9, kLastFull,
         "Last full backup in every 1 month(s). Month starts on 1th Tuesday. Select most recent job if there are no "
         "more full backup schedules in current time period."},
        {kWeekly, 2, 9, kLastFull | 0x2000,
         "Last full backup in every 2 week(s). Week starts on 9. Wait until the current period is over before "
         "selecting a backup for this time period."},
        {1, 3, 0, kLastFull, "Full backup for every 3 cycle(s)."},
        {5, 1, 0, 0, ""},
    };
    for (const Case& c : cases) {
        ArchMaterializeSnapshotProp_t row;
        row.type = c.type;
        row.numPeriod = c.numPeriod;
        row.dayNumber = c.dayNumber;
        AMMaterializeSnapshotProp picker(kPolicy, nullptr);
        // The text starts as x to show that getString appends to what the caller holds, and that
        // the call made before setProp returns -1 without adding anything.
        std::string text = "x";
        EXPECT_EQ(picker.getString(text, 0), -1);
        picker.setProp(&row);
        EXPECT_EQ(picker.getString(text, c.flags), 0);
        EXPECT_EQ(text, std::string("x") + c.text);
    }
}

}  // namespace
}  // namespace materializetest
