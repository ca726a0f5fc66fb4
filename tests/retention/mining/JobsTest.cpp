// Picking, unpicking and listing single jobs of a mining subclient: what each
// procedure is handed, what its answer becomes, and the transactions they
// run on.
#include <string>
#include <vector>

#include "Db/Proc/archMiningPickNewJob.h"
#include "frame/records/InProcessArgs.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "tests/retention/mining/MiningTest.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace miningtest {
namespace {

using zk::db::faults::injectAfter;
using zk::db::faults::injectNext;
using zk::db::faults::Point;
using zk::test::g_recordedAnswer;
using zk::test::g_recordedInputs;

ArchiveJobId_t job(int jobId) {
    ArchiveJobId_t id;
    id.jobId = jobId;
    return id;
}

class MiningJobs : public MiningTest {
protected:
    void SetUp() override {
        g_recordedInputs.clear();
        g_recordedAnswer.clear();
        setClock(localTime(2026, 2, 5, 10, 20));
        insertSubclient(kMiningApp, kPolicy, kMiningStatus);
        insertSubclient(kSubclient);
        insertFull(kSubclient, 1, localTime(2026, 1, 3));
        insertFull(kSubclient, 2, localTime(2026, 2, 2));
    }

    long long picks() const { return catalog.scalar("SELECT COUNT(*) FROM archMiningPickedJobs"); }
};

// Listed jobs are picked and unpicked by the catalogue; by time, the picks of
// jobs started before it go (a job started right at it stays).
TEST_F(MiningJobs, PickAndUnpick) {
    AMMiningProp picker(nullptr);
    std::vector<ArchiveJobId_t> both{job(2), job(1)};
    EXPECT_EQ(picker.pickJobs(kMiningApp, both, nullptr), 0);
    EXPECT_EQ(pickedDates(), "01-03 02-02");
    std::vector<ArchiveJobId_t> second{job(2)};
    EXPECT_EQ(picker.unpickJobs(kMiningApp, second, nullptr), 0);
    EXPECT_EQ(pickedDates(), "01-03");
    EXPECT_EQ(picker.unpickJobs(kMiningApp, second, nullptr), 0) << "nothing left to unpick";
    EXPECT_EQ(picker.pickJobs(kMiningApp, second, nullptr), 0);
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(picker.unpickJobsByTime(kMiningApp, static_cast<long>(localTime(2026, 2, 1)), &tran), 0);
    EXPECT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(pickedDates(), "02-02");
    EXPECT_EQ(picker.unpickJobsByTime(kMiningApp, static_cast<long>(localTime(2026, 2, 2)), nullptr), 0);
    EXPECT_EQ(pickedDates(), "02-02");
}

// Each list call keeps to its mining subclient and to the listed job on its
// deployment, and leaves a pick that was mined: job 1 also ran on deployment
// 3, mining subclient 901 picked job 1 too, and job 3's pick is mined.
TEST_F(MiningJobs, ListCallsKeepToTheirPicks) {
    sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate) VALUES (1, 3, 500, 1, " +
        std::to_string(localTime(2026, 1, 4)) + ");"
        "INSERT INTO archMiningPickedJobs (miningAppId, jobId, quadrelId, appId, startDate, miningStatus) VALUES"
        " (901, 1, 2, 500, " + std::to_string(localTime(2026, 1, 3)) + ", 0),"
        " (900, 3, 2, 500, " + std::to_string(localTime(2025, 12, 3)) + ", 1)");
    const auto picks = [this] {
        return catalog.text("SELECT group_concat(p, ' ') FROM (SELECT miningAppId || ':' || jobId || ':' || quadrelId p"
                            " FROM archMiningPickedJobs ORDER BY miningAppId, jobId, quadrelId)");
    };
    AMMiningProp picker(nullptr);
    std::vector<ArchiveJobId_t> first{job(1)};
    EXPECT_EQ(picker.pickJobs(kMiningApp, first, nullptr), 0);
    EXPECT_EQ(picks(), "900:1:2 900:3:2 901:1:2") << "job 1 of deployment 2 only";
    std::vector<ArchiveJobId_t> elsewhere{job(1)};
    elsewhere[0].quadrelId = 3;
    EXPECT_EQ(picker.pickJobs(kMiningApp, elsewhere, nullptr), 0);
    std::vector<ArchiveJobId_t> minable;
    EXPECT_EQ(picker.getMinableJobs(kMiningApp, minable, 70), 0);
    EXPECT_EQ(minable, (std::vector<ArchiveJobId_t>{job(1), elsewhere[0]})) << "neither 901's nor the mined pick";
    std::vector<ArchiveJobId_t> firstAndMined{job(1), job(3)};
    EXPECT_EQ(picker.unpickJobs(kMiningApp, firstAndMined, nullptr), 0);
    EXPECT_EQ(picks(), "900:1:3 900:3:2 901:1:2");
    EXPECT_EQ(picker.unpickJobsByTime(kMiningApp, static_cast<long>(localTime(2026, 3, 1)), nullptr), 0);
    EXPECT_EQ(picks(), "900:3:2 901:1:2");
}

// The frame of the four calls: the document in list order (empty too), a
// retVal of the pick returned after the own commit, times cut to 32 bits,
// no row or a failed start or commit handed on with the own transaction
// rolled back, and a caller's transaction left to the caller.
TEST_F(MiningJobs, TransactionFrame) {
    AMMiningProp picker(nullptr);
    {
        zk::test::ProcedureStandIn recording("archMiningPickJobs", &zk::test::recordingBody);
        g_recordedAnswer = {9LL};
        std::vector<ArchiveJobId_t> none;
        EXPECT_EQ(picker.pickJobs(kMiningApp, none, nullptr), 9);
        std::vector<ArchiveJobId_t> two{job(2), job(1)};
        EXPECT_EQ(picker.pickJobs(kMiningApp, two, nullptr), 9);
        ASSERT_EQ(g_recordedInputs.size(), 2u);
        EXPECT_EQ(zk::db::asText(g_recordedInputs[0][1]), "<r></r>");
        EXPECT_EQ(zk::db::asText(g_recordedInputs[1][1]),
                  "<r><h jobId=\"2\" quadrelId=\"2\" /><h jobId=\"1\" quadrelId=\"2\" /></r>");
        g_recordedAnswer.clear();
        EXPECT_EQ(picker.pickJobs(kMiningApp, two, nullptr), 100);
    }
    {
        zk::test::ProcedureStandIn recording("archMiningUnpickJobsByTime", &zk::test::recordingBody);
        g_recordedInputs.clear();
        g_recordedAnswer = {5LL};
        EXPECT_EQ(picker.unpickJobsByTime(3, 0x100000005L, nullptr), 0) << "retVal not read";
        const zk::db::DBRowValues expected{3LL, 5LL};
        EXPECT_EQ(g_recordedInputs.at(0), expected);
    }
    std::vector<ArchiveJobId_t> one{job(1)};
    injectNext(Point::Start, 2005);
    EXPECT_EQ(picker.pickJobs(kMiningApp, one, nullptr), 2005);
    injectNext(Point::Commit, 2007);
    EXPECT_EQ(picker.pickJobs(kMiningApp, one, nullptr), 2007);
    EXPECT_EQ(picks(), 0) << "the failed commit's pick is gone";
    injectNext(Point::Fetch, 2001);
    EXPECT_EQ(picker.unpickJobs(kMiningApp, one, nullptr), 2001);

    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(picker.pickJobs(kMiningApp, one, &tran), 0);
    EXPECT_TRUE(tran.isActive()) << "not committed for the caller";
    EXPECT_EQ(tran.rollbackTran(), 0);
    EXPECT_EQ(picks(), 0);
}

// A new job goes to the procedure with the next full time and today's
// midnight; full and synthetic full backups roll the periods forward first,
// at most once per clock hour, other levels do not.
TEST_F(MiningJobs, PickNewJob) {
    PropRow january = february(0);
    january.currPeriodBegin = localTime(2026, 1, 1);
    january.currPeriodEnd = localTime(2026, 2, 1);
    insertProp(january);
    AMMiningProp picker(nullptr);
    {
        zk::test::ProcedureStandIn recording("archMiningPickNewJob", &zk::test::recordingBody);
        g_recordedAnswer = {5LL};
        EXPECT_EQ(picker.pickNewJob(7, kSubclient, 33, 0x100000004L, 2, 3, nullptr), 0);
        const zk::db::DBRowValues expected{7LL, 500LL, 33LL, 4LL, 2LL, 3LL, 0LL, localTime(2026, 2, 5)};
        ASSERT_EQ(g_recordedInputs.size(), 1u);
        EXPECT_EQ(g_recordedInputs[0], expected);
        EXPECT_EQ(stored("currPeriodEnd"), localTime(2026, 2, 1)) << "level 2 does not roll forward";
    }
    // The catalogue's procedure picks a first-full job of the current period at once.
    EXPECT_EQ(picker.pickNewJob(2, kSubclient, 33, static_cast<long>(localTime(2026, 2, 2)), 64, 3, nullptr), 0);
    EXPECT_EQ(stored("currPeriodEnd"), localTime(2026, 3, 1)) << "level 64 rolls forward";
    EXPECT_EQ(pickedDates(), "02-02");
    sql("UPDATE archGroupMiningProp SET currPeriodBegin = " + std::to_string(localTime(2026, 1, 1)) +
        ", currPeriodEnd = " + std::to_string(localTime(2026, 2, 1)));
    EXPECT_EQ(picker.pickNewJob(3, kSubclient, 33, static_cast<long>(localTime(2026, 2, 3)), 1, 3, nullptr), 0);
    EXPECT_EQ(stored("currPeriodEnd"), localTime(2026, 2, 1)) << "once per clock hour";
}

// A new job asks the scheduler for the subclient's next full backup with
// the flags 1 and 0 and no job.
TEST_F(MiningJobs, PickNewJobAsksForTheNextScheduledFull) {
    insertProp(february(0));
    zk::test::ProcedureStandIn recording("TM_GetNextScheduleRunTime", &zk::test::recordingBody);
    AMMiningProp picker(nullptr);
    EXPECT_EQ(picker.pickNewJob(7, kSubclient, 33, 1234, 2, 3, nullptr), 0);
    const zk::db::DBRowValues expected{500LL, 1LL, 1LL, 0LL, 0LL};
    ASSERT_EQ(g_recordedInputs.size(), 1u);
    EXPECT_EQ(g_recordedInputs[0], expected);
}

// The catalogue's procedure picks a new full backup for every mining
// subclient of its subclient's policy only while nothing rules it out: job 7
// of subclient 500 started on 3 February, in the current period from 1
// February to 1 March; subclient 501 of the policy mines nothing and
// mining subclient 903 serves another policy.
TEST_F(MiningJobs, PickNewJobTakesTheFirstFullOfThePeriod) {
    const long long feb3 = localTime(2026, 2, 3), feb1 = localTime(2026, 2, 1), mar1 = localTime(2026, 3, 1);
    const struct Case {
        const char* what;
        std::string arrange;
        long long start;
        int level;
        const char* picked;
    } cases[] = {
        {"a full", "", feb3, 1, "900"},
        {"a synthetic full", "", feb3, 64, "900"},
        {"an incremental", "", feb3, 2, ""},
        {"on the period's begin", "", feb1, 1, "900"},
        {"on the period's end", "", mar1, 1, ""},
        {"before the period", "", feb1 - 1, 1, ""},
        {"a second mining subclient", "INSERT INTO APP_Application (id, dataArchGrpID, subclientStatus) VALUES"
         " (902, 10, 524288)", feb3, 1, "900 902"},
        {"a disabled property", "UPDATE archGroupMiningProp SET enabled = 0", feb3, 1, ""},
        {"a manual property", "UPDATE archGroupMiningProp SET type = 9", feb3, 1, ""},
        {"an hourly property", "UPDATE archGroupMiningProp SET type = 10", feb3, 1, ""},
        {"a last-full property", "UPDATE archGroupMiningProp SET flags = 4096", feb3, 1, ""},
        {"a property without periods", "UPDATE archGroupMiningProp SET currPeriodBegin = 0", feb3, 1, ""},
        {"the subclient has a pick in the period",
         "INSERT INTO archMiningPickedJobs (miningAppId, jobId, appId, startDate) VALUES (900, 6, 500, " +
             std::to_string(feb1) + ")", feb3, 1, ""},
        {"its pick before the period", "INSERT INTO archMiningPickedJobs (miningAppId, jobId, appId, startDate)"
         " VALUES (900, 6, 500, " + std::to_string(feb1 - 1) + ")", feb3, 1, "900"},
        {"another subclient's pick in the period", "INSERT INTO archMiningPickedJobs (miningAppId, jobId, appId,"
         " startDate) VALUES (900, 6, 501, " + std::to_string(feb1) + ")", feb3, 1, "900"},
        {"another mining subclient's pick in the period", "INSERT INTO archMiningPickedJobs (miningAppId, jobId,"
         " appId, startDate) VALUES (902, 6, 500, " + std::to_string(feb1) + ")", feb3, 1, "900"},
        {"a subclient with another status bit", "INSERT INTO APP_Application (id, dataArchGrpID, subclientStatus)"
         " VALUES (902, 10, 1)", feb3, 1, "900"},
        {"a weekly property", "UPDATE archGroupMiningProp SET type = 2", feb3, 1, "900"},
        {"a daily property", "UPDATE archGroupMiningProp SET type = 3", feb3, 1, "900"},
        {"an n-th weekday property", "UPDATE archGroupMiningProp SET type = 6", feb3, 1, "900"},
        {"a property with another flag", "UPDATE archGroupMiningProp SET flags = 1", feb3, 1, "900"},
        {"a period begun at 1", "UPDATE archGroupMiningProp SET currPeriodBegin = 1", feb3, 1, "900"},
    };
    insertSubclient(501);
    insertSubclient(903, 20, kMiningStatus);
    for (const Case& c : cases) {
        sql("DELETE FROM archGroupMiningProp; DELETE FROM archMiningPickedJobs; DELETE FROM APP_Application"
            " WHERE id = 902");
        insertProp(february(0));
        insertProp(february(0, 20));
        if (!c.arrange.empty()) sql(c.arrange);
        ArchMiningPickNewJob proc(nullptr);
        proc.setValues(7, kSubclient, 33, static_cast<int>(c.start), c.level, 3, 0, 0);
        ASSERT_EQ(getOneRow(&proc, false, -1, 0), 0) << c.what;
        EXPECT_EQ(proc.getDataPtr()->retVal, 0) << c.what;
        EXPECT_EQ(catalog.text("SELECT COALESCE(group_concat(miningAppId, ' '), '') FROM (SELECT miningAppId FROM"
                               " archMiningPickedJobs WHERE jobId = 7 AND quadrelId = 2 AND appId = 500 AND"
                               " startDate = " + std::to_string(c.start) + " ORDER BY miningAppId)"),
                  c.picked)
            << c.what;
    }
}

// The minable jobs: an empty list; the picks in order; a fetch failing part
// way keeps what was read; a failed start gives -1.
TEST_F(MiningJobs, MinableJobs) {
    AMMiningProp picker(nullptr);
    std::vector<ArchiveJobId_t> jobs{job(99)};
    EXPECT_EQ(picker.getMinableJobs(kMiningApp, jobs, 70), 0);
    EXPECT_TRUE(jobs.empty());

    std::vector<ArchiveJobId_t> both{job(2), job(1)};
    ASSERT_EQ(picker.pickJobs(kMiningApp, both, nullptr), 0);
    EXPECT_EQ(picker.getMinableJobs(kMiningApp, jobs, 70), 0);
    EXPECT_EQ(jobs, (std::vector<ArchiveJobId_t>{job(1), job(2)}));

    injectAfter(Point::Fetch, 1, 2001);
    EXPECT_EQ(picker.getMinableJobs(kMiningApp, jobs, 70), -1);
    EXPECT_EQ(jobs, std::vector<ArchiveJobId_t>{job(1)});
    EXPECT_TRUE(capture.contains("getMinableJobs failed."));

    injectNext(Point::Start, 2005);
    EXPECT_EQ(picker.getMinableJobs(kMiningApp, jobs, 70), -1);
    EXPECT_TRUE(jobs.empty());
}

}  // namespace
}  // namespace miningtest
