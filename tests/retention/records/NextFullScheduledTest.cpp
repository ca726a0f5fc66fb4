// The next scheduled full of a subclient: the earliest next run of its full
// schedules, 0 when it has none, and a database failure reported as -1.
#include <gtest/gtest.h>

#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "tests/support/TestCatalog.h"

namespace {

class NextFullScheduled : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        ASSERT_EQ(catalog.exec("INSERT INTO TMBackupSchedule (scheduleId, appId, backupLevel, nextRunTime) VALUES "
                               "(1, 7, 1, 5000), (2, 7, 1, 4000), (3, 7, 2, 100), (4, 7, 1, 0), (5, 8, 2, 900), "
                               "(6, 10, 1, 3000), (7, 10, 1, 1)"),
                  0);
    }
    AuxCopyPruneManager manager;
};

TEST_F(NextFullScheduled, EarliestFullRunOrNone) {
    struct Case {
        int appId;
        long expected;
    };
    // Subclient 10's earliest full runs at second 1.
    for (const Case& c : {Case{7, 4000}, Case{8, 0}, Case{9, 0}, Case{10, 1}}) {
        long next = -5;
        EXPECT_EQ(manager.getNextFullScheduled(c.appId, true, false, next, nullptr, 0), 0) << c.appId;
        EXPECT_EQ(next, c.expected) << c.appId;
    }
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    long next = 0;
    EXPECT_EQ(manager.getNextFullScheduled(7, false, true, next, &tran, 12), 0);
    EXPECT_EQ(next, 4000);
    EXPECT_TRUE(tran.isActive());  // the caller's transaction is left to the caller
}

TEST_F(NextFullScheduled, DatabaseFailureIsMinusOneWithTheTimeCleared) {
    ASSERT_EQ(catalog.exec("DROP TABLE TMBackupSchedule"), 0);
    long next = 77;
    EXPECT_EQ(manager.getNextFullScheduled(7, true, false, next, nullptr, 0), -1);
    EXPECT_EQ(next, 0);
}

}  // namespace
