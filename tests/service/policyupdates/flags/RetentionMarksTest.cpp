// The calendar mark on retention rules and the media extended-retention
// refresh, with their failures.
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

constexpr const char* kProcedure = "MMS2UpdateMediaExtRetFlag";

// Copies 100 and 101 keep time by calendar 7, copy 102 by calendar 8; every
// copy has a retention rule.
class RetentionMarks : public zk::test::CatalogTest {
public:
    // The starting flags 1, 2 and 0 tell a bit being set from a number being added or overwritten,
    // and copy 102 under calendar 8 shows whether a mark strays to another calendar.
    void SetUp() override {
        ASSERT_EQ(catalog.exec("INSERT INTO archGroupCopy (id, archGroupId, copy, name, calendarId) VALUES"
                               " (100, 10, 1, 'a', 7), (101, 10, 2, 'b', 7), (102, 10, 3, 'c', 8);"
                               "INSERT INTO archAgingRule (copyId, flags) VALUES (100, 1), (101, 2), (102, 0)"),
                  0);
    }

    // The retention-rule flags of copies 100, 101 and 102.
    std::string ruleFlags() const {
        // The inner query sorts by copy id, so a position in the text stands for a copy: "3,2,0"
        // means 3 for copy 100, 2 for 101 and 0 for 102.
        return catalog.text("SELECT group_concat(flags, ',') FROM (SELECT flags FROM archAgingRule ORDER BY copyId)");
    }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

TEST_F(RetentionMarks, TheCalendarMarksTheRulesOfItsCopiesOnly) {
    // The mark is bit 2, set by OR: copy 100 goes from 1 to 3, while copy 101 already holds 2 and
    // stays at 2.
    EXPECT_EQ(hx.markCopyDirtyByCalendar(7, nullptr), 0);
    EXPECT_EQ(ruleFlags(), "3,2,0");
    EXPECT_EQ(hx.markCopyDirtyByCalendar(9, nullptr), 0) << "a calendar that no copy uses";
    // Cut to 32 bits this id would be 8 and would mark copy 102, so the unchanged 0 in the next
    // check shows that the id is not truncated.
    EXPECT_EQ(hx.markCopyDirtyByCalendar((1ul << 32) + 8, nullptr), 0) << "an id too wide names no calendar";
    EXPECT_EQ(ruleFlags(), "3,2,0");
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    // Calendar 8 does match copy 102, so the unchanged text means that the mark waits inside tran,
    // out of sight of the catalog's own read. After the rollback nothing of it may appear.
    EXPECT_EQ(hx.markCopyDirtyByCalendar(8, &tran), 0);
    EXPECT_EQ(ruleFlags(), "3,2,0") << "the caller's transaction is not committed";
    tran.rollbackTran();
    EXPECT_EQ(ruleFlags(), "3,2,0");
}

TEST_F(RetentionMarks, AFailedMarkIsReportedAndRolledBack) {
    // An injected fault hits the next operation at its point. A failed start is answered with 2,
    // whereas a failed commit hands back the database's own code, 1025.
    zk::db::faults::injectNext(Point::Start, 1025);
    EXPECT_EQ(hx.markCopyDirtyByCalendar(7, nullptr), 2);
    EXPECT_TRUE(log.contains("Error starting transaction: "));
    zk::db::faults::injectNext(Point::Commit, 1025);
    EXPECT_EQ(hx.markCopyDirtyByCalendar(7, nullptr), 1025);
    EXPECT_TRUE(log.contains("Error committing transaction: [1025, "));
    // Only the rule of copy 101 refuses the update. Copy 100 belongs to the same calendar, so its
    // flags still being 1 afterwards shows that no part of the mark is kept.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE UPDATE ON archAgingRule WHEN OLD.copyId = 101 BEGIN"
                           " SELECT RAISE(ABORT, 'refused'); END"),
              0);
    EXPECT_NE(hx.markCopyDirtyByCalendar(7, nullptr), 0);
    EXPECT_TRUE(log.contains("for calendarId [7]: refused"));
    EXPECT_EQ(ruleFlags(), "1,2,0");
    // The log is not cleared in this test, so the check covers the lines of all three failures.
    for (const auto& line : log.lines()) EXPECT_EQ(line.tag, "ArMgrHX::markCopyDirtyByCalendar");
}

int noRow(zk::db::ProcCall&) { return zk::db::DB_OK; }
// The 5 in the row must be ignored: the refresh answers 0 because a row came back, whatever it
// holds.
int errorCodeRow(zk::db::ProcCall& call) {
    call.yield({5LL});
    return zk::db::DB_OK;
}
int failing(zk::db::ProcCall& call) {
    call.setError("media manager down");
    return 1025;
}

TEST_F(RetentionMarks, TheMediaRefreshCountsOnlyWhetherARowCameBack) {
    EXPECT_EQ(hx.updateMediaExtRetFlag(), 0);
    const struct {
        const char* name;
        zk::db::ProcBody body;
        int status;
        const char* logged;
    } cases[] = {
        {"no row", &noRow, 100, "Failed with error [100]: "},
        {"a row with an error code", &errorCodeRow, 0, nullptr},
        {"a failing procedure", &failing, 1025, "Failed with error [1025]: media manager down"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects exactly one line or none, so lines of the case before must be gone.
        log.clear();
        zk::test::ProcedureStandIn standIn(kProcedure, c.body);
        EXPECT_EQ(hx.updateMediaExtRetFlag(), c.status);
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].tag, "ArMgrHX::updateMediaExtRetFlag");
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

}  // namespace
