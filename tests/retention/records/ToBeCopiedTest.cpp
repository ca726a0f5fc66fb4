// The to-be-copied jobs of a copy (statuses 101 to 103, not disabled there),
// newest first, and their claim by an auxiliary-copy job.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <string>

#include "platform/db/DBFaults.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

// Fixture whose six rows each probe one condition of the selection. Job 11 drops out through
// disabled 1, job 13 through status 100 and job 14 through its copy, while job 15 shows that
// disabled 2 does not keep a job out.
class ToBeCopied : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        // Copy 3: 10, 12 and 15 (held by manual retention) to be copied, 11 disabled there, 13 copied;
        // 14 waits for copy 4.
        ASSERT_EQ(catalog.exec("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpCopyId, dataType, status, "
                               "disabled) VALUES (10, 2, 3, 1, 101, 0), (12, 2, 3, 1, 103, 0), (11, 2, 3, 1, 102, 1), "
                               "(13, 2, 3, 1, 100, 0), (14, 2, 4, 1, 101, 0), (15, 2, 3, 1, 102, 2)"),
                  0);
    }
    // No insert here names auxCopyJobId, so an unclaimed job is expected to read 0.
    long long claimedBy(int jobId) {
        return catalog.scalar("SELECT auxCopyJobId FROM JMJobDataStats WHERE jobId = " + std::to_string(jobId));
    }
    AuxCopyPruneManager manager;
};

TEST_F(ToBeCopied, ListsAndClaimsTheWaitingJobsOfTheCopy) {
    // The 99 must be gone afterwards: the call replaces the list's content instead of appending to
    // it.
    std::list<long> jobs{99};
    EXPECT_EQ(manager.getToBeCopiedJobsByCopy(3, jobs), 0);
    EXPECT_EQ(jobs, (std::list<long>{15, 12, 10}));

    EXPECT_EQ(manager.setAuxCopyJobId(77, 3, nullptr), 0);
    for (const auto& [job, claim] : {std::pair{10, 77}, {12, 77}, {15, 77}, {11, 0}, {13, 0}, {14, 0}})
        EXPECT_EQ(claimedBy(job), claim) << job;

    // No waiting job is a success for the listing, which empties the list, but DB_NO_DATA for the
    // claim.
    EXPECT_EQ(manager.getToBeCopiedJobsByCopy(5, jobs), 0);
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(manager.setAuxCopyJobId(78, 5, nullptr), zk::db::DB_NO_DATA);

    // Copy 2^31 + 3 is the negative number its column holds, widened with its sign or not.
    ASSERT_EQ(catalog.exec("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpCopyId, dataType, status, disabled)"
                           " VALUES (16, 2, " + std::to_string(INT32_MIN + 3) + ", 1, 101, 0)"),
              0);
    // 0x80000003 is 2147483651; less 2^32 it is -2147483645, which is INT32_MIN + 3. Both
    // spellings must therefore find job 16.
    for (const long copy : {0x80000003L, static_cast<long>(INT32_MIN + 3)}) {
        EXPECT_EQ(manager.getToBeCopiedJobsByCopy(copy, jobs), 0);
        EXPECT_EQ(jobs, std::list<long>{16}) << copy;
    }
}

TEST_F(ToBeCopied, TheCallersTransactionIsLeftToTheCaller) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(manager.setAuxCopyJobId(77, 4, &tran), 0);
    // Claiming nothing must not end the caller's transaction either, hence the isActive check
    // after it.
    EXPECT_EQ(manager.setAuxCopyJobId(78, 5, &tran), zk::db::DB_NO_DATA);
    EXPECT_TRUE(tran.isActive());
    tran.rollbackTran();
    // Job 14 was claimed for 77 above. Reading 0 after the rollback shows that the claim ran
    // inside tran and was not committed.
    EXPECT_EQ(claimedBy(14), 0);
}

TEST_F(ToBeCopied, FailuresAreReturnedAndNothingIsClaimed) {
    // A failed start comes before the update, a failed commit after it, so the second case also
    // needs the claim undone.
    for (Point point : {Point::Start, Point::Commit}) {
        zk::db::faults::injectNext(point, zk::db::DB_BUSY);
        EXPECT_EQ(manager.setAuxCopyJobId(77, 3, nullptr), zk::db::DB_BUSY);
        EXPECT_EQ(claimedBy(10), 0);
    }
    // The claim itself is refused: the update's code, nothing claimed.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuseClaim BEFORE UPDATE ON JMJobDataStats"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    zk::log::Capture log;
    const int refused = manager.setAuxCopyJobId(77, 3, nullptr);
    EXPECT_NE(refused, 0);
    // DB_NO_DATA would tell the caller that no job is waiting, so a refused update has to answer
    // something else.
    EXPECT_NE(refused, zk::db::DB_NO_DATA);
    EXPECT_TRUE(log.contains("Failed to set AuxCopyJobId [77] for to-be-copied jobs on copy [3] with error ["));
    EXPECT_EQ(claimedBy(10), 0);
    ASSERT_EQ(catalog.exec("DROP TRIGGER refuseClaim"), 0);
    std::list<long> jobs;
    // One fetch gets through and delivers job 15, the newest; the second one fails.
    zk::db::faults::injectAfter(Point::Fetch, 1, zk::db::DB_BUSY);
    EXPECT_EQ(manager.getToBeCopiedJobsByCopy(3, jobs), zk::db::DB_BUSY);
    EXPECT_EQ(jobs, (std::list<long>{15}));  // what was fetched before the failure stays
}

}  // namespace
