// The hourly roll-forward of stored selection calendars and the shift of one
// copy's current period. The pass runs once per clock hour per process, so
// every test sets a clock hour of its own.
#include <thread>
#include <vector>

#include "platform/db/DBFaults.h"
#include "tests/retention/selective/SelectiveCopyTest.h"

namespace selectivetest {
namespace {

using zk::db::faults::injectAfter;
using zk::db::faults::injectNext;
using zk::db::faults::Point;

// Returns a non-zero code and yields no row, so whichever procedure it stands in for counts as
// failed.
int failingBody(zk::db::ProcCall&) { return 2011; }

// A step that does not move the time.
int stuckBody(zk::db::ProcCall& call) {
    // Hands the input time back as the stepped time and returns 0: the call itself succeeds, and
    // only a check that the time has moved can notice the problem.
    call.yield({call.intInput(0)});
    return 0;
}

// Stores ended or current calendars, runs the pass at a chosen hour and reads the boundaries back.
// Results and rows alone do not show whether a pass ran, so the captured log lines are counted as
// well.
class SelectiveCopyRollForward : public SelectiveCopyTest {
protected:
    // The copies inserted below name a calendar by id, so one has to exist before any test adds a
    // copy.
    void SetUp() override { retention::test::insertCalendar(catalog, {}); }

    // The pass as its callers run it, with the clock at t.
    int pass(long long t) {
        // The wall clock and the argument get the same time, so the pass sees one hour whichever
        // of the two it reads.
        setClock(t);
        return AMSelectiveCopy::updateAllPeriod(static_cast<long>(t));
    }

    // A weekly (Sunday) copy whose stored period ended weeks ago.
    void insertStaleWeekly(int copyId) {
        // The last two boundaries, 1 and 2, are markers that no weekly calculation gives. A
        // rewritten row therefore shows in prevPeriodBegin and nextPeriodEnd too.
        insertSelectiveCopy(copyId, localTime(2026, 1, 1));
        insertSelectiveRow({copyId, kWeekly, 1, 0, localTime(2026, 2, 1), localTime(2026, 2, 8), 1, 2});
    }

    // Takes the March day of the Sunday that starts the current week. For day 8 the row must hold
    // start 8, next 15, previous begin 1 and next end 22 March.
    void expectWeekOf(int copyId, int day) {
        EXPECT_EQ(stored(copyId, "startPeriod"), localTime(2026, 3, day)) << copyId;
        EXPECT_EQ(stored(copyId, "nextPeriod"), localTime(2026, 3, day + 7)) << copyId;
        EXPECT_EQ(stored(copyId, "prevPeriodBegin"), localTime(2026, 3, day - 7)) << copyId;
        EXPECT_EQ(stored(copyId, "nextPeriodEnd"), localTime(2026, 3, day + 14)) << copyId;
    }

    // Counts the passes that really ran. A call skipped within the same hour also returns 0, so
    // the result cannot tell the two apart. The count covers all lines captured so far.
    long long passesRun() const {
        long long runs = 0;
        for (const auto& line : capture.lines())
            if (line.text.find("calling ArMgrHX::updateAllPeriod") != std::string::npos) ++runs;
        return runs;
    }
};

// Four kinds of row meet one pass: ended, never computed, current, and of a type without calendar
// periods. Only the first two may change.
TEST_F(SelectiveCopyRollForward, MovesEveryEndedCalendarOncePerClockHour) {
    insertStaleWeekly(70);
    insertSelectiveCopy(71, localTime(2026, 1, 1));  // never computed
    // Zero in all four boundaries means there is no period to step from, yet the row must end up
    // in the same week as the one moved forward from February.
    insertSelectiveRow({71, kWeekly, 1, 0, 0, 0, 0, 0});
    insertSelectiveCopy(72, localTime(2026, 1, 1));  // current
    // The week of 8 to 15 March contains the clock's time. The markers 1 and 2 would be replaced
    // if the pass rewrote this row.
    insertSelectiveRow({72, kWeekly, 1, 0, localTime(2026, 3, 8), localTime(2026, 3, 15), 1, 2});
    insertSelectiveCopy(73, localTime(2026, 1, 1));  // no calendar type
    // This period ended in February like copy 70's, so the type alone keeps the row from being
    // moved.
    insertSelectiveRow({73, 8, 1, 0, localTime(2026, 2, 1), localTime(2026, 2, 8), 1, 2});

    // 10 March 2026 is a Tuesday, so the week that began on Sunday the 8th is current. Copy 70
    // needs several weekly steps to get there from 8 February.
    ASSERT_EQ(pass(localTime(2026, 3, 10, 9, 30)), 0);
    expectWeekOf(70, 8);
    expectWeekOf(71, 8);
    EXPECT_EQ(stored(72, "prevPeriodBegin"), 1) << "a current calendar is not rewritten";
    EXPECT_EQ(stored(73, "nextPeriod"), localTime(2026, 2, 8)) << "only calendar types are moved";

    // Later in the same clock hour the pass does not run again.
    insertStaleWeekly(74);
    // 9:59 falls in the same clock hour as 9:30. The call still reports success, but the newly
    // added ended row stays as it was.
    EXPECT_EQ(pass(localTime(2026, 3, 10, 9, 59)), 0);
    EXPECT_EQ(stored(74, "nextPeriod"), localTime(2026, 2, 8));
    EXPECT_EQ(passesRun(), 1);

    // Only one minute after the skipped call, but in a new clock hour: the hour on the clock
    // decides, not the time elapsed since the last pass.
    ASSERT_EQ(pass(localTime(2026, 3, 10, 10, 0)), 0);
    expectWeekOf(74, 8);
    EXPECT_EQ(passesRun(), 2);
}

// Both callers must get 0, the one that runs the pass and the one that finds it done, while the
// log shows a single run.
TEST_F(SelectiveCopyRollForward, TwoThreadsInOneHourRunOnePass) {
    insertStaleWeekly(70);
    // Set before the threads start, because both of them read the same clock. For the same reason
    // they call updateAllPeriod directly and not pass(), which would set it again.
    setClock(localTime(2026, 3, 10, 11, 5));
    // Starts at -1 so that a thread that stored no result cannot be mistaken for success. Each
    // thread writes only its own element, so no lock is needed.
    std::vector<int> results(2, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&results, i] {
            results[i] = AMSelectiveCopy::updateAllPeriod(static_cast<long>(localTime(2026, 3, 10, 11, 5)));
        });
    // Both threads must have ended before the results, the log and the row are read.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(results, (std::vector<int>{0, 0}));
    EXPECT_EQ(passesRun(), 1);
    expectWeekOf(70, 8);
}

// Copy 80 could be moved without trouble. It stays at its old period in each case because the pass
// is one transaction: one failing step undoes the moves of all copies.
TEST_F(SelectiveCopyRollForward, AStoppedPassWritesNothing) {
    insertStaleWeekly(80);
    retention::test::insertCalendar(catalog, {5, 3});
    // Calendar 5 sends this copy's monthly steps through archMonthlyIncrement, which the weekly
    // copy 80 does not use.
    insertSelectiveCopy(81, localTime(2026, 1, 1), 5);  // a custom calendar whose month step fails
    insertSelectiveRow({81, kMonthly, 1, 1, localTime(2026, 1, 1), localTime(2026, 2, 1), 1, 2});
    {
        StandIn months("archMonthlyIncrement", &failingBody);
        EXPECT_EQ(pass(localTime(2026, 3, 10, 12, 0)), 2);
    }
    EXPECT_EQ(stored(80, "nextPeriod"), localTime(2026, 2, 8)) << "the pass's transaction is rolled back";
    {
        // Weekly forward steps use their usual body here; what fails is ArchDecrementPeriod, the
        // step back.
        StandIn back("ArchDecrementPeriod", &failingBody);
        EXPECT_EQ(pass(localTime(2026, 3, 10, 14, 0)), 2);
    }
    EXPECT_EQ(stored(80, "nextPeriod"), localTime(2026, 2, 8)) << "a failed step back stops the pass as well";

    // Copy 80's end of 8 February comes back unchanged from each step, so a loop that waits for
    // the period to pass the clock would never finish. The pass has to notice this and fail,
    // naming the time at which it got stuck.
    StandIn stuck("ArchIncrementPeriod", &stuckBody);
    EXPECT_EQ(pass(localTime(2026, 3, 10, 13, 0)), 2);
    EXPECT_TRUE(capture.contains("ArMgrHX::updateAllPeriod: IncrementPeriod is stuck in a loop. Fail the operation. "
                                 "period [" +
                                 std::to_string(localTime(2026, 2, 8))));
    EXPECT_EQ(stored(80, "nextPeriod"), localTime(2026, 2, 8));
}

// A calendar never computed that cannot be (no periods to count) stops the pass too.
TEST_F(SelectiveCopyRollForward, ACalendarThatCannotBeComputedStopsThePass) {
    insertStaleWeekly(82);
    insertSelectiveCopy(83, localTime(2026, 1, 1));
    // With numPeriod 0 and no stored boundaries there is no period length to compute from. The
    // failure also keeps copy 82, which is valid, from being moved.
    insertSelectiveRow({83, kWeekly, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(pass(localTime(2026, 3, 10, 15, 0)), 2);
    EXPECT_EQ(stored(82, "nextPeriod"), localTime(2026, 2, 8));
}

// A failed start or call gives the pass's own result 2, whereas a failed commit hands the
// database's code 1025 through. Copy 90 can serve all three cases because each failure must leave
// it at 8 February.
TEST_F(SelectiveCopyRollForward, DatabaseFailuresStopThePass) {
    insertStaleWeekly(90);
    struct Case {
        Point point;
        const char* object;
        long long hour;
        int result;
        const char* message;
    };
    const Case cases[] = {
        {Point::Start, "", 14, 2, "ArMgrHX::updateAllPeriod: Error starting transaction"},
        {Point::Call, "archCopySelective", 15, 2, "ArMgrHX::updateAllPeriod: Error: "},
        {Point::Commit, "", 16, 1025, "ArMgrHX::updateAllPeriod: Error committing transaction: [1025"},
    };
    for (const Case& c : cases) {
        // The object name ties the Call fault to archCopySelective. The other two points belong to
        // the transaction, so their name is empty.
        injectNext(c.point, 1025, c.object);
        EXPECT_EQ(pass(localTime(2026, 3, 10, static_cast<int>(c.hour))), c.result) << c.message;
        EXPECT_TRUE(capture.contains(c.message)) << c.message;
        EXPECT_EQ(stored(90, "nextPeriod"), localTime(2026, 2, 8)) << c.message;
    }
}

// The shift counts weeks, days or months according to the calendar type, not whole periods: a
// two-week period from 1 March shifted by 1 starts on 8 March, not on the 15th.
TEST_F(SelectiveCopyRollForward, ShiftMovesTheCurrentPeriod) {
    struct Case {
        const char* what;
        long long now;
        // The rows below give only the first six values, so both outer boundaries start at 0.
        SelectiveRow row;
        int shift;
        long long start, next;
    };
    // Four weeks after 22 February is 22 March, later than today, so one three-week step back
    // gives 1 to 22 March. In the leap-year case two months after 31 December is 29 February,
    // today itself, and the period before it is stored: 31 January to 29 February, with day 31 cut
    // to the month's end. A period that ends today, as in the three-day case, stays where the
    // shift puts it.
    const Case cases[] = {
        {"two-week periods a week later", localTime(2026, 3, 10, 9),
         {100, kWeekly, 2, 0, localTime(2026, 3, 1), localTime(2026, 3, 15)}, 1, localTime(2026, 3, 8),
         localTime(2026, 3, 22)},
        {"three-day periods two days earlier, ending today", localTime(2026, 3, 10, 9),
         {100, kDaily, 3, 0, localTime(2026, 3, 9), localTime(2026, 3, 12)}, -2, localTime(2026, 3, 7),
         localTime(2026, 3, 10)},
        {"quarters a month later", localTime(2026, 3, 10, 9),
         {100, kMonthly, 3, 15, localTime(2026, 1, 15), localTime(2026, 4, 15)}, 1, localTime(2026, 2, 15),
         localTime(2026, 5, 15)},
        {"three-week periods four weeks later: back one period to before today", localTime(2026, 3, 10, 9),
         {100, kWeekly, 3, 0, localTime(2026, 2, 22), localTime(2026, 3, 15)}, 4, localTime(2026, 3, 1),
         localTime(2026, 3, 22)},
        {"into a leap February of the next year", localTime(2028, 2, 29, 10),
         {100, kMonthly, 1, 31, localTime(2027, 12, 31), localTime(2028, 1, 31)}, 2, localTime(2028, 1, 31),
         localTime(2028, 2, 29)},
    };
    for (const Case& c : cases) {
        // Every case uses copy 100, so both of its rows go before the next case inserts them anew.
        ASSERT_EQ(catalog.exec("DELETE FROM archSelectiveCopy; DELETE FROM archGroupCopy"), 0);
        insertSelectiveCopy(100, localTime(2026, 1, 1));
        insertSelectiveRow(c.row);
        setClock(c.now);
        // No look-up is needed first: UpdatePeriodStartTime reads the stored row itself.
        AMSelectiveCopy copy(100, nullptr);
        ASSERT_EQ(copy.UpdatePeriodStartTime(c.shift), 0) << c.what;
        // Compared as text so that a failure shows readable dates instead of seconds.
        EXPECT_EQ(localText(stored(100, "startPeriod")), localText(c.start)) << c.what;
        EXPECT_EQ(localText(stored(100, "nextPeriod")), localText(c.next)) << c.what;
    }
}

// Each refusal returns -1, so the log lines and the unchanged row tell the reasons apart. A new
// object is made for each case, and no state held from a failed one is carried over.
TEST_F(SelectiveCopyRollForward, ShiftFailures) {
    setClock(localTime(2026, 3, 10, 9));
    insertSelectiveCopy(100, localTime(2026, 1, 1));
    insertSelectiveRow({100, kHourly, 2, 0, localTime(2026, 3, 10, 8), localTime(2026, 3, 10, 10)});
    AMSelectiveCopy hourly(100, nullptr);
    EXPECT_EQ(hourly.UpdatePeriodStartTime(1), -1) << "hourly calendars have no shift";

    AMSelectiveCopy missing(101, nullptr);
    EXPECT_EQ(missing.UpdatePeriodStartTime(1), -1) << "no such copy";

    // The first transaction the shift starts is the one of its look-up, so this fault makes the
    // reading fail and not the write.
    injectNext(Point::Start, 1025);
    AMSelectiveCopy unreadable(100, nullptr);
    EXPECT_EQ(unreadable.UpdatePeriodStartTime(1), -1);
    EXPECT_TRUE(capture.contains("lookupSelectiveCopy() failed."));

    // Turns the hourly row into a weekly one, since an hourly row is refused before anything is
    // written. dayNumber is still 0, so weeks start on Sunday, as 1 March 2026 does.
    ASSERT_EQ(catalog.exec("UPDATE archSelectiveCopy SET type = 2, numPeriod = 1, startPeriod = " +
                           std::to_string(localTime(2026, 3, 1)) + ", nextPeriod = " +
                           std::to_string(localTime(2026, 3, 8))),
              0);
    injectAfter(Point::Commit, 1, 1025);  // the look-up commits, the write does not
    AMSelectiveCopy unwritable(100, nullptr);
    EXPECT_EQ(unwritable.UpdatePeriodStartTime(1), -1);
    EXPECT_TRUE(capture.contains("updatePeriod() failed."));
    EXPECT_EQ(stored(100, "startPeriod"), localTime(2026, 3, 1));

    // A step that does not move the time stops the shift either way.
    {
        StandIn back("ArchDecrementPeriod", &stuckBody);
        AMSelectiveCopy later(100, nullptr);
        EXPECT_EQ(later.UpdatePeriodStartTime(2), -1);
        EXPECT_TRUE(capture.contains("DecrementPeriod is stuck in a loop. Fail the operation. periodBeforeDecrement [" +
                                     std::to_string(localTime(2026, 3, 15))));
    }
    {
        // Two weeks before 1 March is 15 February. The forward step taken from there returns the
        // same time, and the shift gives up.
        StandIn forward("ArchIncrementPeriod", &stuckBody);
        AMSelectiveCopy earlier(100, nullptr);
        EXPECT_EQ(earlier.UpdatePeriodStartTime(-2), -1);
        EXPECT_TRUE(capture.contains("IncrementPeriod is stuck in a loop. Fail the operation. period [" +
                                     std::to_string(localTime(2026, 2, 15))));
    }
    // Neither stuck shift reached the write, so the week of 1 to 8 March is still stored.
    EXPECT_EQ(stored(100, "startPeriod"), localTime(2026, 3, 1));
    EXPECT_EQ(stored(100, "nextPeriod"), localTime(2026, 3, 8));
}

}  // namespace
}  // namespace selectivetest
