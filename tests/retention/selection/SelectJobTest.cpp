// Selection of a finished backup for the secondary copies: which levels
// refresh the selection calendars, how the selection's rows are logged and
// turned into the result, what the selection is given, and which copies the
// catalogue's selection chooses.
#include "platform/db/DBtran.h"
#include "tests/retention/selection/SelectionFixture.h"
#include "tests/support/RecordingProcedure.h"

namespace selectiontest {
namespace {

Script selection;
int selectionStandIn(zk::db::ProcCall& call) { return Script::record(selection, call); }

const long long kDays[4] = {localTime(2026, 3, 4), localTime(2026, 3, 3), localTime(2026, 3, 2), localTime(2026, 3, 1)};

class SelectJob : public SelectionTest {
protected:
    void SetUp() override { selection = Script(); }

    // On a transaction of the caller's.
    int select(int jobId, int backupLevel, long long start = localTime(2026, 3, 2, 10)) {
        DBtran tran;
        EXPECT_EQ(tran.startTran(), 0);
        const int rc = manager.selectJobForAuxCopy(jobId, 7, 33, static_cast<int>(start), backupLevel, 4, &tran);
        EXPECT_TRUE(tran.isActive()) << "the caller's transaction is the caller's";
        EXPECT_EQ(tran.commitTran(), 0);
        return rc;
    }
};

TEST_F(SelectJob, LevelDecidesCalendarRefreshAndSelection) {
    zk::test::ProcedureStandIn standIn("SelectJobForAuxCopy", &selectionStandIn);
    struct Case {
        int level;
        bool refreshes;
        bool selects;
    };
    const Case cases[] = {{512, false, false}, {1, true, false},    {2, true, false},    {64, true, false},
                          {1024, true, false}, {0x8000, true, false}, {4, false, true}, {128, false, true},
                          {0, false, true},    {-1, false, true}};
    int hour = 0;
    for (const Case& c : cases) {
        time.setNow(localTime(2026, 4, 1, hour++));  // a new hour: the calendar refresh runs once per hour
        selection.calls.clear();
        capture.clear();
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archCopySelective");  // fails the refresh
        EXPECT_EQ(manager.selectJobForAuxCopy(5, 7, 33, 1000, c.level, 4, &tran), c.refreshes ? 2 : 0) << c.level;
        EXPECT_EQ(zk::db::faults::take(zk::db::faults::Point::Call, "archCopySelective"), c.refreshes ? 0 : 2001)
            << c.level;
        EXPECT_EQ(capture.contains("AMSelectiveCopy::updateAllPeriod returns failure, retCode[2]"), c.refreshes)
            << c.level;
        EXPECT_EQ(selection.calls.size(), c.selects ? 1u : 0u) << c.level;
        tran.rollbackTran();
    }
}

TEST_F(SelectJob, RowsAreLoggedUntilAnErrorRow) {
    zk::test::ProcedureStandIn standIn("SelectJobForAuxCopy", &selectionStandIn);
    selection.rows = {{0LL, 5LL, 2LL, 11LL, 1LL, 1LL},
                      {0LL, 0LL, 2LL, 12LL, 1LL, 0LL},
                      {0LL, 5LL, 2LL, 13LL, 3LL, 0LL},
                      {7LL, 0LL, 0LL, 0LL, 0LL, 0LL},
                      {0LL, 5LL, 2LL, 14LL, 1LL, 0LL}};
    EXPECT_EQ(select(5, 4), 7);
    EXPECT_TRUE(capture.contains("Selected job[5], quadrelId[2], dataType[1] for selective copyId[11]"));
    EXPECT_TRUE(capture.contains("Selected job[5], quadrelId[2], dataType[3] for sync copyId[13]"));
    EXPECT_FALSE(capture.contains("copyId[12]")) << "a row without a job is skipped";
    EXPECT_FALSE(capture.contains("copyId[14]")) << "rows after the error are not read";
    EXPECT_TRUE(
        capture.contains("Stored procedure SelectJobForAuxCopy for job [5], appId [7], appType [33], startDate ["));
    EXPECT_TRUE(capture.contains("returned error code [7]"));
}

TEST_F(SelectJob, SelectionIsGivenTheJobTheNextFullAndTheMinute) {
    zk::test::ProcedureStandIn standIn("SelectJobForAuxCopy", &selectionStandIn);
    exec("INSERT INTO TMBackupSchedule (scheduleId, appId, backupLevel, nextRunTime) VALUES (1, 7, 1, 987654)");
    const long long at = localTime(2026, 3, 2, 10, 37) + 45;
    time.setNow(at);
    EXPECT_EQ(select(5, 4, 1000), 0);
    ASSERT_EQ(selection.calls.size(), 1u);
    const long long expected[] = {5, 7, 33, 1000, 4, 4, 987654, at - 45, at};
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(selection.input(0, i), expected[i]) << "input " << i;
    EXPECT_FALSE(capture.contains("SelectJobForAuxCopy")) << "no rows, no line";

    ASSERT_EQ(catalog.exec("DROP TABLE TMBackupSchedule"), 0);
    EXPECT_EQ(select(5, 4, 1000), 0) << "a failed schedule look-up still selects";
    ASSERT_EQ(selection.calls.size(), 2u);
    EXPECT_EQ(selection.input(1, 6), 0);
}

// The scheduler is asked for the subclient's next full with both flags set and the job.
TEST_F(SelectJob, TheNextFullIsAskedWithBothFlagsAndTheJob) {
    zk::test::ProcedureStandIn standIn("SelectJobForAuxCopy", &selectionStandIn);
    zk::test::ProcedureStandIn schedule("TM_GetNextScheduleRunTime", &zk::test::recordingBody);
    zk::test::g_recordedInputs.clear();
    zk::test::g_recordedAnswer.clear();
    EXPECT_EQ(select(5, 4, 1000), 0);
    const zk::db::DBRowValues expected{7LL, 1LL, 1LL, 1LL, 5LL};
    ASSERT_EQ(zk::test::g_recordedInputs.size(), 1u);
    EXPECT_EQ(zk::test::g_recordedInputs[0], expected);
}

TEST_F(SelectJob, FetchErrorIsReturnedWithItsLine) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "SelectJobForAuxCopy");
    EXPECT_EQ(select(5, 4), 2001);
    EXPECT_TRUE(capture.contains("Error in stored procedure SelectJobForAuxCopy for job [5], appId [7], appType [33]"));
    EXPECT_TRUE(capture.contains("]: [2001/"));
}

// The catalogue's selection: every active synchronous copy that copies from
// the primary copy and started by the job takes it; a first-full selective
// copy takes the first full of its current period of each subclient.
TEST_F(SelectJob, CatalogueChoosesSyncCopiesAndFirstFullsOfThePeriod) {
    copy(11, kSync);
    copy(12, kSelective);
    dailyCalendar(12, kDays);
    copy(13, kSelective, kLastFull);
    dailyCalendar(13, kDays);
    copy(14, kSync, 0, 0, 0, 0);                              // inactive
    copy(15, kSync, 0, 11);                                   // copies from copy 11
    copy(16, kSync, 0, 0, localTime(2026, 3, 2, 11));         // started after the job
    copy(17, kSync, 0, kPrimary);                             // names the primary copy as its source
    copy(18, kSelective, kLastFull);  // its current period has ended: the refresh rolls it forward
    copy(19, kSync);
    exec("UPDATE archGroupCopy SET isSnapCopy = 1 WHERE id = 19");  // a snapshot copy
    exec("INSERT INTO archGroup (id, defaultCopy) VALUES (2, 20)");
    copy(21, kSync, 0, 0, 0, 1, 2);  // of another policy
    copy(22, kSync, 0, 1);           // copies from a copy 1
    copy(23, 3);                     // of another type, with a calendar
    dailyCalendar(23, kDays);
    copy(24, kSelective, 1);         // a selective copy with another flag
    dailyCalendar(24, kDays);
    dailyCalendar(18, {localTime(2026, 3, 1), localTime(2026, 2, 28), localTime(2026, 2, 27), localTime(2026, 2, 26)});
    backup(5, 7, localTime(2026, 3, 2, 10));
    backup(6, 7, localTime(2026, 3, 2, 11));
    backup(8, 7, localTime(2026, 3, 2, 11, 30), 2);
    time.setNow(localTime(2026, 3, 2, 9, 30));  // an hour whose calendar refresh has not run
    EXPECT_EQ(select(5, 1), 0);
    EXPECT_EQ(catalog.scalar("SELECT startPeriod FROM archSelectiveCopy WHERE copyId = 18"), localTime(2026, 3, 2))
        << "refreshed in the caller's transaction";
    EXPECT_EQ(select(5, 1), 0) << "a copy that has the job is not chosen again";
    EXPECT_EQ(select(6, 1, localTime(2026, 3, 2, 11)), 0);
    EXPECT_EQ(select(8, 2, localTime(2026, 3, 2, 11, 30)), 0);
    const struct {
        int copyId;
        const char* jobs;
    } expected[] = {{11, "5,6,8"}, {12, "5"}, {13, ""}, {14, ""}, {15, ""}, {16, "6,8"}, {17, "5,6,8"}, {19, ""},
                  {21, ""},      {22, ""},  {23, ""},  {24, "5"}};
    for (const auto& e : expected) EXPECT_EQ(toBeCopied(e.copyId), e.jobs) << "copy " << e.copyId;
    EXPECT_TRUE(capture.contains("Selected job[5], quadrelId[2], dataType[1] for selective copyId[12]"));
    EXPECT_TRUE(capture.contains("Selected job[5], quadrelId[2], dataType[1] for sync copyId[11]"));
}

// Each selection type with a calendar of periods takes a period's first full
// at once; the others leave every pick to the to-be-copied marking.
TEST_F(SelectJob, CalendarTypesTakeAFirstFullAtOnce) {
    EXPECT_EQ(select(4, 1), 0);  // this hour's calendar refresh runs before the copies exist
    const struct {
        int selectionType;
        const char* jobs;
    } types[] = {{1, "5"}, {2, "5"}, {3, "5"}, {4, "5"}, {6, "5"}, {10, "5"}, {5, ""}, {0, ""}};
    int copyId = 20;
    for (const auto& t : types) {
        copy(copyId, kSelective);
        dailyCalendar(copyId++, kDays, t.selectionType);
    }
    backup(5, 7, localTime(2026, 3, 2, 10));
    EXPECT_EQ(select(5, 1), 0);
    copyId = 20;
    for (const auto& t : types) EXPECT_EQ(toBeCopied(copyId++), t.jobs) << "selection type " << t.selectionType;
}

// Whether a first-full copy (12, current period from March 2 to March 3) takes
// a job: by the job's level and start, and by the jobs of the same subclient
// that the copy holds from the period. Each case is a subclient of its own.
TEST_F(SelectJob, AFirstFullIsJudgedByItsStartAndItsSubclientsJobsOnTheCopy) {
    copy(12, kSelective);
    dailyCalendar(12, kDays);
    const long long periodStart = kDays[2], nextPeriod = kDays[1], morning = localTime(2026, 3, 2, 10);
    const struct {
        const char* what;
        long long start;
        int level;
        long long held;  // the start of a job already on the copy (0: none)
        bool sameSubclient;
        bool taken;
    } cases[] = {
        {"a full at the period's start", periodStart, 1, 0, true, true},
        {"a full before the period's start", periodStart - 1, 1, 0, true, false},
        {"a full at the next period's start", nextPeriod, 1, 0, true, false},
        {"an incremental", morning, 2, 0, true, false},
        {"after the subclient's job at the period's start", morning, 1, periodStart, true, false},
        {"after the subclient's job of the previous period", morning, 1, periodStart - 60, true, true},
        {"before the subclient's job at the next period's start", morning, 1, nextPeriod, true, true},
        {"after another subclient's job of the period", morning, 1, periodStart + 60, false, true},
    };
    int jobId = 100, appId = 30;
    for (const auto& c : cases) {
        if (c.held) backup(jobId + 50, c.sameSubclient ? appId : appId + 50, c.held, 1, 12);
        backup(jobId, appId, c.start, c.level);
        EXPECT_EQ(select(jobId, c.level, c.start), 0) << c.what;
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE status = 101 AND archGrpCopyId = 12"
                                 " AND jobId = " + std::to_string(jobId)),
                  c.taken ? 1 : 0)
            << c.what;
        ++jobId;
        ++appId;
    }
}

// The subclient's job on the copy counts by its own deployment's start: job
// 200 of deployment 2 is from the previous period, though deployment 3's job
// 200 started in the current one.
TEST_F(SelectJob, AHeldJobIsDatedByItsOwnDeployment) {
    copy(12, kSelective);
    dailyCalendar(12, kDays);
    backup(200, 60, kDays[2] - 60, 1, 12);
    exec("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate, dataArchGrpId) VALUES (200, 3, 60,"
         " 1, " + std::to_string(kDays[2] + 60) + ", 1)");
    const long long start = localTime(2026, 3, 2, 10);
    backup(201, 60, start);
    EXPECT_EQ(select(201, 1, start), 0);
    EXPECT_EQ(toBeCopied(12), "201");
}

// A synchronous copy takes each of the job's rows it lacks, told apart by data
// type and deployment.
TEST_F(SelectJob, ASyncCopyTakesTheRowsItLacks) {
    copy(11, kSync);
    backup(50, 7, localTime(2026, 3, 2, 10), 1, kPrimary, 1);
    backup(50, 7, localTime(2026, 3, 2, 10), 1, kPrimary, 2);
    onCopy(50, 7, 11, 1);
    exec("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, appId, quadrelId) "
         "VALUES (50, 1, 11, 2, 100, 7, 3)");  // another deployment's job 50
    const long long at = localTime(2026, 3, 2, 10, 37) + 45;  // stamped to the second, selected to the minute
    time.setNow(at);
    EXPECT_EQ(select(50, 1), 0);
    EXPECT_EQ(catalog.text("SELECT group_concat(dataType || '/' || quadrelId || '/' || modifiedTime || '/' ||"
                           " jobSelectionTime) FROM JMJobDataStats WHERE status = 101 AND archGrpCopyId = 11"),
              "2/2/" + std::to_string(at) + "/" + std::to_string(at - 45));
}

}  // namespace
}  // namespace selectiontest
