// Manual retention of a job on a copy, with the jobs linked to it as children:
// all of them change in one transaction, or none.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "platform/db/DBFaults.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

// Beyond 32 bits: the end time is kept whole.
constexpr long kEndTime = 5000000000L;

class ManualRetention : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        // Job 20 with children 21 and 22 (and a link row without a child) on copies 3 and 4;
        // job 26 on copy 3 is the child of job 25 only.
        ASSERT_EQ(catalog.exec("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpCopyId, dataType, status, "
                               "disabled) VALUES (20, 2, 3, 1, 100, 1), (21, 2, 3, 1, 100, 0), (22, 2, 3, 1, 100, 0), "
                               "(20, 2, 4, 1, 100, 0), (21, 2, 4, 1, 100, 0), (26, 2, 3, 1, 100, 0)"),
                  0);
        ASSERT_EQ(catalog.exec("INSERT INTO JMJobDataLink (quadrelId, parentJobId, childJobId) VALUES "
                               "(2, 20, 0), (2, 20, 21), (2, 20, 22), (3, 20, 23), (2, 25, 26)"),
                  0);
    }
    long long marks(int jobId, int copyId) {
        return catalog.scalar("SELECT (disabled & 2) * 10000000000 + manualRetentionEndTime FROM JMJobDataStats "
                              "WHERE jobId = " + std::to_string(jobId) + " AND archGrpCopyId = " +
                              std::to_string(copyId));
    }
    static constexpr long long kHeld = 2 * 10000000000LL + kEndTime;
    AuxCopyPruneManager manager;
};

TEST_F(ManualRetention, HoldsAndReleasesTheJobWithItsChildren) {
    EXPECT_EQ(manager.setJobRetention(20, 2, 3, kEndTime, nullptr), 0);
    for (int job : {20, 21, 22}) EXPECT_EQ(marks(job, 3), kHeld) << job;
    EXPECT_EQ(marks(20, 4), 0);
    EXPECT_EQ(marks(26, 3), 0);
    EXPECT_EQ(catalog.scalar("SELECT disabled FROM JMJobDataStats WHERE jobId = 20 AND archGrpCopyId = 3"), 3);
    EXPECT_EQ(catalog.scalar("SELECT disabled FROM JMJobDataStats WHERE jobId = 21 AND archGrpCopyId = 3"), 2);

    // Held on their own, the release leaves them: job 26, job 20 on copy 4 and job 20 of deployment 5.
    ASSERT_EQ(catalog.exec("UPDATE JMJobDataStats SET disabled = disabled | 2, manualRetentionEndTime = 7"
                           " WHERE jobId = 26 OR (jobId = 20 AND archGrpCopyId = 4);"
                           "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpCopyId, dataType, status, disabled,"
                           " manualRetentionEndTime) VALUES (20, 5, 3, 1, 100, 2, 7)"),
              0);
    EXPECT_EQ(manager.resetJobRetention(20, 2, 3, nullptr), 0);
    for (int job : {21, 22}) EXPECT_EQ(marks(job, 3), 0) << job;
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE jobId = 20 AND quadrelId = 2"
                             " AND archGrpCopyId = 3 AND disabled = 1 AND manualRetentionEndTime = 0"),
              1);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE disabled = 2 AND manualRetentionEndTime = 7"),
              3);

    // Job 2^31 + 40 on copy 2^31 + 9, with child 41: the negative numbers their columns hold.
    const std::string job = std::to_string(INT32_MIN + 40), copy = std::to_string(INT32_MIN + 9);
    ASSERT_EQ(catalog.exec("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpCopyId, dataType, status, disabled)"
                           " VALUES (" + job + ", 2, " + copy + ", 1, 100, 0), (41, 2, " + copy + ", 1, 100, 0);"
                           "INSERT INTO JMJobDataLink (quadrelId, parentJobId, childJobId) VALUES (2, " + job + ", 41)"),
              0);
    EXPECT_EQ(manager.setJobRetention(0x80000028L, 2, 0x80000009L, kEndTime, nullptr), 0);
    for (int held : {INT32_MIN + 40, 41}) EXPECT_EQ(marks(held, INT32_MIN + 9), kHeld) << held;
}

TEST_F(ManualRetention, AJobWithoutARowOnTheCopyChangesNothing) {
    // Child 22 has no row on copy 4; job 30 none anywhere.
    EXPECT_EQ(manager.setJobRetention(20, 2, 4, kEndTime, nullptr), zk::db::DB_NO_DATA);
    EXPECT_EQ(marks(20, 4), 0);
    EXPECT_EQ(marks(21, 4), 0);
    EXPECT_EQ(manager.setJobRetention(30, 2, 3, kEndTime, nullptr), zk::db::DB_NO_DATA);

    // Ids too wide for their columns name no row, never job 20 of deployment 2 on copy 3.
    constexpr long kHigh = 1L << 32;
    for (const auto& [job, quadrel, copy] : {std::tuple{kHigh + 20, 2L, 3L}, std::tuple{20L, kHigh + 2, 3L},
                                             std::tuple{20L, 2L, kHigh + 3}}) {
        EXPECT_EQ(manager.setJobRetention(job, quadrel, copy, kEndTime, nullptr), zk::db::DB_NO_DATA);
        for (int marked : {20, 21, 22}) EXPECT_EQ(marks(marked, 3), 0) << marked;
    }
}

TEST_F(ManualRetention, FailuresRollTheOwnTransactionBack) {
    for (Point point : {Point::Start, Point::Commit}) {
        zk::db::faults::injectNext(point, zk::db::DB_BUSY);
        EXPECT_EQ(manager.setJobRetention(20, 2, 3, kEndTime, nullptr), zk::db::DB_BUSY);
        EXPECT_EQ(marks(20, 3), 0);
    }
    zk::db::faults::injectAfter(Point::Fetch, 1, zk::db::DB_BUSY);  // the second link row
    EXPECT_EQ(manager.setJobRetention(20, 2, 3, kEndTime, nullptr), zk::db::DB_BUSY);
    for (int job : {20, 21, 22}) EXPECT_EQ(marks(job, 3), 0) << job;
}

TEST_F(ManualRetention, TheCallersTransactionIsLeftToTheCaller) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(manager.setJobRetention(20, 2, 4, kEndTime, &tran), zk::db::DB_NO_DATA);
    EXPECT_TRUE(tran.isActive());
    EXPECT_EQ(manager.setJobRetention(20, 2, 3, kEndTime, &tran), 0);
    EXPECT_TRUE(tran.isActive());
    tran.rollbackTran();
    EXPECT_EQ(marks(20, 3), 0);
}

}  // namespace
