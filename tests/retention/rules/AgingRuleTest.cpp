// A copy's basic retention rule: readiness, the done flag, the written flag
// bit, narrowing to 32 bits, the waiting-file list, and the own and the
// caller's transaction with their failures.
#include <gtest/gtest.h>

#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "retention/aging/AMAgingRule.h"
#include "tests/retention/CopyRows.h"

namespace {

using namespace retention::test;
using zk::db::faults::injectNext;
using zk::db::faults::Point;

// Drives the basic retention rule of copy 7 against a test catalogue and checks both sides, the
// object through its getters and the stored row through plain SQL. SetUp leaves the copy without a
// rule, so a test that needs one inserts it or lets the rule object create it. A rule built with a
// null transaction runs each operation in one of its own, while one given a DBtran leaves commit
// and rollback to the caller. The answers checked are 0 for success, 1 for a lookup that finds no
// row, and 2 or -3 for failures.
constexpr int kCopy = 7;
// Injected as the database's error. No case expects it back, since the rule answers with codes of
// its own.
constexpr int kBusy = 1025;

class AgingRuleTest : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        insertCalendar(catalog, {});
        insertCopy(catalog, {kCopy});
    }
    // The copy in the SQL text is a literal 7 and must stay equal to kCopy. Rows of copy 8 are not
    // seen here.
    long long stored(const char* column) {
        return catalog.scalar(std::string("SELECT ") + column + " FROM archAgingRule WHERE copyId = 7");
    }
    // Counts the rules of all copies, so a row written for the wrong copy shows up too.
    long long rows() { return catalog.scalar("SELECT COUNT(*) FROM archAgingRule"); }
    // Two waiting files belong to copy 7 and one to copy 8. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    void addWaitingFiles() {
        ASSERT_EQ(catalog.exec("INSERT INTO archMagAFToBeAged (archFileId, copyId, quadrelId, libraryId) VALUES "
                               "(1, 7, 2, 3), (2, 7, 2, 4), (3, 8, 2, 3)"),
                  0);
    }
};

TEST_F(AgingRuleTest, ANewRuleIsNotReadyUntilDaysCyclesOrTheCompleteFlag) {
    AMAgingRule rule(kCopy, nullptr);
    EXPECT_FALSE(rule.isReady());
    // A rule that is not ready is refused with 2 by create and update alike, and no row appears.
    EXPECT_EQ(rule.createAgingRule(), 2);
    EXPECT_EQ(rule.updateAgingRule(), 2);
    EXPECT_EQ(rows(), 0);
    rule.setFlags(4);
    EXPECT_TRUE(rule.isReady());
    AMAgingRule byDays(kCopy, nullptr);
    // Zero days is a value like any other. Only the default, -2, counts as not set.
    byDays.setDays(0);
    EXPECT_TRUE(byDays.isReady());
    AMAgingRule byCycles(kCopy, nullptr);
    byCycles.setCycles(1);
    EXPECT_TRUE(byCycles.isReady());
}

TEST_F(AgingRuleTest, CreateStoresEveryValueWithTheWrittenBitOnlyInTheRow) {
    AMAgingRule rule(kCopy, nullptr);
    rule.setDays(30);
    rule.setCycles(2);
    rule.setFlags(1);
    rule.setWeekStart(3);
    rule.setMonthStart(15);
    rule.setYearStart(6);
    rule.setMinutesSinceDayStarts(120);
    rule.setArchiverRetDays(9);
    rule.setJobs(4);
    ASSERT_EQ(rule.createAgingRule(), 0);
    // The object keeps the flags it was given, 1, while the row holds 3, which is 1 with the
    // written bit 2 added.
    EXPECT_EQ(rule.getFlags(), 1);
    const struct {
        const char* column;
        long long value;
    } expected[] = {{"retentionDays", 30}, {"fullCycles", 2},     {"flags", 3},
                    {"weekStart", 3},      {"monthStart", 15},    {"yearStart", 6},
                    {"archiverRetDays", 9}, {"retentionJobs", 4}, {"minutesSinceDayStarts", 120}};
    for (const auto& e : expected) EXPECT_EQ(stored(e.column), e.value) << e.column;
    // Done: a second create writes nothing (it would meet the key).
    EXPECT_EQ(rule.createAgingRule(), 0);
}

TEST_F(AgingRuleTest, LookupLoadsTheRowAndReadsAgainOnlyAfterASetter) {
    insertBasicRule(catalog, {kCopy, 45, 3, 2, 1, 10, 4});
    AMAgingRule rule(kCopy, nullptr);
    ASSERT_EQ(rule.lookupAgingRule(), 0);
    EXPECT_EQ(rule.getDays(), 45);
    EXPECT_EQ(rule.getCycles(), 3);
    EXPECT_EQ(rule.getWeekStart(), 1);
    EXPECT_EQ(rule.getMonthStart(), 10);
    EXPECT_EQ(rule.getYearStart(), 4);
    // Changes the row behind the object's back, so that the days tell whether a lookup really
    // read: 45 means no, 60 means yes.
    ASSERT_EQ(catalog.exec("UPDATE archAgingRule SET retentionDays = 60"), 0);
    EXPECT_EQ(rule.lookupAgingRule(), 0);
    EXPECT_EQ(rule.getDays(), 45);  // done: no read
    // The row already holds 3 cycles. Setting the same value still clears the done flag, because
    // the call counts and not a change.
    rule.setCycles(3);
    EXPECT_EQ(rule.lookupAgingRule(), 0);
    EXPECT_EQ(rule.getDays(), 60);
}

TEST_F(AgingRuleTest, LookupOfACopyWithoutRuleLeavesTheDefaults) {
    zk::log::Capture log;
    AMAgingRule rule(kCopy, nullptr);
    // Without this value the -2 checked below could be the untouched default. With it, -2 shows
    // that the failed lookup reset the object.
    rule.setDays(10);
    EXPECT_EQ(rule.lookupAgingRule(), 1);
    EXPECT_TRUE(log.contains("Aging Rule does not exist for copy [7]"));
    EXPECT_EQ(rule.getDays(), -2);
    EXPECT_EQ(rule.getCycles(), -2);
    EXPECT_EQ(rule.getWeekStart(), 5);
    EXPECT_EQ(rule.getMonthStart(), 1);
    EXPECT_EQ(rule.getFlags(), 0);
}

// Copy 8 has a rule and a waiting file of its own.
TEST_F(AgingRuleTest, UpdateRewritesTheRowAndEmptiesOnlyTheCopysWaitingFiles) {
    insertBasicRule(catalog, {kCopy});
    insertCopy(catalog, {8});
    insertBasicRule(catalog, {8});
    addWaitingFiles();
    AMAgingRule rule(kCopy, nullptr);
    ASSERT_EQ(rule.lookupAgingRule(), 0);
    rule.setFlags(1);
    rule.setDays(90);
    rule.setCycles(6);
    rule.setWeekStart(2);
    rule.setMonthStart(11);
    rule.setYearStart(7);
    rule.setArchiverRetDays(19);
    rule.setMinutesSinceDayStarts(150);
    rule.setJobs(12);
    ASSERT_EQ(rule.updateAgingRule(), 0);
    // After an update the object itself reports the written bit, unlike after a create, where it
    // still reports 1.
    EXPECT_EQ(rule.getFlags(), 3);
    // Joins nine columns into one string, so that a value stored in a neighbour's column breaks
    // the comparison.
    EXPECT_EQ(catalog.text("SELECT printf('%d|%d|%d|%d|%d|%d|%d|%d|%d', retentionDays, fullCycles, flags, weekStart, "
                           "monthStart, yearStart, archiverRetDays, minutesSinceDayStarts, retentionJobs) "
                           "FROM archAgingRule WHERE copyId = 7"),
              "90|6|3|2|11|7|19|150|12");
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archMagAFToBeAged WHERE copyId = 7"), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archMagAFToBeAged WHERE copyId = 8"), 1);
    EXPECT_EQ(catalog.scalar("SELECT retentionDays FROM archAgingRule WHERE copyId = 8"), 30);

    // Waiting files that cannot be emptied take the rewritten row back with them.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER keepWaiting BEFORE DELETE ON archMagAFToBeAged"
                           " BEGIN SELECT RAISE(ABORT, 'kept'); END"),
              0);
    AMAgingRule other(8, nullptr);
    ASSERT_EQ(other.lookupAgingRule(), 0);
    other.setDays(45);
    EXPECT_EQ(other.updateAgingRule(), 2);
    // The row is rewritten to 45 days before the waiting files are deleted. Finding 30 shows that
    // both steps share one transaction.
    EXPECT_EQ(catalog.scalar("SELECT retentionDays FROM archAgingRule WHERE copyId = 8"), 30);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archMagAFToBeAged WHERE copyId = 8"), 1);
}

TEST_F(AgingRuleTest, AValueAboveThirtyTwoBitsIsStoredAsItsLowHalf) {
    AMAgingRule rule(kCopy, nullptr);
    // This is 2^32 + 5, and its low 32 bits are 5.
    rule.setDays(0x100000005LL);
    // All 32 low bits are set, which a signed 32-bit column reads as -1.
    rule.setCycles(0xFFFFFFFFLL);
    ASSERT_EQ(rule.createAgingRule(), 0);
    EXPECT_EQ(stored("retentionDays"), 5);
    EXPECT_EQ(stored("fullCycles"), -1);
}

TEST_F(AgingRuleTest, UpdateAndDeleteOfACopyWithoutRuleFail) {
    AMAgingRule rule(kCopy, nullptr);
    // Makes the rule ready, so that the 2 from the update comes from the missing row and not from
    // the readiness check.
    rule.setDays(5);
    EXPECT_EQ(rule.updateAgingRule(), 2);
    EXPECT_EQ(rule.deleteAgingRule(), 2);
}

// A copy too wide for its column names no rule: copy 7's rule and waiting
// files are neither read, written nor deleted, and the answers are those for
// a copy without a rule.
TEST_F(AgingRuleTest, ACopyTooWideForItsColumnNamesNoRule) {
    insertBasicRule(catalog, {kCopy, 45, 3, 2, 1, 10, 4});
    addWaitingFiles();
    // The low half of this number is 7, so narrowing the copy as days and cycles are narrowed
    // would reach copy 7's rule. The shift needs a 64-bit unsigned long.
    constexpr unsigned long kWide = (1UL << 32) + kCopy;
    AMAgingRule lookedUp(kWide, nullptr);
    EXPECT_EQ(lookedUp.lookupAgingRule(), 1);
    EXPECT_EQ(lookedUp.getDays(), -2);
    AMAgingRule written(kWide, nullptr);
    written.setDays(90);
    EXPECT_EQ(written.createAgingRule(), 2);
    EXPECT_EQ(written.updateAgingRule(), 2);
    EXPECT_EQ(written.deleteAgingRule(), 2);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(stored("retentionDays"), 45);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archMagAFToBeAged WHERE copyId = 7"), 2);
}

TEST_F(AgingRuleTest, DeleteRemovesTheRowAndResetsTheValues) {
    insertBasicRule(catalog, {kCopy});
    insertCopy(catalog, {8});
    insertBasicRule(catalog, {8});
    AMAgingRule rule(kCopy, nullptr);
    ASSERT_EQ(rule.lookupAgingRule(), 0);
    ASSERT_EQ(rule.deleteAgingRule(), 0);
    EXPECT_EQ(rows(), 1);  // copy 8's
    EXPECT_EQ(rule.getDays(), -2);
    // The lookup before the delete had set the done flag. Had it survived, this call would answer
    // 0 without reading.
    EXPECT_EQ(rule.lookupAgingRule(), 1);  // not done after a delete
}

TEST_F(AgingRuleTest, InTheCallersTransactionNothingIsCommittedOrRolledBack) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    AMAgingRule rule(kCopy, &tran);
    rule.setDays(12);
    ASSERT_EQ(rule.createAgingRule(), 0);
    // A second object on the same transaction sees the row that is not yet committed.
    AMAgingRule again(kCopy, &tran);
    ASSERT_EQ(again.lookupAgingRule(), 0);
    EXPECT_EQ(again.getDays(), 12);
    again.setDays(13);
    ASSERT_EQ(again.updateAgingRule(), 0);
    EXPECT_TRUE(tran.isActive());
    // The rollback must take back both the create and the update. A commit hidden in either would
    // leave a row behind.
    ASSERT_EQ(tran.rollbackTran(), 0);
    EXPECT_EQ(rows(), 0);
}

TEST_F(AgingRuleTest, DatabaseFailuresRollTheOwnTransactionBack) {
    // Copy 7 has a rule of 30 days, copy 8 none: no failure changes either.
    insertCopy(catalog, {8});
    insertBasicRule(catalog, {kCopy});
    // A lookup answers -3 when it cannot start or fetch, but 2 when its commit fails. The creates
    // use copy 8, because copy 7's row would refuse them by its key.
    const struct {
        const char* name;
        Point point;
        int (AMAgingRule::*operation)();
        int copy;
        int expected;
    } cases[] = {
        {"create, start", Point::Start, &AMAgingRule::createAgingRule, 8, 2},
        {"create, commit", Point::Commit, &AMAgingRule::createAgingRule, 8, 2},
        {"update, start", Point::Start, &AMAgingRule::updateAgingRule, kCopy, 2},
        {"update, commit", Point::Commit, &AMAgingRule::updateAgingRule, kCopy, 2},
        {"lookup, start", Point::Start, &AMAgingRule::lookupAgingRule, kCopy, -3},
        {"lookup, fetch", Point::Fetch, &AMAgingRule::lookupAgingRule, kCopy, -3},
        {"lookup, commit", Point::Commit, &AMAgingRule::lookupAgingRule, kCopy, 2},
        {"delete, start", Point::Start, &AMAgingRule::deleteAgingRule, kCopy, 2},
        {"delete, commit", Point::Commit, &AMAgingRule::deleteAgingRule, kCopy, 2},
    };
    for (const auto& c : cases) {
        AMAgingRule rule(static_cast<unsigned long>(c.copy), nullptr);
        // Makes create and update ready, and differs from the stored 30, so a write that survived
        // its rollback would be noticed.
        rule.setDays(99);
        injectNext(c.point, kBusy);
        EXPECT_EQ((rule.*c.operation)(), c.expected) << c.name;
        zk::db::faults::clearAll();
        EXPECT_EQ(stored("retentionDays"), 30) << c.name;
        EXPECT_EQ(rows(), 1) << c.name;
        // Not done after a failure: the next call reaches the catalogue.
        if (c.operation == &AMAgingRule::createAgingRule) {
            EXPECT_EQ(rule.createAgingRule(), 0) << c.name;
        }
        // The repeated create has stored a rule for copy 8. Without this delete the next case
        // would count two rows.
        catalog.exec("DELETE FROM archAgingRule WHERE copyId = 8");
    }
    // Here no fault is injected. The existing key alone refuses the create, and the 30 days stay.
    AMAgingRule duplicate(kCopy, nullptr);
    duplicate.setDays(1);
    EXPECT_EQ(duplicate.createAgingRule(), 2);
    EXPECT_EQ(stored("retentionDays"), 30);
}

}  // namespace
