// Periods stepped through the catalogue's stepping procedures: their failures,
// boundaries past 2038, custom months without a definition, the guard against
// a period that does not advance, and the hourly roll-forward.
#include <string>
#include <tuple>

#include "platform/db/DBProcRegistry.h"
#include "tests/retention/materialize/MaterializeTest.h"
#include "tests/support/ProcedureStandIn.h"

namespace materializetest {
namespace {

// What the stand-in stepping procedure answers: a fixed r_period, or an
// error; it counts its calls.
struct StepAnswer {
    long long period = 0;
    bool fail = false;
    int calls = 0;
};
StepAnswer stepAnswer;

int steppingStandIn(zk::db::ProcCall& call) {
    ++stepAnswer.calls;
    if (stepAnswer.fail) return 2001;
    call.yield({stepAnswer.period});
    return 0;
}

class MaterializeStepping : public MaterializeTest {
protected:
    void SetUp() override {
        stepAnswer = {};
        setClock(localTime(2026, 3, 10, 9, 30));
    }

    // A monthly property (day 1) of the policy, on the given calendar.
    static void setMonthly(AMMaterializeSnapshotProp& picker, int calendarId = 0) {
        ArchMaterializeSnapshotProp_t row;
        row.archGroupId = kPolicy;
        row.type = kMonthly;
        row.numPeriod = 1;
        row.dayNumber = 1;
        row.calendarId = calendarId;
        picker.setProp(&row);
    }
};

TEST_F(MaterializeStepping, StepsThroughTheProcedures) {
    AMMaterializeSnapshotProp picker(kPolicy, nullptr);
    setMonthly(picker);
    long t = localTime(2026, 3, 1);
    EXPECT_EQ(picker.incrementPeriod(t), 0);
    EXPECT_EQ(localText(t), "2026-04-01 00:00");
    EXPECT_EQ(picker.decrementPeriod(t), 0);
    EXPECT_EQ(picker.decrementPeriod(t), 0);
    EXPECT_EQ(localText(t), "2026-02-01 00:00");

    // A custom calendar without the month falls back on the procedure.
    AMMaterializeSnapshotProp custom(kPolicy, nullptr);
    setMonthly(custom, 5);
    custom.setCalendar(5, 3, 2000, 1, 1);
    t = localTime(2026, 3, 1);
    EXPECT_EQ(custom.incrementPeriod(t), 0);
    EXPECT_EQ(localText(t), "2026-04-01 00:00");
    EXPECT_TRUE(capture.contains("No month definition for calendar [5] monthIncr [1]"));

    // The procedure's period is taken as 32-bit seconds; a failed step leaves t.
    zk::test::ProcedureStandIn forward("ArchIncrementPeriod", &steppingStandIn);
    stepAnswer.period = 0x80000000LL + 100;
    EXPECT_EQ(picker.incrementPeriod(t), 0);
    EXPECT_EQ(t, -0x80000000LL + 100);
    stepAnswer.fail = true;
    t = 1000;
    EXPECT_EQ(picker.incrementPeriod(t), -1);
    EXPECT_EQ(t, 1000);
    EXPECT_TRUE(capture.contains("ArchIncrementPeriod failed for policy [10] period [1000] selection type [4] "
                                 "dayNumber [1] numPeriod [1]."));
}

// A stepping procedure that gives the same boundary again fails the
// derivation and the hourly pass after the guard's steps; the pass writes
// nothing.
TEST_F(MaterializeStepping, APeriodThatDoesNotAdvanceFails) {
    zk::test::ProcedureStandIn forward("ArchIncrementPeriod", &steppingStandIn);
    stepAnswer.period = localTime(2026, 1, 1);
    AMMaterializeSnapshotProp picker(kPolicy, nullptr);
    setMonthly(picker);
    EXPECT_EQ(picker.verifyProp(), 2);
    EXPECT_EQ(stepAnswer.calls, 11);
    EXPECT_TRUE(capture.contains("IncrementPeriod is stuck in a loop. Fail the operation."));

    PropRow due;
    due.currPeriodBegin = localTime(2026, 1, 1);
    due.currPeriodEnd = localTime(2026, 2, 1);
    insertProp(due);
    stepAnswer = {localTime(2026, 2, 1)};
    EXPECT_EQ(picker.updateAllPeriod(localTime(2026, 3, 10, 9, 0)), 2);
    EXPECT_EQ(stepAnswer.calls, 11);
    EXPECT_EQ(stored("currPeriodEnd"), localTime(2026, 2, 1));
}

// Once per clock hour every property due is moved past the time, and one
// without periods is set up afresh.
TEST_F(MaterializeStepping, TheHourlyRollForward) {
    PropRow due;
    due.currPeriodBegin = localTime(2026, 1, 1);
    due.currPeriodEnd = localTime(2026, 2, 1);
    insertProp(due);
    PropRow fresh;
    fresh.archGroupId = 11;
    fresh.type = kWeekly;
    fresh.dayNumber = 1;
    insertProp(fresh);
    PropRow current;
    current.archGroupId = 12;
    current.currPeriodBegin = localTime(2026, 3, 1);
    current.currPeriodEnd = localTime(2027, 3, 1);
    insertProp(current);

    AMMaterializeSnapshotProp picker(nullptr);
    EXPECT_EQ(picker.updateAllPeriod(localTime(2026, 3, 10, 9, 0)), 0);
    EXPECT_EQ(localText(stored("currPeriodBegin")), "2026-03-01 00:00");
    EXPECT_EQ(localText(stored("currPeriodEnd")), "2026-04-01 00:00");
    EXPECT_EQ(localText(stored("prevPeriodBegin")), "2026-02-01 00:00");
    EXPECT_EQ(localText(stored("nextPeriodEnd")), "2026-05-01 00:00");
    EXPECT_EQ(localText(stored("currPeriodBegin", 11)), "2026-03-09 00:00");
    EXPECT_EQ(localText(stored("currPeriodEnd", 11)), "2026-03-16 00:00");
    EXPECT_EQ(localText(stored("currPeriodEnd", 12)), "2027-03-01 00:00");

    // Within the same clock hour the pass does not run again.
    sql("UPDATE archMaterializeSnapshotProp SET currPeriodEnd = 0 WHERE archGroupId = 11");
    EXPECT_EQ(picker.updateAllPeriod(localTime(2026, 3, 10, 9, 0)), 0);
    EXPECT_EQ(stored("currPeriodEnd", 11), 0);
    setClock(localTime(2026, 3, 10, 10, 0));
    EXPECT_EQ(picker.updateAllPeriod(localTime(2026, 3, 10, 10, 0)), 0);
    EXPECT_EQ(localText(stored("currPeriodEnd", 11)), "2026-03-16 00:00");
}

// The pass sets up the daily (13), n-th weekday (14) and hourly (15)
// properties without periods, and the one without a begin (17) though its
// end lies ahead, or is already the current period's end (19); the property
// of type 0 (16) has no periods to set up, nor has type 8 (21), whose old
// period stays. A current period that ends at the very time of the pass (18)
// is due; one that began at second 1 (20) is a begin, not due while its end
// lies ahead. Quarters without a calendar begin in January (22); calendar 7
// begins its years in July (24), whatever other calendars there are; a
// calendar that cannot be read (9) leaves the property without a period (23).
TEST_F(MaterializeStepping, TheHourlyPassTakesEveryTimedTypeAndAPeriodWithoutABegin) {
    const PropRow props[] = {
        {.archGroupId = 13, .type = kDaily, .dayNumber = 0},
        {.archGroupId = 14, .type = 6, .dayNumber = 0},
        {.archGroupId = 15, .type = kHourly, .dayNumber = 0},
        {.archGroupId = 16, .type = 0, .dayNumber = 0},
        {.archGroupId = 17, .type = kMonthly, .currPeriodEnd = localTime(2027, 3, 1)},
        {.archGroupId = 18, .type = kMonthly, .currPeriodBegin = localTime(2026, 3, 1),
         .currPeriodEnd = localTime(2026, 4, 1)},
        {.archGroupId = 19, .type = kMonthly, .currPeriodEnd = localTime(2026, 4, 1)},
        {.archGroupId = 20, .type = kMonthly, .currPeriodBegin = 1, .currPeriodEnd = localTime(2027, 3, 1)},
        {.archGroupId = 21, .type = 8, .currPeriodBegin = localTime(2026, 1, 1),
         .currPeriodEnd = localTime(2026, 2, 1)},
        {.archGroupId = 22, .type = kMonthly, .numPeriod = 3},
        {.archGroupId = 23, .type = kMonthly, .calendarId = 9},
        {.archGroupId = 24, .type = kMonthly, .numPeriod = 12, .calendarId = 7},
    };
    sql("INSERT INTO APP_CustomCalendar (id, calType, beginYear, beginMonth, beginDate) VALUES (7, 1, 2001, 7, 1),"
        " (8, 1, 2001, 1, 1)");
    for (const PropRow& row : props) insertProp(row);
    const long long now = localTime(2026, 3, 10, 9, 0);
    AMMaterializeSnapshotProp picker(nullptr);
    EXPECT_EQ(picker.updateAllPeriod(now), 0);
    for (int id : {13, 14, 15}) {
        EXPECT_LE(stored("currPeriodBegin", id), now) << id;
        EXPECT_GT(stored("currPeriodEnd", id), now) << id;
    }
    EXPECT_EQ(stored("currPeriodEnd", 16), 0);
    EXPECT_EQ(stored("currPeriodBegin", 20), 1);
    EXPECT_EQ(localText(stored("currPeriodEnd", 21)), "2026-02-01 00:00");
    EXPECT_EQ(stored("currPeriodEnd", 23), 0);
    for (const auto& [id, begin, end] : {std::tuple{22, "2026-01-01 00:00", "2026-04-01 00:00"},
                                         std::tuple{24, "2025-07-01 00:00", "2026-07-01 00:00"}}) {
        EXPECT_EQ(localText(stored("currPeriodBegin", id)), begin) << id;
        EXPECT_EQ(localText(stored("currPeriodEnd", id)), end) << id;
    }
    for (int id : {17, 19}) {
        EXPECT_EQ(localText(stored("currPeriodBegin", id)), "2026-03-01 00:00") << id;
        EXPECT_EQ(localText(stored("currPeriodEnd", id)), "2026-04-01 00:00") << id;
    }

    setClock(localTime(2026, 4, 1));
    EXPECT_EQ(picker.updateAllPeriod(localTime(2026, 4, 1)), 0);
    EXPECT_EQ(localText(stored("currPeriodEnd", 18)), "2026-05-01 00:00");
}

}  // namespace
}  // namespace materializetest
