// initialize of a data verification on the catalogue: the archive-check
// marks of the attempt (media, expired checks, the time window) choose the
// jobs whose chunks become the job's work rows; the attempt's options and a
// later call of the attempt populate nothing.
#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/verifysetup/SetupHandler.h"
#include "tests/support/ProcedureStandIn.h"

namespace verifytest {
namespace {

constexpr int kExpiredOnly = 2;
constexpr int kMedium = 60;
constexpr long long kDay = 86400;

// The window marks as the catalogue hears them, passed on to its own body.
zk::db::ProcBody g_byTimeBody = nullptr;
std::vector<zk::db::DBRowValues> g_byTimeCalls;
int recordedByTime(zk::db::ProcCall& call) {
    g_byTimeCalls.push_back(call.inputs());
    return g_byTimeBody(call);
}

// The inserts of the work rows as the catalogue hears them, passed on to its own body.
zk::db::ProcBody g_insertBody = nullptr;
std::vector<zk::db::DBRowValues> g_insertCalls;
int recordedInsert(zk::db::ProcCall& call) {
    g_insertCalls.push_back(call.inputs());
    return g_insertBody(call);
}

class InitializeTest : public VerifyTest {
protected:
    // Two finished backups on the primary copy, a day apart: job 1001 with
    // two chunks, job 1002 with one, all on volume 500 of medium 60.
    InitializeTest() {
        subclient(5);
        backup(1001, 5, now() - 2 * kDay);
        backup(1002, 5, now() - kDay);
        archiveFile(1, 1001, 5, {{7001, 1}, {7002, 2}});
        archiveFile(2, 1002, 5, {{7003, 1}});
        exec("UPDATE MMVolume SET MediaId = 60 WHERE VolumeId = 500");
        verifyJob();
    }
    static long long now() { return zk::seams::nowSeconds(); }
    bool initialize(int populateOption = 0, bool newAttempt = true) {
        return setup.initialize(kVerifyJob, AMChunkVerifyHandler::kDataVerification, populateOption, kVerifyOpType,
                                newAttempt);
    }
    std::vector<long long> verifiedChunks() {
        std::vector<long long> chunks;
        for (long long chunk : {7001, 7002, 7003})
            if (catalog.scalar("SELECT COUNT(*) FROM archChunkToVerify2 WHERE ArchChunkId = " + std::to_string(chunk) +
                               " AND segmentId > 0 AND Status = 0") > 0)
                chunks.push_back(chunk);
        return chunks;
    }

    SetupHandler setup;
};

TEST_F(InitializeTest, MediaOfTheJobMarkTheirJobs) {
    g_insertBody = zk::db::findProcedure("archChunkToVerify2Insert");
    g_insertCalls.clear();
    zk::test::ProcedureStandIn insert("archChunkToVerify2Insert", &recordedInsert);
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kVerifySelectionOption, 0));
    ASSERT_TRUE(EvTask::seedTaskOptionTexts(kVerifyJob, kMediaListOption, {mediaText(kMedium)}));
    ASSERT_TRUE(initialize());
    // A new attempt for every backup: job, copy, selection, new attempt, skip new backups, pick new backups.
    EXPECT_EQ(g_insertCalls, (std::vector<zk::db::DBRowValues>{{950LL, 10LL, 1LL, 1LL, 0LL, 0LL}}));
    EXPECT_EQ(verifiedChunks(), (std::vector<long long>{7001, 7002, 7003}));
    EXPECT_TRUE(setup.isChunksInserted());
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE archCheckStatus & 1 = 1"), 2);
}

// A job on every copy of the policy marks and populates each copy the
// copy properties name, never a copy 0.
TEST_F(InitializeTest, AJobOnEveryCopyWorksOnEachCopyOfThePolicy) {
    verifyJob(0);
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kVerifySelectionOption, 0));
    ASSERT_TRUE(EvTask::seedTaskOptionTexts(kVerifyJob, kMediaListOption, {mediaText(kMedium)}));
    ASSERT_TRUE(initialize());
    EXPECT_EQ(verifiedChunks(), (std::vector<long long>{7001, 7002, 7003}));
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE archCheckStatus & 1 = 1"), 2);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkToVerify2 WHERE CopyId <> 10"), 0);
}

// A medium too wide for its column names no medium: no job is marked, never
// those on the medium of its low half.
TEST_F(InitializeTest, AMediumTooWideForItsColumnMarksNoJob) {
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kVerifySelectionOption, 0));
    ASSERT_TRUE(EvTask::seedTaskOptionTexts(kVerifyJob, kMediaListOption, {mediaText((1LL << 32) + kMedium)}));
    ASSERT_TRUE(initialize());
    EXPECT_TRUE(verifiedChunks().empty());
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE archCheckStatus & 1 = 1"), 0);
}

// A check stays valid one week (period 1 of type 2, unlike the policy's id 1):
// job 1001's, ten days old, expired; job 1002's, three days old, did not.
TEST_F(InitializeTest, ExpiredChecksMarkTheirJobs) {
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kVerifySelectionOption, kExpiredOnly));
    exec("UPDATE archGroupCopy SET archCheckValidPeriod = 1, archCheckValidPeriodType = 2 WHERE id = 10");
    exec("UPDATE JMJobDataStats SET archCheckEndTime = " + std::to_string(now() - 10 * kDay) + " WHERE jobId = 1001");
    exec("UPDATE JMJobDataStats SET archCheckEndTime = " + std::to_string(now() - 3 * kDay) + " WHERE jobId = 1002");
    ASSERT_TRUE(initialize());
    EXPECT_EQ(verifiedChunks(), (std::vector<long long>{7001, 7002}));
}

// A copy without a valid period has no check that expires.
TEST_F(InitializeTest, ACopyWithoutAValidPeriodHasNoExpiredCheck) {
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kVerifySelectionOption, kExpiredOnly));
    exec("UPDATE archGroupCopy SET archCheckValidPeriod = 0, archCheckValidPeriodType = 1 WHERE id = 10");
    exec("UPDATE JMJobDataStats SET archCheckEndTime = " + std::to_string(now() - 10 * kDay));
    ASSERT_TRUE(initialize());
    EXPECT_TRUE(verifiedChunks().empty());
}

// A job whose parameters cannot be read (an unknown selection) ends before its marks.
TEST_F(InitializeTest, AJobWhoseParametersCannotBeReadEndsBeforeItsMarks) {
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kVerifySelectionOption, 3));
    ASSERT_TRUE(EvTask::seedTaskOptionTexts(kVerifyJob, kMediaListOption, {mediaText(kMedium)}));
    EXPECT_FALSE(initialize());
    EXPECT_EQ(workRows(), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE archCheckStatus <> 0"), 0);
}

TEST_F(InitializeTest, MediaListLeavesExpiredChecksUnmarked) {
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kVerifySelectionOption, 1));  // to be verified and expired
    ASSERT_TRUE(EvTask::seedTaskOptionTexts(kVerifyJob, kMediaListOption, {mediaText(kMedium)}));
    exec("UPDATE archGroupCopy SET archCheckValidPeriod = 1, archCheckValidPeriodType = 1 WHERE id = 10");
    exec("UPDATE JMJobDataStats SET archCheckEndTime = " + std::to_string(now() - 10 * kDay));
    ASSERT_TRUE(initialize());
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE archCheckStatus & 8 = 8"), 0);
    EXPECT_EQ(verifiedChunks().size(), 3u);
}

TEST_F(InitializeTest, WindowOfABatchedJobMarksTheJobsItHolds) {
    g_byTimeBody = zk::db::findProcedure("archSetToBeVerifiedJobsByTime");
    g_byTimeCalls.clear();
    zk::test::ProcedureStandIn byTime("archSetToBeVerifiedJobsByTime", &recordedByTime);
    const long long from = now() - kDay - 60;
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kVerifySelectionOption, 0));
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kVerifyFromOption, from));
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kBatchingOption, 1));
    ASSERT_TRUE(initialize());
    EXPECT_EQ(verifiedChunks(), (std::vector<long long>{7003}));
    // Policy, copy, the window open at its end, set the marks, on every job.
    EXPECT_EQ(g_byTimeCalls, (std::vector<zk::db::DBRowValues>{{1LL, 10LL, from, 0x7fffffffLL, 1LL, 1LL}}));
}

// A batched job marks by time only with a window: an end alone is one, no window is none.
TEST_F(InitializeTest, ABatchedJobMarksByTimeOnlyWithAWindow) {
    g_byTimeBody = zk::db::findProcedure("archSetToBeVerifiedJobsByTime");
    zk::test::ProcedureStandIn byTime("archSetToBeVerifiedJobsByTime", &recordedByTime);
    const long long till = now() - kDay - 60;
    struct Case {
        long long till;  // 0: none
        std::vector<zk::db::DBRowValues> calls;
    };
    const Case cases[] = {{0, {}}, {till, {{1LL, 10LL, 0LL, till, 1LL, 1LL}}}};
    int jobId = kVerifyJob;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.till);
        g_byTimeCalls.clear();
        verifyJob(kPrimary, 0, ++jobId);
        ASSERT_TRUE(EvTask::seedTaskOption(jobId, kVerifySelectionOption, 0));
        ASSERT_TRUE(EvTask::seedTaskOption(jobId, kBatchingOption, 1));
        if (c.till) ASSERT_TRUE(EvTask::seedTaskOption(jobId, kVerifyTillOption, c.till));
        SetupHandler handler;
        ASSERT_TRUE(handler.initialize(jobId, AMChunkVerifyHandler::kDataVerification, 0, kVerifyOpType, true));
        EXPECT_EQ(g_byTimeCalls, c.calls);
    }
}

TEST_F(InitializeTest, WindowWithoutBatchingMarksNothing) {
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kVerifySelectionOption, 0));
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kVerifyFromOption, now() - kDay - 60));
    ASSERT_TRUE(initialize());
    EXPECT_TRUE(verifiedChunks().empty());
    EXPECT_FALSE(setup.isChunksInserted());
}

TEST_F(InitializeTest, FailedMediaMarkFailsTheAttempt) {
    ASSERT_TRUE(EvTask::seedTaskOptionTexts(kVerifyJob, kMediaListOption, {mediaText(kMedium)}));
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "SetArchCheckStatusByMedia");
    EXPECT_FALSE(initialize());
    EXPECT_EQ(setup.pendingReason(), kDatabaseFailureReason);
    EXPECT_EQ(setup.getErrorCode(), kDatabaseFailureCode);
    EXPECT_EQ(workRows(), 0);
}

TEST_F(InitializeTest, PopulateOptionAndLaterCallsPopulateNothing) {
    ASSERT_TRUE(EvTask::seedTaskOptionTexts(kVerifyJob, kMediaListOption, {mediaText(kMedium)}));
    ASSERT_TRUE(initialize(1));
    ASSERT_TRUE(initialize(0, false));
    EXPECT_EQ(workRows(), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE archCheckStatus <> 0"), 0);
    EXPECT_EQ(setup.progressCalls, 0);
}

TEST_F(InitializeTest, FailedPopulationFailsTheAttempt) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archChunkToVerify2Insert");
    EXPECT_FALSE(initialize());
    EXPECT_EQ(setup.pendingReason(), kDatabaseFailureReason);
    EXPECT_EQ(setup.getErrorCode(), kDatabaseFailureCode);
}

}  // namespace
}  // namespace verifytest
