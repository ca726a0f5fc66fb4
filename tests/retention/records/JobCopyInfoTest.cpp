// The job-copy information of a finished backup (its next scheduled full and
// the local midnight of the day it was recorded) and the copied marks of an
// auxiliary-copy job.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "tests/retention/rules/PinnedTime.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"
#include "tests/support/TestCatalog.h"

using retention::test::localTime;

namespace {

using zk::db::faults::Point;

class JobCopyInfo : public zk::test::CatalogTest {
protected:
    long long info(const char* column, int jobId = 50) {
        return catalog.scalar(std::string("SELECT ") + column + " FROM JMJobCopyInfo WHERE jobId = " +
                              std::to_string(jobId));
    }
    long long rows() { return catalog.scalar("SELECT COUNT(*) FROM JMJobCopyInfo"); }
    AuxCopyPruneManager manager;
};

// The next full is asked of the scheduler with both flags 0 and no job.
TEST_F(JobCopyInfo, AsksForTheNextScheduledFullWithoutFlags) {
    zk::test::ProcedureStandIn recording("TM_GetNextScheduleRunTime", &zk::test::recordingBody);
    zk::test::g_recordedInputs.clear();
    zk::test::g_recordedAnswer.clear();
    EXPECT_EQ(manager.createJobCopyInfo(50, 30, 33, 6, 1700000000, 1, 4, nullptr), 0);
    const zk::db::DBRowValues expected{30LL, 1LL, 0LL, 0LL, 0LL};
    ASSERT_EQ(zk::test::g_recordedInputs.size(), 1u);
    EXPECT_EQ(zk::test::g_recordedInputs[0], expected);
}

TEST_F(JobCopyInfo, RecordsTheDayAndTheNextScheduledFull) {
    // Summer time in Berlin ends on 25 October 2026: that day has 25 hours.
    retention::test::PinnedTime time{"Europe/Berlin"};
    struct Case {
        long long now;
        long long midnight;
    };
    for (const Case& c : {Case{localTime(2026, 6, 16, 23, 59), localTime(2026, 6, 16)},
                          Case{localTime(2026, 6, 17, 0, 1), localTime(2026, 6, 17)},
                          Case{localTime(2026, 10, 25, 23, 59), localTime(2026, 10, 25)}}) {
        time.setNow(c.now);
        EXPECT_EQ(manager.createJobCopyInfo(50, 30, 33, 6, 1700000000, 1, 4, nullptr), 0);
        EXPECT_EQ(info("dayStart"), c.midnight);
    }
    EXPECT_EQ(info("nextFullTime"), 0);  // no full scheduled
    EXPECT_EQ(rows(), 1);                // recorded anew, not twice

    ASSERT_EQ(catalog.exec("INSERT INTO TMBackupSchedule (scheduleId, appId, backupLevel, nextRunTime) VALUES "
                           "(1, 30, 1, 1800000000)"),
              0);
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(manager.createJobCopyInfo(51, 30, 33, 6, 1700000000, 1, 4, &tran), 0);
    EXPECT_TRUE(tran.isActive());
    ASSERT_EQ(tran.commitTran(), 0);
    for (const auto& [column, value] :
         {std::pair{"appId", 30LL}, {"appType", 33LL}, {"callerValue", 6LL}, {"startDate", 1700000000LL},
          {"backupLevel", 1LL}, {"fullCycleNum", 4LL}, {"nextFullTime", 1800000000LL}})
        EXPECT_EQ(info(column, 51), value) << column;

    // Recorded again with other values, every column takes them.
    time.setNow(localTime(2026, 6, 18, 12));
    EXPECT_EQ(manager.createJobCopyInfo(51, 31, 34, 7, 1700000100, 2, 5, nullptr), 0);
    for (const auto& [column, value] :
         {std::pair{"appId", 31LL}, {"appType", 34LL}, {"callerValue", 7LL}, {"startDate", 1700000100LL},
          {"backupLevel", 2LL}, {"fullCycleNum", 5LL}, {"nextFullTime", 0LL}, {"dayStart", localTime(2026, 6, 18)}})
        EXPECT_EQ(info(column, 51), value) << column << " recorded again";
}

TEST_F(JobCopyInfo, FailuresBeforeTheCommitAreTwo) {
    for (Point point : {Point::Start, Point::Call}) {
        zk::db::faults::injectNext(point, zk::db::DB_BUSY, point == Point::Call ? "archJobCopyInfoInsert" : "");
        EXPECT_EQ(manager.createJobCopyInfo(50, 30, 33, 6, 1700000000, 1, 4, nullptr), 2);
    }
    zk::db::faults::injectNext(Point::Commit, zk::db::DB_BUSY);
    EXPECT_EQ(manager.createJobCopyInfo(50, 30, 33, 6, 1700000000, 1, 4, nullptr), zk::db::DB_BUSY);
    EXPECT_EQ(rows(), 0);
    ASSERT_EQ(catalog.exec("DROP TABLE TMBackupSchedule"), 0);
    EXPECT_EQ(manager.createJobCopyInfo(50, 30, 33, 6, 1700000000, 1, 4, nullptr), 2);
}

class CopiedMarks : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        // Auxiliary-copy job 9 took jobs 60 (archive files 1 and 2), 61 (file 3) and 66 (none) for
        // copy 3 in deployment 2; job 62 waits for another auxiliary-copy job. Near misses of job
        // 9's: job 63 of deployment 3, job 64 for copy 4, job 65 disallowed, job 67 copied
        // already at 5. Deployment 3 has its own archive file 6 of a job 61 (no copy) and a
        // valid copy of its archive file 2 on copy 3.
        ASSERT_EQ(catalog.exec("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, dataType, "
                               "status, auxCopyJobId, disabled, copiedTime) VALUES (60, 2, 1, 3, 1, 101, 9, 0, 0), "
                               "(61, 2, 1, 3, 1, 102, 9, 0, 0), (62, 2, 1, 3, 1, 101, 8, 0, 0), "
                               "(63, 3, 1, 3, 1, 101, 9, 0, 0), (64, 2, 1, 4, 1, 101, 9, 0, 0), "
                               "(65, 2, 1, 3, 1, 101, 9, 1, 0), (66, 2, 1, 3, 1, 103, 9, 0, 0), "
                               "(67, 2, 1, 3, 1, 100, 9, 0, 5)"),
                  0);
        ASSERT_EQ(catalog.exec("INSERT INTO archFile (id, quadrelId, jobId, isValid) VALUES (1, 2, 60, 1), "
                               "(2, 2, 60, 1), (3, 2, 61, 1), (4, 2, 61, 0), (5, 2, 62, 1), (6, 3, 61, 1), "
                               "(2, 3, 63, 1)"),
                  0);
        ASSERT_EQ(catalog.exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES "
                               "(1, 2, 3, 1), (2, 2, 3, 0), (3, 2, 3, 1), (2, 2, 4, 1), (5, 2, 3, 1), "
                               "(2, 3, 3, 1)"),
                  0);
    }
    long long status(int jobId) {
        return catalog.scalar("SELECT status FROM JMJobDataStats WHERE jobId = " + std::to_string(jobId));
    }
    retention::test::PinnedTime time{"UTC", 1750000000};
    AuxCopyPruneManager manager;
};

TEST_F(CopiedMarks, JobsWithEveryArchiveFileOnTheCopyAreCopied) {
    EXPECT_EQ(manager.markCopiedJobCopies(2, 1, 3, 9), 1);
    EXPECT_EQ(status(60), 101);  // archive file 2 is not valid on copy 3
    EXPECT_EQ(status(61), 100);
    EXPECT_EQ(status(62), 101);  // not this job's
    EXPECT_EQ(status(66), 100);  // nothing to copy
    for (int nearMiss : {63, 64, 65}) EXPECT_EQ(status(nearMiss), 101) << nearMiss;
    EXPECT_EQ(catalog.scalar("SELECT copiedTime FROM JMJobDataStats WHERE jobId = 61"), 1750000000);
    EXPECT_EQ(catalog.scalar("SELECT copiedTime FROM JMJobDataStats WHERE jobId = 67"), 5);

    ASSERT_EQ(catalog.exec("UPDATE archFileCopy SET isValid = 1 WHERE archFileId = 2 AND archCopyId = 3"), 0);
    EXPECT_EQ(manager.markCopiedJobCopies(2, 1, 3, 9), 0);
    EXPECT_EQ(status(60), 100);

    // A job being copied, or in state 103, that still lacks a file is left too.
    ASSERT_EQ(catalog.exec("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 2 AND archCopyId = 3"), 0);
    for (const int state : {102, 103}) {
        ASSERT_EQ(catalog.exec("UPDATE JMJobDataStats SET status = " + std::to_string(state) + " WHERE jobId = 60"), 0);
        EXPECT_EQ(manager.markCopiedJobCopies(2, 1, 3, 9), 1) << state;
        EXPECT_EQ(status(60), state);
    }
}

TEST_F(CopiedMarks, TheProceduresAnswerAndFailures) {
    struct Case {
        zk::db::ProcBody body;
        int expected;
    };
    const Case cases[] = {
        {[](zk::db::ProcCall& call) { call.yield({3LL}); return 0; }, 1},
        {[](zk::db::ProcCall& call) { call.yield({-5LL}); return 0; }, -1},
        {[](zk::db::ProcCall& call) { call.yield({0LL}); return 0; }, 0},
    };
    for (const Case& c : cases) {
        const zk::db::ProcBody before = zk::db::replaceProcedure("markCopiedJobCopies", c.body);
        EXPECT_EQ(manager.markCopiedJobCopies(2, 1, 3, 9), c.expected);
        zk::db::replaceProcedure("markCopiedJobCopies", before);
    }
    zk::db::faults::injectNext(Point::Call, zk::db::DB_BUSY, "markCopiedJobCopies");
    EXPECT_EQ(manager.markCopiedJobCopies(2, 1, 3, 9), -1);
    EXPECT_EQ(status(61), 102);
}

}  // namespace
