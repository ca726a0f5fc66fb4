// Archive-check marks: the state-to-bit map, each operation on a few job
// copies, the expiry cut-off and the failure paths.
//
// Copy 5 of storage policy 1 holds jobs 11, 12 and 13 (deployment 2), which
// started at 1000, 2000 and 3000; job 13 was checked at 500; job 14 is still
// to be copied there; job 11 carries bits above its marks (768) and also lies
// on copy 6. Medium 40 holds a chunk of job 11 on copy 5 and one of job 12 on
// copy 6; medium 41 one of job 12 on copy 5.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "platform/seams/Seams.h"
#include "retention/archivecheck/ArchiveCheckManager.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"
#include "tests/support/TestCatalog.h"
#include "tests/support/TimeZone.h"

namespace {

using zk::db::DBRowValues;
using zk::db::ProcCall;
using zk::test::ProcedureStandIn;

constexpr long long kNow = 1774864800;  // 2026-03-30 12:00 in Berlin, the day after summer time began

// What stand-in bodies saw and answer.
std::vector<DBRowValues>& g_inputs = zk::test::g_recordedInputs;
DBRowValues& g_answer = zk::test::g_recordedAnswer;
using zk::test::recordingBody;

std::vector<long long> numbers(const DBRowValues& row) {
    std::vector<long long> out;
    for (const auto& value : row) out.push_back(zk::db::asInt64(value));
    return out;
}

class ArchiveCheckTest : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        zk::seams::setWallClock([] { return kNow; });
        g_inputs.clear();
        g_answer.clear();
        sql("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, status, archCheckStatus,"
            " archCheckEndTime) VALUES (11, 2, 1, 5, 100, 768, 0), (12, 2, 1, 5, 100, 0, 0),"
            " (13, 2, 1, 5, 100, 4, 500), (14, 2, 1, 5, 101, 0, 0), (11, 2, 1, 6, 100, 0, 0);"
            "INSERT INTO JMBkpStats (jobId, quadrelId, servStartDate) VALUES"
            " (11, 2, 1000), (12, 2, 2000), (13, 2, 3000), (14, 2, 2500);"
            "INSERT INTO MMVolume (VolumeId, MediaId) VALUES (400, 40), (410, 41);"
            "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (900, 2, 400), (901, 2, 400), (902, 2, 410);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId, jobId)"
            " VALUES (900, 70, 2, 5, 2, 11), (901, 71, 2, 6, 2, 12), (902, 71, 2, 5, 2, 12);");
    }
    void TearDown() override { zk::seams::resetAll(); }


    long long marks(int jobId, int copyId) {
        return catalog.scalar("SELECT archCheckStatus FROM JMJobDataStats WHERE jobId = " + std::to_string(jobId) +
                              " AND archGrpCopyId = " + std::to_string(copyId));
    }
    // The marks of jobs 11 to 14 on copy 5.
    std::vector<long long> copyMarks() { return {marks(11, 5), marks(12, 5), marks(13, 5), marks(14, 5)}; }

    ArchiveCheckManager manager;
};

TEST_F(ArchiveCheckTest, EachStateHasItsBit) {
    const struct {
        ZKArchiveCheckJobState state;
        int bit;
    } cases[] = {{0, 0}, {1, 8}, {2, 0}, {3, 1}, {4, 0}, {5, 2}, {6, 4}, {7, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(ArchiveCheckManager::GetArchiveCheckBitMask(c.state), c.bit) << c.state;
    EXPECT_STREQ(manager.getClassName(), "ArchiveCheckManager");
}

// A state replaces the low eight bits of the job's marks on that copy only
// and keeps the others; only the to-be-verified state picks the job, and
// picked is never cleared.
TEST_F(ArchiveCheckTest, MarksOneJobOfACopy) {
    const struct {
        ZKArchiveCheckJobState state;
        bool pickedBefore;
        long long marks;
        bool picked;
    } cases[] = {
        {3, false, 768 | 1, true}, {5, false, 768 | 2, false}, {6, true, 768 | 4, true},
        {1, false, 768 | 8, false}, {7, false, 768, false},
    };
    for (const auto& c : cases) {
        bool picked = c.pickedBefore;
        EXPECT_EQ(manager.SetArchiveCheckStatusByJob(11, 2, 5, c.state, picked), 0) << c.state;
        EXPECT_EQ(marks(11, 5), c.marks) << c.state;
        EXPECT_EQ(picked, c.picked) << c.state;
    }
    EXPECT_EQ(marks(11, 6), 0);

    bool picked = false;  // a job without rows on the copy is not picked
    EXPECT_EQ(manager.SetArchiveCheckStatusByJob(11, 3, 5, 3, picked), 0);
    EXPECT_FALSE(picked);
}

TEST_F(ArchiveCheckTest, MarksTheJobsOfACopyOnAMedium) {
    EXPECT_EQ(manager.SetArchiveCheckStatusByMedia(40, 3, 9, 5), 0);  // copy 5 is not of storage policy 9
    EXPECT_EQ(copyMarks(), (std::vector<long long>{768, 0, 4, 0}));
    EXPECT_EQ(manager.SetArchiveCheckStatusByMedia(40, 3, 1, 5), 0);
    EXPECT_EQ(copyMarks(), (std::vector<long long>{768 | 1, 0, 4, 0}));
    EXPECT_EQ(marks(11, 6), 0);
    EXPECT_EQ(manager.SetArchiveCheckStatusByMedia(41, 6, 1, 5), 0);
    EXPECT_EQ(copyMarks(), (std::vector<long long>{768 | 1, 4, 4, 0}));
}

// Each call marks the job copies it names and no twin of another
// deployment, copy or policy: job 12 also runs on deployment 3 (started at
// 9000) and lies on copy 6; chunk 903 of deployment 2, on medium 42, holds
// data of job 12 of deployment 3, and chunk 903 of deployment 3 lies on
// medium 40.
TEST_F(ArchiveCheckTest, EachCallKeepsToItsJobsDeploymentAndCopy) {
    sql("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, status, archCheckStatus,"
        " archCheckEndTime) VALUES (12, 3, 1, 5, 100, 0, 0), (12, 2, 1, 6, 100, 0, 0);"
        "INSERT INTO JMBkpStats (jobId, quadrelId, servStartDate) VALUES (12, 3, 9000);"
        "INSERT INTO MMVolume (VolumeId, MediaId) VALUES (420, 42);"
        "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (903, 2, 420), (903, 3, 400);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId, jobId)"
        " VALUES (903, 73, 3, 5, 2, 12);");
    // The marks of jobs 11, 12 and 13 of deployment 2 and 12 of deployment 3
    // on copy 5, then of job 12 on copy 6.
    const auto twins = [&] {
        std::vector<long long> out;
        for (const char* row : {"11, 2, 5", "12, 2, 5", "13, 2, 5", "12, 3, 5", "12, 2, 6"})
            out.push_back(catalog.scalar(std::string("SELECT archCheckStatus FROM JMJobDataStats WHERE (jobId,"
                                                     " quadrelId, archGrpCopyId) = (") + row + ")"));
        return out;
    };
    bool picked = false;
    const struct {
        const char* name;
        std::function<int()> call;
        std::vector<long long> marks;
    } steps[] = {
        {"by time, copy 5 named with another policy",
         [&] { return manager.SetArchiveCheckStatusByTime(9, 5, 0, 2147483647, 1, 1, nullptr); }, {768, 0, 4, 0, 0}},
        {"by time, a window of one second",
         [&] { return manager.SetArchiveCheckStatusByTime(1, 5, 2000, 2000, 1, 0, nullptr); }, {768, 1, 4, 0, 0}},
        {"by job", [&] { return manager.SetArchiveCheckStatusByJob(12, 2, 5, 5, picked); }, {768, 2, 4, 0, 0}},
        {"by medium 40", [&] { return manager.SetArchiveCheckStatusByMedia(40, 3, 1, 5); }, {769, 2, 4, 0, 0}},
        {"by medium 42", [&] { return manager.SetArchiveCheckStatusByMedia(42, 6, 1, 5); }, {769, 2, 4, 4, 0}},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(step.call(), 0) << step.name;
        EXPECT_EQ(twins(), step.marks) << step.name;
    }
}

// Only job copies whose data is on the copy are marked by time; without the
// every-job flag a job already checked keeps its marks.
TEST_F(ArchiveCheckTest, MarksAndResetsJobsByTheirStartTime) {
    sql("UPDATE JMJobDataStats SET archCheckStatus = 8 WHERE jobId = 12");
    const struct {
        const char* name;
        long from, till;
        int mode, allJobs;
        std::vector<long long> marks;
    } cases[] = {
        {"window without end", 1500, 2147483647, 1, 0, {768, 1, 4, 0}},
        {"every job", 0, 2147483647, 1, 1, {768 | 1, 1, 1, 0}},
        {"window with an end", 0, 1999, 2, 1, {768, 1, 1, 0}},
        {"reset every job", 0, 2147483647, 2, 1, {768, 0, 0, 0}},
        {"another mode", 0, 2147483647, 3, 1, {768, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(manager.SetArchiveCheckStatusByTime(1, 5, c.from, c.till, c.mode, c.allJobs, nullptr), 0) << c.name;
        EXPECT_EQ(copyMarks(), c.marks) << c.name;
    }
}

// Each case starts from every job copy marked (reset) or none (mark) and
// compares the to-be-verified bits of jobs 11 to 15 on copy 5, then of job 11
// on copy 6. Job 15 started after 2038 (a window without end still holds it);
// job 12 of deployment 3 started at 9000 (its start is not job 12's).
TEST_F(ArchiveCheckTest, MarksAndResetsByTimeOnlyTheJobsOfTheirWindowAndCopy) {
    sql("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, status, archCheckStatus,"
        " archCheckEndTime) VALUES (15, 2, 1, 5, 100, 0, 0);"
        "INSERT INTO JMBkpStats (jobId, quadrelId, servStartDate) VALUES (15, 2, 3000000000), (12, 3, 9000)");
    const auto bits = [&] {
        std::vector<long long> out;
        for (const char* row : {"11, 5", "12, 5", "13, 5", "14, 5", "15, 5", "11, 6"})
            out.push_back(catalog.scalar(std::string("SELECT archCheckStatus & 1 FROM JMJobDataStats WHERE"
                                                     " quadrelId = 2 AND (jobId, archGrpCopyId) = (") + row + ")"));
        return out;
    };
    const struct {
        const char* name;
        long policy, from, till;
        int mode, allJobs;
        std::vector<long long> bits;
    } cases[] = {
        {"mark every job", 1, 0, 2147483647, 1, 1, {1, 1, 1, 0, 1, 0}},
        {"reset every job", 1, 0, 2147483647, 2, 1, {0, 0, 0, 1, 0, 1}},
        {"reset on another policy", 9, 0, 2147483647, 2, 1, {1, 1, 1, 1, 1, 1}},
        {"reset the unchecked jobs", 1, 0, 2147483647, 2, 0, {0, 0, 1, 1, 0, 1}},
        {"reset from job 12's start", 1, 2000, 2147483647, 2, 1, {1, 0, 0, 1, 0, 1}},
        {"reset up to job 12's start", 1, 0, 2000, 2, 1, {0, 0, 1, 1, 1, 1}},
        {"reset at the start of job 12 of deployment 3", 1, 9000, 9000, 2, 1, {1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        sql(c.mode == 1 ? "UPDATE JMJobDataStats SET archCheckStatus = archCheckStatus & -2"
                        : "UPDATE JMJobDataStats SET archCheckStatus = archCheckStatus | 1");
        EXPECT_EQ(manager.SetArchiveCheckStatusByTime(c.policy, 5, c.from, c.till, c.mode, c.allJobs, nullptr), 0)
            << c.name;
        EXPECT_EQ(bits(), c.bits) << c.name;
    }
}

TEST_F(ArchiveCheckTest, MarksByTimeInTheCallersTransactionAndLeavesItOpen) {
    DBtran tran(false);
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(manager.SetArchiveCheckStatusByTime(1, 5, 0, 2147483647, 1, 1, &tran), 0);
    EXPECT_EQ(marks(12, 5), 0);  // not committed
    ASSERT_EQ(tran.commitTran(false), 0);
    EXPECT_EQ(marks(12, 5), 1);

    g_answer = {7LL};  // the row count is not read
    ProcedureStandIn standIn("archSetToBeVerifiedJobsByTime", &recordingBody);
    EXPECT_EQ(manager.SetArchiveCheckStatusByTime(1, 5, 100, 200, 2, 0, nullptr), 0);
    ASSERT_EQ(g_inputs.size(), 1u);
    EXPECT_EQ(numbers(g_inputs[0]), (std::vector<long long>{1, 5, 100, 200, 2, 0}));
}

TEST_F(ArchiveCheckTest, RecordsVerificationJobStatusesAndSelections) {
    EXPECT_EQ(manager.UpdateArchiveCheckStatus(1, 5, 77, 12), 0);
    EXPECT_EQ(manager.UpdateArchiveCheckStatus(1, 5, 78, 12), 0);
    EXPECT_EQ(manager.UpdateArchiveCheckStatus(1, 6, 77, 106), 0);
    zk::seams::setWallClock([] { return kNow + 60; });
    EXPECT_EQ(manager.UpdateArchiveCheckStatus(1, 5, 78, 106), 0);
    const auto row = [&](int job, int copy) {
        const std::string where = " FROM archCheckJobStatus WHERE verifyJobId = " + std::to_string(job) +
                                  " AND archGrpCopyId = " + std::to_string(copy);
        return std::vector<long long>{catalog.scalar("SELECT archGrpId" + where),
                                      catalog.scalar("SELECT status" + where),
                                      catalog.scalar("SELECT modifiedTime" + where)};
    };
    EXPECT_EQ(row(77, 5), (std::vector<long long>{1, 12, kNow}));
    EXPECT_EQ(row(77, 6), (std::vector<long long>{1, 106, kNow}));
    EXPECT_EQ(row(78, 5), (std::vector<long long>{1, 106, kNow + 60}));

    // Job 77 still runs, 79 left the job table while at 12; 78's attempt ended.
    sql("INSERT INTO JMJobInfo (jobId, quadrelId) VALUES (77, 2), (78, 2);"
        "INSERT INTO archCheckJobStatus (verifyJobId, archGrpCopyId, status, modifiedTime) VALUES (79, 5, 12, 1)");
    zk::seams::setWallClock([] { return kNow + 120; });
    EXPECT_EQ(manager.UpdateArchiveCheckStatusForRunningJobs(), 0);
    EXPECT_EQ(row(77, 5)[2], kNow + 120);
    EXPECT_EQ(row(77, 6)[2], kNow);
    EXPECT_EQ(row(78, 5)[2], kNow + 60);
    EXPECT_EQ(row(79, 5)[2], 1);

    EXPECT_EQ(manager.SelectJobForArchiveCheck(11, 77, 5, nullptr), 0);
    EXPECT_EQ(catalog.scalar("SELECT selectedTime FROM archCheckSelectedJob WHERE verifyJobId = 77"
                             " AND archGrpCopyId = 5 AND jobId = 11"),
              kNow + 120);
    // Selected again, the job carries the later time.
    zk::seams::setWallClock([] { return kNow + 180; });
    EXPECT_EQ(manager.SelectJobForArchiveCheck(11, 77, 5, nullptr), 0);
    EXPECT_EQ(catalog.text("SELECT group_concat(selectedTime) FROM archCheckSelectedJob"), std::to_string(kNow + 180));
}

// The procedure gets the second argument first, then the job id; a time
// wider than 32 bits goes as its low half.
TEST_F(ArchiveCheckTest, HandsTheArgumentsOnInTheProceduresOrder) {
    g_answer = {0LL};
    {
        ProcedureStandIn standIn("SelectJobForArchCheck", &recordingBody);
        EXPECT_EQ(manager.SelectJobForArchiveCheck(11, 77, 5, nullptr), 0);
    }
    {
        ProcedureStandIn standIn("UpdateArchCheckStatus", &recordingBody);
        EXPECT_EQ(manager.UpdateArchiveCheckStatus(1, 5, 77, 106), 0);
    }
    zk::seams::setWallClock([] { return (1LL << 32) + 9; });
    {
        ProcedureStandIn standIn("UpdateArchCheckStatusForRunningJobs", &recordingBody);
        EXPECT_EQ(manager.UpdateArchiveCheckStatusForRunningJobs(), 0);
    }
    g_answer = {0LL, 0LL};
    {
        ProcedureStandIn standIn("SetArchCheckStatusByJob", &recordingBody);
        bool picked = false;
        EXPECT_EQ(manager.SetArchiveCheckStatusByJob(11, 2, 5, 4, picked), 0);
    }
    g_answer = {0LL};
    {
        ProcedureStandIn standIn("SetArchCheckStatusByMedia", &recordingBody);
        EXPECT_EQ(manager.SetArchiveCheckStatusByMedia(40, 5, 1, 5), 0);
    }
    ASSERT_EQ(g_inputs.size(), 5u);
    EXPECT_EQ(numbers(g_inputs[0]), (std::vector<long long>{77, 11, 5, kNow}));
    EXPECT_EQ(numbers(g_inputs[1]), (std::vector<long long>{1, 5, 77, 106, kNow}));
    EXPECT_EQ(numbers(g_inputs[2]), (std::vector<long long>{9}));
    EXPECT_EQ(numbers(g_inputs[3]), (std::vector<long long>{11, 2, 5, 4, 0, -256}));
    EXPECT_EQ(numbers(g_inputs[4]), (std::vector<long long>{40, 2, -256, 1, 5}));
}

// Ids too wide for their inputs name no job, copy, policy or medium: no
// procedure runs, never for job 11, copy 5, policy 1, medium 40 or
// verification job 77, and the answer is 0.
TEST_F(ArchiveCheckTest, IdsTooWideForTheirInputsMarkNothing) {
    constexpr long kHigh = 1L << 32;
    bool picked = false;
    const struct {
        const char* procedure;
        std::function<int()> call;
    } cases[] = {
        {"SetArchCheckStatusByJob", [&] { return manager.SetArchiveCheckStatusByJob(kHigh + 11, 2, 5, 4, picked); }},
        {"SetArchCheckStatusByJob", [&] { return manager.SetArchiveCheckStatusByJob(11, kHigh + 2, 5, 4, picked); }},
        {"SetArchCheckStatusByMedia", [&] { return manager.SetArchiveCheckStatusByMedia(kHigh + 40, 5, 1, 5); }},
        {"SetArchCheckStatusByMedia", [&] { return manager.SetArchiveCheckStatusByMedia(40, 5, 1, kHigh + 5); }},
        {"UpdateArchCheckStatus", [&] { return manager.UpdateArchiveCheckStatus(kHigh + 1, 5, 77, 106); }},
        {"UpdateArchCheckStatus", [&] { return manager.UpdateArchiveCheckStatus(1, 5, kHigh + 77, 106); }},
        {"archSetToBeVerifiedJobsByTime",
         [&] { return manager.SetArchiveCheckStatusByTime(1, kHigh + 5, 100, 200, 2, 0, nullptr); }},
        {"SelectJobForArchCheck", [&] { return manager.SelectJobForArchiveCheck(11, kHigh + 77, 5, nullptr); }},
        {"SelectJobForArchCheck", [&] { return manager.SelectJobForArchiveCheck(kHigh + 11, 77, 5, nullptr); }},
    };
    g_answer = {0LL, 0LL};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.procedure);
        g_inputs.clear();
        ProcedureStandIn standIn(c.procedure, &recordingBody);
        EXPECT_EQ(c.call(), 0);
        EXPECT_TRUE(g_inputs.empty());
    }
    EXPECT_FALSE(picked);
}

// Berlin's midnight of 2026-03-30 (summer time) is 2026-03-29 22:00 UTC.
constexpr long long kMidnight = 1774821600;
constexpr long long kCutOff = 1774000000;

int stepBackBody(ProcCall& call) {
    g_inputs.push_back(call.inputs());
    call.yield({kCutOff});
    return 0;
}

int noStepBody(ProcCall& call) {
    g_inputs.push_back(call.inputs());
    return 0;
}

// Each unit steps back from today's local midnight; checks that ended before
// the cut-off (not at it, not never) get the expired bit beside their marks.
TEST_F(ArchiveCheckTest, ExpiresChecksBeforeTheCutOff) {
    zk::test::TimeZone zone("Europe/Berlin");
    sql("UPDATE JMJobDataStats SET archCheckEndTime = 1774000000 WHERE jobId = 12;"
        "UPDATE JMJobDataStats SET archCheckEndTime = 1773999999 WHERE jobId IN (13, 14) OR archGrpCopyId = 6");
    ProcedureStandIn standIn("ArchDecrementPeriod", &stepBackBody);
    const struct {
        int n, unit;
        std::vector<long long> step;
    } cases[] = {{3, 1, {kMidnight, 3, 0, 3}}, {3, 2, {kMidnight, 2, 0, 3}}, {2, 3, {kMidnight, 4, 0, 2}},
                 {2, 4, {kMidnight, 4, 0, 24}}};
    for (const auto& c : cases) {
        g_inputs.clear();
        EXPECT_EQ(manager.SetArchiveCheckExpired(5, c.n, c.unit), 0) << c.unit;
        ASSERT_EQ(g_inputs.size(), 1u);
        EXPECT_EQ(numbers(g_inputs[0]), c.step) << c.unit;
    }
    EXPECT_EQ(copyMarks(), (std::vector<long long>{768, 0, 4 | 8, 0}));
    EXPECT_EQ(marks(11, 6), 0);
}

TEST_F(ArchiveCheckTest, ExpiryStepsBackWholeLocalDays) {
    zk::test::TimeZone zone("Europe/Berlin");
    // Two days before Berlin's midnight of 2026-03-30 is 2026-03-28 00:00, still winter time.
    const std::string twoDaysBack = "1774652400";
    sql("UPDATE JMJobDataStats SET archCheckEndTime = " + twoDaysBack + " - 1 WHERE jobId = 12;"
        "UPDATE JMJobDataStats SET archCheckEndTime = " + twoDaysBack + " WHERE jobId = 13;"
        "UPDATE JMJobDataStats SET archCheckEndTime = 1 WHERE jobId = 11 AND archGrpCopyId = 5");
    EXPECT_EQ(manager.SetArchiveCheckExpired(5, 2, 1), 0);
    EXPECT_EQ(copyMarks(), (std::vector<long long>{768 | 8, 8, 4, 0}));
}

TEST_F(ArchiveCheckTest, ExpiryWithoutAStepRunsNothing) {
    zk::log::Capture log;
    ProcedureStandIn stepBack("ArchDecrementPeriod", &noStepBody);
    ProcedureStandIn expire("ArchCheckExpired", &recordingBody);
    for (int unit : {0, 5, -1}) EXPECT_EQ(manager.SetArchiveCheckExpired(5, 2, unit), -1) << unit;
    EXPECT_TRUE(g_inputs.empty());
    EXPECT_EQ(manager.SetArchiveCheckExpired(5, 2, 1), -1);  // the step-back gives no row
    ASSERT_EQ(g_inputs.size(), 1u);                          // the step-back's call alone
    EXPECT_TRUE(log.contains("ArchCheckExpired: ArchDecrementPeriod failed for copy [5]"));
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "ArchDecrementPeriod");
    EXPECT_EQ(manager.SetArchiveCheckExpired(5, 2, 1), -1);
    EXPECT_EQ(g_inputs.size(), 1u);
}

// Every operation returns a failed call's code (no row: 100) and a non-zero
// status, each with its line; the time marks read no status.
TEST_F(ArchiveCheckTest, FailuresAreLoggedAndReturned) {
    ProcedureStandIn stepBack("ArchDecrementPeriod", &stepBackBody);
    bool picked = false;
    const struct {
        const char* object;
        std::function<int()> run;
        const char* failure;
        bool readsStatus;
    } cases[] = {
        {"SetArchCheckStatusByJob", [&] { return manager.SetArchiveCheckStatusByJob(11, 2, 5, 3, picked); },
         "Failed to set job [11] copy [5] for Archive Check", true},
        {"SetArchCheckStatusByMedia", [&] { return manager.SetArchiveCheckStatusByMedia(40, 3, 1, 5); },
         "Failed to set media [40] for Archive Check", true},
        {"UpdateArchCheckStatus", [&] { return manager.UpdateArchiveCheckStatus(1, 5, 77, 12); },
         "Failed to update ArchiveCheck status for SP [1] copy [5]", true},
        {"UpdateArchCheckStatusForRunningJobs", [&] { return manager.UpdateArchiveCheckStatusForRunningJobs(); },
         "Failed to update ArchiveCheck status for all running Data Verification jobs", true},
        {"archSetToBeVerifiedJobsByTime",
         [&] { return manager.SetArchiveCheckStatusByTime(1, 5, 300, 2147483647, 1, 1, nullptr); },
         "Failed to set/reset to-be-verified jobs for SP [1] copy [5] before [300]", false},
        {"SelectJobForArchCheck", [&] { return manager.SelectJobForArchiveCheck(11, 77, 5, nullptr); },
         "Failed to set job [11] for Archive Check", true},
        {"ArchCheckExpired", [&] { return manager.SetArchiveCheckExpired(5, 1, 1); }, "ArchCheckExpired", true},
    };
    for (const auto& c : cases) {
        zk::log::Capture log;
        zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, c.object);
        EXPECT_EQ(c.run(), 2001) << c.object;
        EXPECT_TRUE(log.contains(std::string(c.failure) + ": ")) << c.object;

        g_answer.clear();
        ProcedureStandIn standIn(c.object, &recordingBody);
        EXPECT_EQ(c.run(), 100) << c.object;

        g_answer = std::string(c.object) == "SetArchCheckStatusByJob" ? DBRowValues{7LL, 1LL} : DBRowValues{7LL};
        log.clear();
        EXPECT_EQ(c.run(), c.readsStatus ? 7 : 0) << c.object;
        EXPECT_EQ(log.contains(std::string(c.failure) + ": DB error [7]"), c.readsStatus) << c.object;
    }
    EXPECT_FALSE(picked);  // a failed status does not pick
    EXPECT_EQ(copyMarks(), (std::vector<long long>{768, 0, 4, 0}));
}

}  // namespace
