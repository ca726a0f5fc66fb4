// A copy's extended retention rules: validation, look-up sorted by rule
// order, creation with the periods, replacement through the procedure with its
// WORM refusals, removal, and the own and the caller's transaction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "retention/aging/AMAgingRuleExtended.h"
#include "tests/retention/CopyRows.h"
#include "tests/retention/rules/PinnedTime.h"

namespace {

using namespace retention::test;
using zk::db::faults::injectNext;
using zk::db::faults::Point;

// The SQL texts below spell this copy as a literal 7, so the two have to change together.
constexpr int kCopy = 7;
// The code carried by the injected failures. The operations mostly turn it into their own answers;
// a failed commit in createAgingRule hands it back as it is.
constexpr int kBusy = 1025;
// Bit 32 of extendedFlags marks a copy as WORM. The value does not fit in 32 bits, hence long
// long.
constexpr long long kWormCopy = 0x100000000LL;

// Days come before the kind here, whereas storedRules prints the kind first: rule(30, 4, 2, 0) is
// stored as "4:30:2:0".
EXTENDED_Rule_t rule(int64_t days, int64_t kind, int64_t graceDays = 0, int64_t everyXHours = 0) {
    EXTENDED_Rule_t r;
    r.setRule(days, kind, graceDays, everyXHours);
    return r;
}

// The kinds keep the order in which the object holds its rules, so comparing them checks the
// sorting as well as the content.
std::vector<int64_t> kindsOf(const AMAgingRuleExtended& rules) {
    std::vector<EXTENDED_Rule_t> list;
    rules.getRules(list);
    std::vector<int64_t> kinds;
    for (const auto& r : list) kinds.push_back(r.getRule());
    return kinds;
}

class AgingRuleExtendedTest : public zk::test::CatalogTest {
protected:
    void SetUp() override { insertStandardCopy(catalog, kCopy); }

    // Takes the rows of a VALUES list as copy, days, kind: (7, 30, 4) is kind 4 with 30 days. The
    // grace days and hours are not named and read back as 0.
    void storeRules(const std::string& values) {
        ASSERT_EQ(catalog.exec("INSERT INTO archAgingRuleExtended (copyId, retentionDays, retentionRule) VALUES " +
                               values),
                  0);
    }
    // Copy 7's rows as kind:days:grace:hours, sorted by kind and parted by blanks. GROUP_CONCAT
    // over no rows is null, which COALESCE turns into the empty string that tests compare with.
    std::string storedRules() {
        return catalog.text(
            "SELECT COALESCE(GROUP_CONCAT(retentionRule || ':' || retentionDays || ':' || GraceDays || ':' || "
            "EveryXHours, ' '), '') FROM (SELECT * FROM archAgingRuleExtended WHERE copyId = 7 ORDER BY "
            "retentionRule)");
    }

    // Noon on Wednesday 2026-06-17 UTC.
    PinnedTime time{"UTC", 1781697600};
};

TEST(AgingRuleExtendedKinds, TextsAndEventIdsFollowTheKind) {
    std::string text;
    AMAgingRuleExtended::getRuleNameForGUI(EXTENDED_RULE_QUARTERLY, text);
    EXPECT_EQ(text, "Retain One Full Every Quarter");
    EXPECT_EQ(AMAgingRuleExtended::getRuleEvEventCode(EXTENDED_RULE_QUARTERLY), 0x23000407);
    // The text still holds the quarterly name at this point, so an unknown kind must overwrite it
    // rather than leave it alone.
    AMAgingRuleExtended::getRuleNameForGUI(static_cast<EXTENDED_RULE>(3), text);
    EXPECT_EQ(text, "No Rule Defined");
    EXPECT_EQ(AMAgingRuleExtended::getRuleEvEventCode(static_cast<EXTENDED_RULE>(3)), 0x23000403);
}

TEST_F(AgingRuleExtendedTest, SetRulesRefusesBadListsAndLeavesNoRules) {
    const struct {
        const char* name;
        std::vector<EXTENDED_Rule_t> rules;
        const char* refusal;  // null: taken
    } cases[] = {
        {"empty", {}, nullptr},
        {"rising days", {rule(30, 4), rule(90, 8), rule(-1, 64)}, nullptr},
        {"kind 1 is valid", {rule(30, 1)}, nullptr},
        {"all 32 bits set is a count", {rule(30, 4), rule(4294967295LL, 8)}, nullptr},
        {"four rules", {rule(7, 4), rule(30, 8), rule(90, 16), rule(365, 64)}, "Too many retention rules"},
        {"-1 not last", {rule(30, 4), rule(-1, 8), rule(365, 64)}, "Too many retention rules"},
        {"same days", {rule(30, 4), rule(30, 8)}, "Invalid retention days"},
        {"zero days", {rule(0, 4)}, "Invalid retention days"},
        {"negative days", {rule(-5, 4)}, "Invalid retention days"},
        {"kind 3", {rule(30, 3)}, "Invalid retention rules"},
    };
    // The refusal decides the whole expectation: null means answer 0 and the list taken over, a
    // text means answer -1, that text in the log and no rules left.
    for (const auto& c : cases) {
        // A new capture for each case keeps an earlier case's message from satisfying this one.
        zk::log::Capture log;
        AMAgingRuleExtended rules(kCopy, nullptr);
        // The object first gets a valid rule, so that an empty list after a refusal proves that
        // the old rules were dropped and not merely that none were ever set.
        ASSERT_EQ(rules.setRules({rule(10, 4)}), 0);
        // Days must rise strictly, and -1 may only stand last, where it counts as longer than the
        // 90 before it. A -1 followed by another rule is reported as too many rules, not as
        // invalid days.
        EXPECT_EQ(rules.setRules(c.rules), c.refusal ? -1 : 0) << c.name;
        if (c.refusal) {
            EXPECT_TRUE(log.contains(c.refusal)) << c.name;
            EXPECT_TRUE(kindsOf(rules).empty()) << c.name;
        } else {
            EXPECT_EQ(kindsOf(rules).size(), c.rules.size()) << c.name;
        }
    }
}

TEST_F(AgingRuleExtendedTest, LookupSortsByRuleOrder) {
    // The rule order follows neither the kind's number nor the days. Kind 262144 is 0x40000 and
    // comes before 4, and 524288 is 0x80000 and comes before 16, although both numbers are larger.
    const struct {
        const char* rows;
        std::vector<int64_t> kinds;
    } cases[] = {
        {"(7, 365, 64), (7, 30, 4), (7, 3, 262144)", {0x40000, 4, 64}},
        {"(7, 30, 2), (7, 10, 1)", {1, 2}},
        {"(7, 30, 524288), (7, 90, 16), (7, 60, 32)", {0x80000, 16, 32}},
        // Unknown kinds 3 and 5 share one order, below weekly's: they stay in kind order.
        {"(7, 10, 5), (7, 20, 3), (7, 30, 4)", {3, 5, 4}},
    };
    for (const auto& c : cases) {
        // Rows left by the previous case would join this case's list or meet its keys.
        catalog.exec("DELETE FROM archAgingRuleExtended");
        storeRules(c.rows);
        // A successful look-up is not repeated by the same object, so each case needs a new one.
        AMAgingRuleExtended rules(kCopy, nullptr);
        ASSERT_EQ(rules.lookupAgingRule(), 0) << c.rows;
        EXPECT_EQ(kindsOf(rules), c.kinds) << c.rows;
    }
}

TEST_F(AgingRuleExtendedTest, LookupReadsWithoutEndAsMinusOneAndIsDoneAfterwards) {
    storeRules("(7, -1, 8)");
    AMAgingRuleExtended rules(kCopy, nullptr);
    ASSERT_EQ(rules.lookupAgingRule(), 0);
    std::vector<EXTENDED_Rule_t> list;
    rules.getRules(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].getDays(), -1);
    // The order is a value of its own: kind 8 has order 4.
    EXPECT_EQ(list[0].getRuleOrder(), 4);
    // The row is removed behind the object's back. A second look-up that read the table would
    // answer 1, as it does once initRule has cleared the done state.
    catalog.exec("DELETE FROM archAgingRuleExtended");
    EXPECT_EQ(rules.lookupAgingRule(), 0);  // done: no read
    rules.initRule();
    EXPECT_EQ(rules.lookupAgingRule(), 1);
}

TEST_F(AgingRuleExtendedTest, LookupFailuresKeepThePreviousList) {
    storeRules("(7, 30, 4)");
    AMAgingRuleExtended rules(kCopy, nullptr);
    ASSERT_EQ(rules.lookupAgingRule(), 0);
    // With the kind 4 row already there this makes four rows, one more than a list may hold.
    storeRules("(7, 60, 8), (7, 90, 16), (7, 120, 32)");
    // Without this the next look-up would count as done from the first one and never see the
    // fourth row.
    rules.initRule();
    // The list in memory now differs from the one read earlier and from the four stored kinds, so
    // a failed look-up that replaced it, even in part, would show.
    ASSERT_EQ(rules.setRules({rule(10, 4), rule(20, 8)}), 0);
    zk::log::Capture log;
    EXPECT_EQ(rules.lookupAgingRule(), -3);
    EXPECT_TRUE(log.contains("Too many rules for copy [7]. Database error."));
    EXPECT_EQ(kindsOf(rules), (std::vector<int64_t>{4, 8}));
    // A failing fetch gives the same -3 as too many rows, and it too leaves the list as it was.
    injectNext(Point::Fetch, kBusy);
    EXPECT_EQ(rules.lookupAgingRule(), -3);
    EXPECT_EQ(kindsOf(rules), (std::vector<int64_t>{4, 8}));
}

TEST_F(AgingRuleExtendedTest, CreateWritesRulesUpToKindZeroWithTheirPeriods) {
    AMAgingRuleExtended rules(kCopy, nullptr);
    // setRules accepts a rule of kind 0 in the middle, but createAgingRule stops there: neither
    // kind 0 nor the kind 8 behind it is written.
    ASSERT_EQ(rules.setRules({rule(30, 4, 2, 0), rule(60, 0), rule(90, 8)}), 0);
    ASSERT_EQ(rules.createAgingRule(), 0);
    EXPECT_EQ(storedRules(), "4:30:2:0");
    // The week of Wednesday 17 June that starts on Friday (the basic rule's week start 5).
    EXPECT_EQ(catalog.scalar("SELECT currPeriodBegin FROM archAgingRuleExtended"), localTime(2026, 6, 12));
    // The end is the first moment of the following week, seven days after the begin, not the last
    // day of this one.
    EXPECT_EQ(catalog.scalar("SELECT currPeriodEnd FROM archAgingRuleExtended"), localTime(2026, 6, 19));
    // A second insert of kind 4 for this copy would meet the key and answer 2. The 0 shows that
    // the object remembers its successful create.
    EXPECT_EQ(rules.createAgingRule(), 0);  // done: the key is not met again
}

TEST_F(AgingRuleExtendedTest, AnEmptyListWritesNothingYetNeedsWhatThePeriodsRead) {
    AMAgingRuleExtended rules(kCopy, nullptr);
    ASSERT_EQ(rules.setRules({}), 0);
    EXPECT_EQ(rules.createAgingRule(), 0);
    EXPECT_EQ(storedRules(), "");
    // The periods need the copy's basic rule, for example for the start of the week, and copy 8
    // has none.
    insertCopy(catalog, {8});  // no basic rule
    AMAgingRuleExtended withoutBasicRule(8, nullptr);
    ASSERT_EQ(withoutBasicRule.setRules({rule(30, 4)}), 0);
    // The rule itself is valid, so the 2 comes from the missing basic rule, and no row may stay
    // behind without its periods.
    EXPECT_EQ(withoutBasicRule.createAgingRule(), 2);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archAgingRuleExtended WHERE copyId = 8"), 0);
    // An update's rows go with its periods too.
    EXPECT_EQ(withoutBasicRule.updateAgingRule(), 2);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archAgingRuleExtended WHERE copyId = 8"), 0);
}

TEST_F(AgingRuleExtendedTest, UpdateReplacesTheRowsFromTheDocumentWithTheirPeriods) {
    storeRules("(7, 30, 4), (7, 90, 16)");
    AMAgingRuleExtended rules(kCopy, nullptr);
    // None of the new kinds is stored yet, so both old rows have to go and three new ones have to
    // come. Copy 7 is not WORM here, which is why dropping kinds 4 and 16 is allowed.
    ASSERT_EQ(rules.setRules({rule(20, 1), rule(60, 8, 1, 0), rule(-1, 64, 0, 5)}), 0);
    ASSERT_EQ(rules.updateAgingRule(), 0);
    EXPECT_EQ(storedRules(), "1:20:0:0 8:60:1:0 64:-1:0:5");
    // A kind without periods is stored without any.
    EXPECT_EQ(catalog.text("SELECT currPeriodBegin || ' ' || currPeriodEnd || ' ' || prevPeriodBegin || ' ' ||"
                           " nextPeriodEnd FROM archAgingRuleExtended WHERE retentionRule = 1"),
              "0 0 0 0");
    // Kind 8 runs by the month: on 17 June its current period began on 1 June.
    EXPECT_EQ(catalog.scalar("SELECT currPeriodBegin FROM archAgingRuleExtended WHERE retentionRule = 8"),
              localTime(2026, 6, 1));
    // Kind 64 runs by the year. The pinned time lies in 2026, so the next period is 2027 and ends
    // where 2028 begins.
    EXPECT_EQ(catalog.scalar("SELECT nextPeriodEnd FROM archAgingRuleExtended WHERE retentionRule = 64"),
              localTime(2028, 1, 1));
}

// The document the procedure was handed last.
std::string lastDocument;
// Takes the place of the procedure: it keeps input 1, the document, and writes no rows. The
// yielded 0 is the procedure's own answer, meaning accepted, while DB_OK only says that the call
// itself worked.
int recordingBody(zk::db::ProcCall& call) {
    lastDocument = call.textInput(1);
    call.yield({zk::db::DBValue(0LL)});
    return zk::db::DB_OK;
}

TEST_F(AgingRuleExtendedTest, UpdateSendsTheWholeListKindZeroIncluded) {
    // replaceProcedure hands back the body it displaces. It is put back at the end, so that later
    // tests run the real procedure again.
    const auto real = zk::db::replaceProcedure("archAgingRuleExtendedUpdate", &recordingBody);
    AMAgingRuleExtended rules(kCopy, nullptr);
    // Unlike createAgingRule, which does not write a rule of kind 0, the update passes it on in
    // the document.
    ASSERT_EQ(rules.setRules({rule(30, 4, 2, 0), rule(60, 0, 0, 3)}), 0);
    EXPECT_EQ(rules.updateAgingRule(), 0);
    EXPECT_EQ(lastDocument,
              "<NimbraOperations_AgingRules><Extended Rule=\"4\" RetentionDays=\"30\" GraceDays=\"2\" "
              "EveryXHours=\"0\"/><Extended Rule=\"0\" RetentionDays=\"60\" GraceDays=\"0\" EveryXHours=\"3\"/>"
              "</NimbraOperations_AgingRules>");
    // An empty list does not skip the call: the procedure gets a document without any rule in it.
    AMAgingRuleExtended empty(kCopy, nullptr);
    ASSERT_EQ(empty.setRules({}), 0);
    EXPECT_EQ(empty.updateAgingRule(), 0);
    EXPECT_EQ(lastDocument, "<NimbraOperations_AgingRules></NimbraOperations_AgingRules>");
    zk::db::replaceProcedure("archAgingRuleExtendedUpdate", real);
}

// Answers 7, which is neither the 0 of success nor the 93 or 94 of the WORM refusals.
int answerSeven(zk::db::ProcCall& call) {
    call.yield({zk::db::DBValue(7LL)});
    return zk::db::DB_OK;
}

TEST_F(AgingRuleExtendedTest, AnUpdateRefusedForAnotherReasonAnswersItAndWritesNothing) {
    storeRules("(7, 30, 4)");
    const auto real = zk::db::replaceProcedure("archAgingRuleExtendedUpdate", &answerSeven);
    zk::log::Capture log;
    AMAgingRuleExtended rules(kCopy, nullptr);
    ASSERT_EQ(rules.setRules({rule(60, 8)}), 0);
    // The procedure's unexpected code reaches the caller unchanged and is logged together with the
    // copy.
    EXPECT_EQ(rules.updateAgingRule(), 7);
    zk::db::replaceProcedure("archAgingRuleExtendedUpdate", real);
    EXPECT_TRUE(log.contains("Unexpected error code [7] from ArchAgingRuleExtendedUpdate stored procedure for copy [7]"));
    EXPECT_EQ(storedRules(), "4:30:0:0");
}

TEST_F(AgingRuleExtendedTest, AWormCopyRefusesLessRetention) {
    ASSERT_EQ(catalog.exec("UPDATE archGroupCopy SET extendedFlags = " + std::to_string(kWormCopy)), 0);
    storeRules("(7, 30, 4), (7, -1, 64)");
    // 93 stands for a kind that stays but with less retention, 94 for a stored kind missing from
    // the new list. Putting kind 8 in place of kind 4 keeps the number of rules and is still a 94.
    // Days of -1 count as the longest retention, so 3650 in their place is a reduction.
    const struct {
        const char* name;
        std::vector<EXTENDED_Rule_t> rules;
        int expected;
        const char* logged;
    } cases[] = {
        {"fewer days", {rule(20, 4), rule(-1, 64)}, 93, "Reducing retention of a worm storage policy copy [7]"},
        {"an end for without end", {rule(30, 4), rule(3650, 64)}, 93, "Reducing retention"},
        {"a kind dropped", {rule(-1, 64)}, 94, "Less jobs will be retained"},
        {"a kind replaced", {rule(30, 8), rule(-1, 64)}, 94, "Less jobs will be retained"},
    };
    for (const auto& c : cases) {
        zk::log::Capture log;
        AMAgingRuleExtended rules(kCopy, nullptr);
        ASSERT_EQ(rules.setRules(c.rules), 0) << c.name;
        // setRules has accepted the list, so the refusal comes from comparing it with the stored
        // rows, which must stay untouched.
        EXPECT_EQ(rules.updateAgingRule(), c.expected) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
        EXPECT_EQ(storedRules(), "4:30:0:0 64:-1:0:0") << c.name;
        // Not done: the next update asks the procedure again.
        EXPECT_EQ(rules.updateAgingRule(), c.expected) << c.name;
    }
    AMAgingRuleExtended longer(kCopy, nullptr);
    // More is allowed on a WORM copy: kind 4 goes from 30 to 40 days, kind 8 is new and kind 64
    // stays without end.
    ASSERT_EQ(longer.setRules({rule(40, 4), rule(60, 8), rule(-1, 64)}), 0);
    EXPECT_EQ(longer.updateAgingRule(), 0);
    EXPECT_EQ(storedRules(), "4:40:0:0 8:60:0:0 64:-1:0:0");
}

// An update reads and replaces its own copy's rules only, and its list ends
// at the rule of kind 0. Copy 3 keeps kinds 4 and 16 of its own; it is WORM
// while copy 7 is not, then the other way round.
TEST_F(AgingRuleExtendedTest, UpdateKeepsToItsCopyAndItsListEndsAtKindZero) {
    // Copy 3 gets a basic rule as well, so that it is a complete copy and only its flag and its
    // rules tell it apart.
    insertCopy(catalog, {3});
    insertBasicRule(catalog, {3});
    storeRules("(3, 30, 4), (3, 90, 16), (7, 60, 8)");
    // The CASE flags one copy and clears all others in a single statement, so calling it again
    // moves the flag instead of adding a second WORM copy.
    const auto setWorm = [&](int copyId) {
        ASSERT_EQ(catalog.exec("UPDATE archGroupCopy SET extendedFlags = CASE id WHEN " + std::to_string(copyId) +
                               " THEN " + std::to_string(kWormCopy) + " ELSE 0 END"),
                  0);
    };
    const auto copy3Rules = [&] {
        return catalog.text("SELECT group_concat(retentionRule || ':' || retentionDays, ' ') FROM"
                            " (SELECT * FROM archAgingRuleExtended WHERE copyId = 3 ORDER BY retentionRule)");
    };
    setWorm(3);
    AMAgingRuleExtended rules(kCopy, nullptr);
    // Held against copy 3's rows this list would be refused, since kind 4 falls from 30 to 20 days
    // and kind 16 is missing. Held against copy 7's it drops kind 8, which is allowed without
    // WORM.
    ASSERT_EQ(rules.setRules({rule(20, 4), rule(30, 0), rule(90, 8)}), 0);
    EXPECT_EQ(rules.updateAgingRule(), 0) << "copy 7 is not WORM";
    // The list ended at kind 0, so the kind 8 behind it was not stored, and copy 7's old row of 60
    // days is gone too.
    EXPECT_EQ(storedRules(), "4:20:0:0");
    EXPECT_EQ(copy3Rules(), "4:30 16:90");

    setWorm(kCopy);
    AMAgingRuleExtended worm(kCopy, nullptr);
    // Copy 7 now holds kind 4 with 20 days, so the same rule again reduces nothing. Comparing with
    // copy 3's 30 days or its kind 16 would bring a refusal.
    ASSERT_EQ(worm.setRules({rule(20, 4)}), 0);
    EXPECT_EQ(worm.updateAgingRule(), 0) << "copy 7 keeps its kinds; copy 3's are not its own";
    EXPECT_EQ(copy3Rules(), "4:30 16:90");
}

// A copy too wide for its column names no rules: copy 7's are neither read,
// written nor deleted, and the answers are those for a copy without rules.
TEST_F(AgingRuleExtendedTest, ACopyTooWideForItsColumnNamesNoRules) {
    storeRules("(7, 30, 4), (7, 90, 8)");
    // 2^32 + 7 is 4294967303, whose low 32 bits are 7. If the number were cut to 32 bits, all the
    // calls below would land on copy 7's rows.
    AMAgingRuleExtended rules((1UL << 32) + kCopy, nullptr);
    EXPECT_EQ(rules.lookupAgingRule(), 1);
    EXPECT_TRUE(kindsOf(rules).empty());
    ASSERT_EQ(rules.setRules({rule(20, 4)}), 0);
    // The same 2 as for a copy without a basic rule; the update after it answers alike.
    EXPECT_EQ(rules.createAgingRule(), 2);
    EXPECT_EQ(rules.updateAgingRule(), 2);
    EXPECT_EQ(rules.deleteAgingRule(), -1);
    EXPECT_EQ(storedRules(), "4:30:0:0 8:90:0:0");
}

TEST_F(AgingRuleExtendedTest, DeleteRemovesTheCopysRowsAndFailsWithoutAny) {
    storeRules("(7, 30, 4), (7, 90, 8)");
    AMAgingRuleExtended rules(kCopy, nullptr);
    ASSERT_EQ(rules.lookupAgingRule(), 0);
    EXPECT_EQ(rules.deleteAgingRule(), 0);
    EXPECT_EQ(storedRules(), "");
    // Deleting also empties the list in memory, not just the table.
    EXPECT_TRUE(kindsOf(rules).empty());
    // With no rows left to remove, a delete counts as a failure.
    EXPECT_EQ(rules.deleteAgingRule(), -1);
}

TEST_F(AgingRuleExtendedTest, InTheCallersTransactionNothingIsCommittedOrRolledBack) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    AMAgingRuleExtended rules(kCopy, &tran);
    ASSERT_EQ(rules.setRules({rule(30, 4)}), 0);
    ASSERT_EQ(rules.createAgingRule(), 0);
    // The create before this was successful, yet the update below still runs: being done with one
    // does not block the other.
    ASSERT_EQ(rules.setRules({rule(60, 8)}), 0);
    ASSERT_EQ(rules.updateAgingRule(), 0);
    // A second object on the same transaction sees the uncommitted replacement, kind 8 instead of
    // kind 4.
    AMAgingRuleExtended reader(kCopy, &tran);
    ASSERT_EQ(reader.lookupAgingRule(), 0);
    EXPECT_EQ(kindsOf(reader), (std::vector<int64_t>{8}));
    ASSERT_EQ(rules.deleteAgingRule(), 0);
    EXPECT_TRUE(tran.isActive());
    // The rollback undoes the delete as well, so a row that one of the earlier steps had committed
    // would reappear in the check after it.
    ASSERT_EQ(tran.rollbackTran(), 0);
    EXPECT_EQ(storedRules(), "");
}

TEST_F(AgingRuleExtendedTest, DatabaseFailuresRollTheOwnTransactionBack) {
    storeRules("(7, 30, 4)");
    // The member pointer lets one loop drive all three operations. The object name limits a
    // failing call to that procedure; start and commit have no name to give. The answers differ by
    // operation: a failed start is 2 for create but -1 for update and delete.
    const struct {
        const char* name;
        Point point;
        const char* object;
        int (AMAgingRuleExtended::*operation)();
        int expected;
    } cases[] = {
        {"create, start", Point::Start, "", &AMAgingRuleExtended::createAgingRule, 2},
        {"create, commit", Point::Commit, "", &AMAgingRuleExtended::createAgingRule, kBusy},
        {"update, start", Point::Start, "", &AMAgingRuleExtended::updateAgingRule, -1},
        {"update, procedure", Point::Call, "archAgingRuleExtendedUpdate", &AMAgingRuleExtended::updateAgingRule, 2},
        {"update, commit", Point::Commit, "", &AMAgingRuleExtended::updateAgingRule, -1},
        {"delete, start", Point::Start, "", &AMAgingRuleExtended::deleteAgingRule, -1},
        {"delete, commit", Point::Commit, "", &AMAgingRuleExtended::deleteAgingRule, -1},
    };
    for (const auto& c : cases) {
        AMAgingRuleExtended rules(kCopy, nullptr);
        // Kinds the stored list lacks, so that a create reaches its commit.
        ASSERT_EQ(rules.setRules({rule(60, 8), rule(90, 16)}), 0);
        // Injected only after setRules, right before the operation that is meant to meet it.
        injectNext(c.point, kBusy, c.object);
        EXPECT_EQ((rules.*c.operation)(), c.expected) << c.name;
        // A fault that was not used up must not hit the read below or the next case.
        zk::db::faults::clearAll();
        EXPECT_EQ(storedRules(), "4:30:0:0") << c.name;
    }
    // An insert that meets the key: the rows written before it go too.
    AMAgingRuleExtended duplicate(kCopy, nullptr);
    // Kind 8 comes first and can be inserted; kind 4 then meets the stored row. That only
    // "4:30:0:0" remains shows that the kind 8 row was rolled back.
    ASSERT_EQ(duplicate.setRules({rule(10, 8), rule(20, 4)}), 0);
    EXPECT_EQ(duplicate.createAgingRule(), 2);
    EXPECT_EQ(storedRules(), "4:30:0:0");
}

}  // namespace
