// The archSelectiveCopy row of a selective copy: create, look-up, update,
// boundary updates and delete, on the object's own transaction and on the
// caller's, with database failures injected.
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "tests/retention/selective/SelectiveCopyTest.h"

namespace selectivetest {
namespace {

using zk::db::faults::injectNext;
using zk::db::faults::Point;

// The number also stands as plain 50 in SQL statements and expected messages below, so a change
// here has to be made there too.
constexpr int kCopy = 50;

// Runs the row operations for one copy whose parent row exists but whose selective row each test
// adds itself. Stored values are read through the catalogue and not through the object under test.
class SelectiveCopyRow : public SelectiveCopyTest {
protected:
    void SetUp() override {
        // The expected boundaries depend on this time: the current week is 8 to 15 March, and the
        // current month starting on day 15 is 15 February to 15 March.
        setClock(localTime(2026, 3, 10, 9, 30));  // a Tuesday
        retention::test::insertCalendar(catalog, {});
        insertSelectiveCopy(kCopy, localTime(2026, 1, 1));
    }

    // Sets the rule only. The boundaries keep what the object holds, so a test that wants them set
    // or cleared does so itself.
    static void setValues(AMSelectiveCopy& copy, int type, int numPeriod, int dayNumber) {
        copy.setSelectionType(type);
        copy.setNumPeriod(numPeriod);
        copy.setDayNumber(dayNumber);
    }

    // A weekly calendar starting on Sundays, as stored by create.
    void insertWeeklyRow() {
        insertSelectiveRow({kCopy, kWeekly, 1, 0, localTime(2026, 3, 8), localTime(2026, 3, 15), localTime(2026, 3, 1),
                            localTime(2026, 3, 22)});
    }

    // Every write to the table fails from now on (or no longer).
    void refuseWrites(bool refuse) {
        // A trigger covers one kind of statement, hence three of them. RAISE(ABORT) makes the
        // statement fail and undoes its changes, and IF EXISTS lets writes be allowed again even
        // when no trigger was made.
        for (const std::string op : {"INSERT", "UPDATE", "DELETE"})
            ASSERT_EQ(catalog.exec(refuse ? "CREATE TRIGGER refuse" + op + " BEFORE " + op +
                                                " ON archSelectiveCopy BEGIN SELECT RAISE(ABORT, 'refused'); END"
                                          : "DROP TRIGGER IF EXISTS refuse" + op),
                      0);
    }

    // Counts the rows of all copies, so a write to the wrong copy shows as well.
    long long rows() const { return catalog.scalar("SELECT COUNT(*) FROM archSelectiveCopy"); }
};

// The caller gives only type, count and day. The four boundaries come from the verification inside
// create: the Sunday before 10 March is the 8th, with one week on either side.
TEST_F(SelectiveCopyRow, CreateWritesTheVerifiedCalendar) {
    AMSelectiveCopy copy(kCopy, nullptr);
    setValues(copy, kWeekly, 1, 0);
    ASSERT_EQ(copy.createSelectiveCopy(), 0);
    EXPECT_EQ(stored(kCopy, "type"), kWeekly);
    EXPECT_EQ(stored(kCopy, "startPeriod"), localTime(2026, 3, 8));
    EXPECT_EQ(stored(kCopy, "nextPeriod"), localTime(2026, 3, 15));
    EXPECT_EQ(stored(kCopy, "prevPeriodBegin"), localTime(2026, 3, 1));
    EXPECT_EQ(stored(kCopy, "nextPeriodEnd"), localTime(2026, 3, 22));

    AMSelectiveCopy refused(kCopy + 1, nullptr);
    // A month has no day 32, so verification refuses the calendar before any insert and the row
    // count stays at 1.
    setValues(refused, kMonthly, 1, 32);
    EXPECT_EQ(refused.createSelectiveCopy(), -1);
    EXPECT_TRUE(capture.contains("ArMgrHX::createSelectiveCopy(): Failed to call verifySelectiveCopy()"));
    EXPECT_EQ(rows(), 1);
}

TEST_F(SelectiveCopyRow, CreateOnTheCallersTransactionLeavesItsEndToTheCaller) {
    // The rollback comes first. It leaves no row behind, so the second round can insert the same
    // copy again and commit it.
    for (bool commit : {false, true}) {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        AMSelectiveCopy copy(kCopy, &tran);
        setValues(copy, kDaily, 1, 0);
        ASSERT_EQ(copy.createSelectiveCopy(), 0);
        // The catalogue's count does not see the row while the caller's transaction is open, which
        // shows that create left the commit to the caller.
        EXPECT_EQ(rows(), 0) << "not committed by the object";
        if (commit)
            ASSERT_EQ(tran.commitTran(), 0);
        else
            ASSERT_EQ(tran.rollbackTran(), 0);
        EXPECT_EQ(rows(), commit ? 1 : 0);
    }
}

// All three look-ups return 0, and the type is 0 both for a copy without a selective row and for a
// missing copy. Only the other getters separate them: numPeriod is 0 for the first and -2 for the
// second.
TEST_F(SelectiveCopyRow, LookupTellsFoundFromNotFound) {
    insertSelectiveCopy(kCopy + 1, localTime(2026, 1, 1));  // a copy without a selective row
    insertWeeklyRow();
    AMSelectiveCopy found(kCopy, nullptr);
    ASSERT_EQ(found.lookupSelectiveCopy(), 0);
    EXPECT_EQ(found.getSelectionType(), kWeekly);
    EXPECT_EQ(found.getNextPeriod(), localTime(2026, 3, 15));
    EXPECT_EQ(found.getNextPeriodEnd(), localTime(2026, 3, 22));
    ArchSelectiveCopy_t out;
    ASSERT_EQ(found.getSelectiveCopy(out), 0);
    EXPECT_EQ(out.prevPeriodBegin, localTime(2026, 3, 1));

    AMSelectiveCopy withoutRow(kCopy + 1, nullptr);
    ASSERT_EQ(withoutRow.lookupSelectiveCopy(), 0);
    EXPECT_EQ(withoutRow.getSelectionType(), 0);
    EXPECT_EQ(withoutRow.getNumPeriod(), 0);

    AMSelectiveCopy missing(99, nullptr);
    ASSERT_EQ(missing.lookupSelectiveCopy(), 0);
    EXPECT_EQ(missing.getSelectionType(), 0);
    EXPECT_EQ(missing.getNumPeriod(), -2);
    // The not-found status is returned in place of filling the caller's structure.
    EXPECT_EQ(missing.getSelectiveCopy(out), -2);

    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    AMSelectiveCopy onCaller(kCopy, &tran);
    ASSERT_EQ(onCaller.lookupSelectiveCopy(), 0);
    EXPECT_EQ(onCaller.getStartPeriod(), localTime(2026, 3, 8));
    EXPECT_TRUE(tran.isActive()) << "the caller's transaction stays open";
}

// After a failed look-up the getters return -3, which keeps a failure apart from the -2 of a copy
// that does not exist.
TEST_F(SelectiveCopyRow, LookupFailuresLeaveStatusMinusThree) {
    insertWeeklyRow();
    struct Case {
        Point point;
        int result;
        const char* message;
    };
    const Case cases[] = {
        {Point::Start, 2, "ArMgrHX::lookupSelectiveCopy(): Error starting transaction"},
        {Point::Call, 2, "ArMgrHX::lookupSelectiveCopy(): Error: "},
        {Point::Commit, 1025, "ArMgrHX::lookupSelectiveCopy(): Error committing transaction: [1025"},
    };
    for (const Case& c : cases) {
        capture.clear();
        // Only the Call fault needs an object name. Each fault hits the next matching operation
        // once, so it is used up by the look-up.
        injectNext(c.point, 1025, c.point == Point::Call ? "archCopySelective" : "");
        AMSelectiveCopy copy(kCopy, nullptr);
        EXPECT_EQ(copy.lookupSelectiveCopy(), c.result) << c.message;
        EXPECT_EQ(copy.getNextPeriod(), -3) << c.message;
        EXPECT_TRUE(capture.contains(c.message)) << c.message;
        // The delete fails because of the status the look-up left, as no fault is pending any
        // more. The row must still be there.
        EXPECT_EQ(copy.deleteSelectiveCopy(), 2) << "a failed look-up deletes nothing";
        EXPECT_EQ(rows(), 1);
    }
}

TEST_F(SelectiveCopyRow, UpdateRewritesTheCalendarOfALookedUpCopy) {
    insertWeeklyRow();
    // A second copy with its own calendar shows that the update is limited to the copy looked up.
    insertSelectiveCopy(kCopy + 1, localTime(2026, 1, 1));
    insertSelectiveRow({kCopy + 1, kWeekly, 2});
    AMSelectiveCopy notLookedUp(kCopy, nullptr);
    // Without a look-up the object does not hold the stored calendar, so the update refuses before
    // it writes.
    EXPECT_EQ(notLookedUp.updateSelectiveCopy(), -1);
    EXPECT_TRUE(capture.contains("ArMgrHX::updateSelectiveCopy(): A lookupSelectiveCopy() must be performed first."));

    // Every column the update writes holds another value before it.
    ASSERT_EQ(catalog.exec("UPDATE archSelectiveCopy SET numPeriod = 3, nextPeriod = nextPeriod + 60 WHERE copyId = 50"),
              0);
    AMSelectiveCopy copy(kCopy, nullptr);
    ASSERT_EQ(copy.lookupSelectiveCopy(), 0);
    setValues(copy, kMonthly, 1, 15);
    // Clearing both boundaries makes the update compute them for the new rule. On 10 March with
    // day 15 the current month runs from 15 February to 15 March, and its neighbours reach back to
    // 15 January and on to 15 April.
    copy.setStartPeriod(0);
    copy.setNextPeriod(0);
    ASSERT_EQ(copy.updateSelectiveCopy(), 0);
    EXPECT_EQ(stored(kCopy, "type"), kMonthly);
    EXPECT_EQ(stored(kCopy, "numPeriod"), 1);
    EXPECT_EQ(stored(kCopy, "dayNumber"), 15);
    EXPECT_EQ(stored(kCopy, "startPeriod"), localTime(2026, 2, 15));
    EXPECT_EQ(stored(kCopy, "nextPeriod"), localTime(2026, 3, 15));
    EXPECT_EQ(stored(kCopy, "prevPeriodBegin"), localTime(2026, 1, 15));
    EXPECT_EQ(stored(kCopy, "nextPeriodEnd"), localTime(2026, 4, 15));
    EXPECT_EQ(stored(kCopy + 1, "type"), kWeekly) << "another copy's calendar stays";
    EXPECT_TRUE(capture.contains("The selective copy [50] properties have been changed to [type=4, numPeriod=1, "
                                 "dayNumber=15, startPeriod=" +
                                 std::to_string(localTime(2026, 2, 15))));

    // Day 0 means Sunday in a weekly calendar but is no day of a month, so the same value that was
    // valid for the old type is refused here.
    setValues(copy, kMonthly, 1, 0);
    EXPECT_EQ(copy.updateSelectiveCopy(), -1);
    EXPECT_EQ(stored(kCopy, "dayNumber"), 15);

    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    // A new object is needed, since the first one still holds the refused day 0.
    AMSelectiveCopy onCaller(kCopy, &tran);
    ASSERT_EQ(onCaller.lookupSelectiveCopy(), 0);
    setValues(onCaller, kMonthly, 1, 20);
    ASSERT_EQ(onCaller.updateSelectiveCopy(), 0);
    EXPECT_TRUE(tran.isActive());
    ASSERT_EQ(tran.rollbackTran(), 0);
    EXPECT_EQ(stored(kCopy, "dayNumber"), 15) << "the caller's rollback undoes the update";
}

// Each write, on its own transaction, with the start, the statement or the
// commit failing: the row is left as it was.
TEST_F(SelectiveCopyRow, WriteFailuresLeaveTheRow) {
    // Combines four operations with three points of failure. A failed start or statement gives 2,
    // and a failed commit gives the database's own code 1025.
    struct Case {
        const char* op;
        Point point;  // Register: the statement fails
        int result;
        const char* message;
    };
    const Case cases[] = {
        {"create", Point::Start, 2, "ArMgrHX::createSelectiveCopy(): Error starting transaction"},
        {"create", Point::Register, 2, "ArMgrHX::createSelectiveCopy(): Error inserting into ArchSelectiveCopy table"},
        {"create", Point::Commit, 1025, "ArMgrHX::createSelectiveCopy(): Error committing transaction: [1025"},
        {"update", Point::Start, 2, "ArMgrHX::updateSelectiveCopy(): Error starting transaction"},
        {"update", Point::Register, 2, "ArMgrHX::updateSelectiveCopy(): Error changing Selective Copy Properties for copy [50]"},
        {"update", Point::Commit, 1025, "ArMgrHX::updateSelectiveCopy(): Error committing transaction: [1025"},
        {"period", Point::Start, 2, "ArMgrHX::updatePeriod(): Error starting transaction"},
        {"period", Point::Register, 2, "ArMgrHX::updatePeriod(): Error updating ArchSelectiveCopy ID [50]"},
        {"period", Point::Commit, 1025, "ArMgrHX::updatePeriod(): Error committing transaction: [1025"},
        {"delete", Point::Start, 2, "ArMgrHX::deleteSelectiveCopy(): Error starting transaction"},
        {"delete", Point::Register, 2, "ArMgrHX::deleteSelectiveCopy(): Error deleting ArchSelectiveCopy [copy = 50]"},
        {"delete", Point::Commit, 1025, "ArMgrHX::deleteSelectiveCopy(): Error committing transaction: [1025"},
    };
    for (const Case& c : cases) {
        const std::string op = c.op;
        capture.clear();
        // The triggers of the previous case must go first, or they would refuse the clean-up and
        // the insert below.
        refuseWrites(false);
        ASSERT_EQ(catalog.exec("DELETE FROM archSelectiveCopy"), 0);
        if (op != "create") {
            // The boundaries 1 to 4 are values no calculation gives, so a startPeriod of 1
            // afterwards proves that the write did not last.
            ASSERT_EQ(catalog.exec("INSERT INTO archSelectiveCopy VALUES (50, 2, 1, 0, 1, 2, 3, 4)"), 0);
        }
        AMSelectiveCopy copy(kCopy, nullptr);
        // Must come before the fault is set up, because the look-up runs a transaction of its own
        // and would use the fault up.
        if (op != "create") {
            ASSERT_EQ(copy.lookupSelectiveCopy(), 0);
        }
        setValues(copy, kWeekly, 2, 3);
        // 4 March 2026 is a Wednesday, day 3, and two weeks later is the 18th, so the boundaries
        // fit the rule. Both differ from the stored ones, which updatePeriod needs in order to
        // write at all.
        copy.setStartPeriod(localTime(2026, 3, 4));
        copy.setNextPeriod(localTime(2026, 3, 18));
        // The statement failure comes from the triggers and not from an injected fault, so the
        // transaction starts normally and fails only when the row is written.
        if (c.point == Point::Register)
            refuseWrites(true);
        else
            injectNext(c.point, 1025);
        int result = op == "create"   ? copy.createSelectiveCopy()
                     : op == "update" ? copy.updateSelectiveCopy()
                     : op == "period" ? copy.updatePeriod()
                                      : copy.deleteSelectiveCopy();
        EXPECT_EQ(result, c.result) << c.message;
        EXPECT_TRUE(capture.contains(c.message)) << c.message;
        // A failed create leaves no row, and the other three leave the one that was there, the
        // failed delete included.
        EXPECT_EQ(rows(), op == "create" ? 0 : 1) << c.message;
        if (op != "create") {
            EXPECT_EQ(stored(kCopy, "startPeriod"), 1) << c.message;
        }
    }
}

// The markers 1 and 2 in the outer boundaries tell whether the row was written, since any write
// replaces them with computed dates.
TEST_F(SelectiveCopyRow, UpdatePeriodWritesOnlyChangedBoundaries) {
    insertSelectiveRow({kCopy, kWeekly, 1, 0, localTime(2026, 3, 8), localTime(2026, 3, 15), 1, 2});
    AMSelectiveCopy copy(kCopy, nullptr);
    ASSERT_EQ(copy.lookupSelectiveCopy(), 0);
    ASSERT_EQ(copy.updatePeriod(), 0);
    EXPECT_EQ(stored(kCopy, "prevPeriodBegin"), 1) << "unchanged boundaries are not written";
    EXPECT_EQ(stored(kCopy, "nextPeriodEnd"), 2);

    // Only the two inner boundaries are set. The outer ones follow from them by one step of a
    // week: 15 March back to the 8th, and 22 March on to the 29th.
    copy.setStartPeriod(localTime(2026, 3, 15));
    copy.setNextPeriod(localTime(2026, 3, 22));
    ASSERT_EQ(copy.updatePeriod(), 0);
    EXPECT_EQ(stored(kCopy, "startPeriod"), localTime(2026, 3, 15));
    EXPECT_EQ(stored(kCopy, "nextPeriod"), localTime(2026, 3, 22));
    EXPECT_EQ(stored(kCopy, "prevPeriodBegin"), localTime(2026, 3, 8));
    EXPECT_EQ(stored(kCopy, "nextPeriodEnd"), localTime(2026, 3, 29));

    // Either boundary changed alone is written.
    copy.setNextPeriod(localTime(2026, 3, 29));
    ASSERT_EQ(copy.updatePeriod(), 0);
    EXPECT_EQ(stored(kCopy, "nextPeriod"), localTime(2026, 3, 29));
    copy.setStartPeriod(localTime(2026, 3, 22));
    ASSERT_EQ(copy.updatePeriod(), 0);
    EXPECT_EQ(stored(kCopy, "startPeriod"), localTime(2026, 3, 22));

    // Copy 57 has no row and the object was never looked up. The call still returns 0, so the
    // result alone does not prove that a row was changed.
    AMSelectiveCopy noRow(kCopy + 7, nullptr);
    EXPECT_EQ(noRow.updatePeriod(), 0) << "no row matched is no failure";
}

TEST_F(SelectiveCopyRow, DeleteRemovesTheRow) {
    insertWeeklyRow();
    insertSelectiveCopy(kCopy + 1, localTime(2026, 1, 1));
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    AMSelectiveCopy onCaller(kCopy, &tran);
    // Delete needs no look-up first. Afterwards the object reports -2, the same status as for a
    // copy that was not found.
    ASSERT_EQ(onCaller.deleteSelectiveCopy(), 0);
    EXPECT_EQ(onCaller.getNumPeriod(), -2);
    // The row still counts until the caller commits, although the object already treats it as
    // gone.
    EXPECT_EQ(rows(), 1) << "the caller commits";
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(rows(), 0);

    // Copy 52's row stays through the deletes of copies without a row.
    insertSelectiveCopy(kCopy + 2, localTime(2026, 1, 1));
    insertSelectiveRow({kCopy + 2});
    AMSelectiveCopy missing(99, nullptr);
    // Deleting nothing counts as success, both for a copy that does not exist and for one without
    // a selective row.
    EXPECT_EQ(missing.deleteSelectiveCopy(), 0);
    AMSelectiveCopy withoutRow(kCopy + 1, nullptr);
    EXPECT_EQ(withoutRow.deleteSelectiveCopy(), 0);
    EXPECT_EQ(rows(), 1);
}

}  // namespace
}  // namespace selectivetest
