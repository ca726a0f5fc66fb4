// Picking jobs for content indexing: by policy along its monthly periods, by
// client, by the hourly pass, new jobs as they come, and the time-based unpick.
#include <string>

#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBtran.h"
#include "tests/retention/contentindexing/ContentIndexingTest.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace contentindexingtest {
namespace {

using zk::test::g_recordedAnswer;
using zk::test::g_recordedInputs;

class ContentIndexingPicking : public ContentIndexingTest {
protected:
    void SetUp() override {
        g_recordedInputs.clear();
        g_recordedAnswer.clear();
        setClock(localTime(2026, 4, 20, 9, 30));
        insertSubclient(500, 7);
        // Monthly periods starting on the 5th; the current one is 04-05 to 05-05.
        RuleRow r;
        r.dayNumber = 5;
        insertRule(r);
        const int days[][2] = {{1, 10}, {1, 20}, {2, 3}, {2, 12}, {2, 25}, {3, 8}, {3, 30}, {4, 6}};
        int job = 1;
        for (const auto& day : days) insertJobFile(500, job++, localTime(2026, day[0], day[1], 12));
    }
};

// First full of each period, then the last full: periods (boundaries on the
// 5th) 01-05..02-05, 02-05..03-05, 03-05..04-05, 04-05..now.
TEST_F(ContentIndexingPicking, PicksOneFullPerPeriod) {
    AMContentIndexingProp picker(kPolicy, nullptr);
    ASSERT_EQ(picker.pickJobsByPolicy(), 0);
    EXPECT_EQ(pickedDates(), "01-10 02-12 03-08 04-06");
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archFile WHERE flags NOT IN (0, 16)"), 0);  // the picked bit alone
    EXPECT_EQ(stored("nextPeriod"), localTime(2026, 5, 5));

    sql("UPDATE archFile SET flags = 0");
    sql("UPDATE archContentIndexingRules SET flags = 4096");
    ASSERT_EQ(picker.pickJobsByPolicy(), 0);
    EXPECT_EQ(pickedDates(), "02-03 02-25 03-30 04-06");
}

// A full whose data files carry no creation time (0) starts at the epoch: a
// candidate all the same, the first full of its own period.
TEST_F(ContentIndexingPicking, AFullWithoutACreationTimeIsTheFirstOfItsOwnPeriod) {
    insertJobFile(500, 40, 0);
    AMContentIndexingProp picker(kPolicy, nullptr);
    ASSERT_EQ(picker.pickJobsByPolicy(), 0);
    EXPECT_EQ(pickedDates(), "01-01 01-10 02-12 03-08 04-06");
}

// The oldest period in use carries over from one subclient to the next:
// subclient 501, whose only full (04-08) is picked already, moves it to the
// current period, so subclient 502's full of 03-20 is passed over, for the
// first full and for the last.
TEST_F(ContentIndexingPicking, APickedSubclientMovesTheOldestPeriodForTheNext) {
    insertSubclient(501, 8);
    insertJobFile(501, 40, localTime(2026, 4, 8, 12), 1, 16);
    insertSubclient(502, 9);
    insertJobFile(502, 41, localTime(2026, 3, 20, 12));
    const struct {
        int ruleFlags;
        const char* picked;
    } cases[] = {
        {0, "01-10 02-12 03-08 04-06 04-08"},
        {4096, "02-03 02-25 03-30 04-06 04-08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ruleFlags);
        sql("UPDATE archFile SET flags = (jobId = 40) * 16;"
            "UPDATE archContentIndexingRules SET flags = " + std::to_string(c.ruleFlags));
        AMContentIndexingProp picker(kPolicy, nullptr);
        ASSERT_EQ(picker.pickJobsByPolicy(), 0);
        EXPECT_EQ(pickedDates(), c.picked);
    }
}

// Incremental backups and synthetic fulls of other levels are no candidates;
// a policy without a property picks nothing; a failing flag ends the walk.
TEST_F(ContentIndexingPicking, CandidatesAndFailures) {
    insertJobFile(500, 20, localTime(2026, 1, 7, 12), 2);
    AMContentIndexingProp none(30, nullptr);
    EXPECT_EQ(none.pickJobsByPolicy(), 0);
    EXPECT_EQ(pickedDates(), "");

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 77, "archContentIndexingSetFlag");
    AMContentIndexingProp picker(kPolicy, nullptr);
    EXPECT_EQ(picker.pickJobsByPolicy(), 77);
    EXPECT_EQ(pickedDates(), "");
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 55, "archContentIndexingPickJobs");
    EXPECT_EQ(picker.pickJobsByPolicy(), -1);
}

// A custom-calendar month step that fails: the walk ends without picking
// (it cannot build the periods), and the hourly pass fails without keeping
// the roll-forward of the policies before it.
TEST_F(ContentIndexingPicking, FailingMonthSteps) {
    sql("INSERT INTO APP_CustomCalendar (id, name, calType) VALUES (5, 'fiscal', 3)");
    const long long start = localTime(2026, 4, 5), next = localTime(2026, 5, 5);
    sql("UPDATE archContentIndexingRules SET calendarId = 5, startPeriod = " + std::to_string(start) +
        ", nextPeriod = " + std::to_string(next) + ", nextPeriodEnd = " + std::to_string(localTime(2026, 6, 5)));
    AMContentIndexingProp picker(kPolicy, nullptr);
    ASSERT_EQ(picker.updateAllPeriod(localTime(2026, 4, 20)), 0);  // nothing due; the hour is claimed
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archMonthlyIncrement");
    EXPECT_EQ(picker.pickJobsByPolicy(), -1);
    EXPECT_EQ(pickedDates(), "");
    EXPECT_TRUE(capture.contains("The periods of storage policy [10] cannot be stepped back: picking ends"));

    RuleRow ended;
    ended.archGroupId = 9;
    ended.startPeriod = localTime(2026, 2, 5);
    ended.nextPeriod = localTime(2026, 3, 5);
    insertRule(ended);
    sql("UPDATE archContentIndexingRules SET nextPeriod = " + std::to_string(start) + " WHERE archGroupId = 10");
    AMContentIndexingProp::resetHourStamps();
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archMonthlyIncrement");
    EXPECT_EQ(picker.updateAllPeriod(localTime(2026, 4, 20)), 2);
    EXPECT_EQ(stored("nextPeriod", 9), localTime(2026, 3, 5));
    EXPECT_EQ(stored("nextPeriod"), start);
}

// The hourly roll-forward takes each property of a type with periods (weekly,
// daily, monthly, n-th weekday) that has no period yet or whose period has
// ended by the pass's time, the end itself included; a type without periods
// and a period still running are left. Policy 10 of the fixture has none yet.
TEST_F(ContentIndexingPicking, TheHourlyPassRollsEachDuePropertyForward) {
    const long long now = localTime(2026, 4, 20);
    const struct {
        int policy, type;
        long long startPeriod, nextPeriod;
        bool due;
    } cases[] = {
        {20, kWeekly, 0, 0, true},
        {21, kDaily, localTime(2026, 4, 18), localTime(2026, 4, 19), true},
        {22, kMonthly, localTime(2026, 3, 20), now, true},
        {23, kNthWeekday, 0, 0, true},
        {24, kHourly, 0, 0, false},
        {25, kMonthly, localTime(2026, 4, 5), localTime(2026, 5, 5), false},
        {26, kWeekly, 0, localTime(2026, 5, 5), true},  // a period without a start
        // Monthly from the 1st: the start, or the end, is already the current one.
        {27, kMonthly, localTime(2026, 4, 1), 0, true},
        {28, kMonthly, 0, localTime(2026, 5, 1), true},
    };
    for (const auto& c : cases) {
        RuleRow r;
        r.archGroupId = c.policy;
        r.type = c.type;
        r.startPeriod = c.startPeriod;
        r.nextPeriod = c.nextPeriod;
        insertRule(r);
    }
    AMContentIndexingProp picker(nullptr);
    ASSERT_EQ(picker.updateAllPeriod(now), 0);
    EXPECT_EQ(storedValues("archContentIndexingRules", "archGroupId = 10",
                           {"prevPeriodBegin", "startPeriod", "nextPeriod", "nextPeriodEnd"}),
              (std::vector<long long>{localTime(2026, 3, 5), localTime(2026, 4, 5), localTime(2026, 5, 5),
                                      localTime(2026, 6, 5)}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.policy);
        if (c.due) {
            EXPECT_GT(stored("startPeriod", c.policy), 0);
            EXPECT_LE(stored("startPeriod", c.policy), now);
            EXPECT_GT(stored("nextPeriod", c.policy), now);
        } else {
            EXPECT_EQ(stored("startPeriod", c.policy), c.startPeriod);
            EXPECT_EQ(stored("nextPeriod", c.policy), c.nextPeriod);
        }
    }
}

// A property without a period start whose calendar cannot be read gets no
// periods: the pass leaves its row as it was, outer periods too.
TEST_F(ContentIndexingPicking, APropertyWhoseCalendarCannotBeReadKeepsItsRow) {
    RuleRow r;
    r.archGroupId = 20;
    r.nextPeriod = localTime(2026, 5, 1);
    insertRule(r);
    sql("UPDATE archContentIndexingRules SET calendarId = 99, prevPeriodBegin = 1, nextPeriodEnd = 1"
        " WHERE archGroupId = 20");
    const auto row = [this] {
        return catalog.text("SELECT startPeriod || ' ' || nextPeriod || ' ' || prevPeriodBegin || ' ' ||"
                            " nextPeriodEnd FROM archContentIndexingRules WHERE archGroupId = 20");
    };
    const std::string before = row();
    AMContentIndexingProp picker(nullptr);
    EXPECT_EQ(picker.updateAllPeriod(localTime(2026, 4, 20)), 0);
    EXPECT_EQ(row(), before);
}

// On a caller's transaction the roll-forward of a new full backup runs on it
// (a pass of its own would wait for the caller's write lock).
TEST_F(ContentIndexingPicking, NewJobOnTheCallersTransaction) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    AMContentIndexingProp picker(nullptr);
    ASSERT_EQ(picker.setContentIndexingFlag(1, 2, 1024, &tran), 0);  // the caller holds the write lock
    EXPECT_EQ(picker.pickNewJob(8, 500, 29, localTime(2026, 4, 6, 12), 1, 1, &tran), 0);
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(stored("nextPeriod"), localTime(2026, 5, 5));
    EXPECT_EQ(pickedDates(), "04-06");
    EXPECT_EQ(catalog.scalar("SELECT flags FROM archFile WHERE jobId = 1"), 1024);
}

// By client: every enabled started property of the client's policies, with no
// hourly guard; the hourly pass takes last-full properties once an hour.
TEST_F(ContentIndexingPicking, ByClientAndHourlyPass) {
    insertSubclient(600, 8, 11);
    RuleRow other;
    other.archGroupId = 11;
    other.enabled = 0;
    insertRule(other);
    insertJobFile(600, 30, localTime(2026, 3, 8, 12), 1, 0, 11);

    // A type without periods (most recent fulls) has nothing to pick period by period.
    insertSubclient(700, 7, 12);
    RuleRow recent;
    recent.archGroupId = 12;
    recent.type = 8;
    insertRule(recent);
    insertJobFile(700, 40, localTime(2026, 3, 8, 12), 1, 0, 12);

    AMContentIndexingProp picker(nullptr);
    // A read of the rules that fails picks nothing and says so.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);
    EXPECT_EQ(picker.pickJobsByClient(7), -1);
    EXPECT_EQ(pickedDates(), "");
    EXPECT_EQ(picker.pickJobsByClient(8), 0);
    EXPECT_EQ(pickedDates(11), "");
    EXPECT_EQ(picker.pickJobsByClient(7), 0);
    EXPECT_EQ(pickedDates(), "01-10 02-12 03-08 04-06");
    EXPECT_EQ(pickedDates(12), "");

    sql("UPDATE archFile SET flags = 0");
    sql("UPDATE archContentIndexingRules SET enabled = 1");
    EXPECT_EQ(picker.pickLastFullOfPeriod(localTime(2026, 4, 20, 9)), 0);
    EXPECT_EQ(pickedDates(), "");  // first-full properties are not in the hourly pass
    sql("UPDATE archContentIndexingRules SET flags = 4096");
    EXPECT_EQ(picker.pickLastFullOfPeriod(localTime(2026, 4, 20, 9)), 0);
    EXPECT_EQ(pickedDates(), "");  // same clock hour
    AMContentIndexingProp::resetHourStamps();
    EXPECT_EQ(picker.pickLastFullOfPeriod(localTime(2026, 4, 20, 9)), 0);
    EXPECT_EQ(pickedDates(), "02-03 02-25 03-30 04-06");
    EXPECT_EQ(pickedDates(11), "03-08");
}

// Which properties the hourly pass takes: enabled, started by the pass's time
// (right at it too), daily, weekly or monthly, picking the last full. Each
// policy from 21 on has one subclient and one full on 8 March.
TEST_F(ContentIndexingPicking, TheHourlyPassTakesOnlyItsProperties) {
    const long long now = localTime(2026, 4, 20, 9);
    const struct {
        const char* name;
        int type, enabled;
        long long startTime;
        bool picked;
    } cases[] = {
        {"monthly", kMonthly, 1, 0, true},
        {"daily", kDaily, 1, 0, true},
        {"weekly", kWeekly, 1, 0, true},
        {"disabled", kMonthly, 0, 0, false},
        {"started right at the time", kMonthly, 1, now, true},
        {"not started yet", kMonthly, 1, now + 1, false},
        {"nth weekday", kNthWeekday, 1, 0, false},
    };
    int policy = 21;
    for (const auto& c : cases) {
        insertSubclient(policy * 100, 7, policy);
        RuleRow rule;
        rule.archGroupId = policy;
        rule.type = c.type;
        rule.enabled = c.enabled;
        rule.startTime = c.startTime;
        rule.flags = 4096;
        insertRule(rule);
        insertJobFile(policy * 100, policy * 100, localTime(2026, 3, 8, 12), 1, 0, policy);
        ++policy;
    }
    AMContentIndexingProp::resetHourStamps();
    AMContentIndexingProp picker(nullptr);
    EXPECT_EQ(picker.pickLastFullOfPeriod(now), 0);
    policy = 21;
    for (const auto& c : cases) EXPECT_EQ(pickedDates(policy++), c.picked ? "03-08" : "") << c.name;
}

// Which properties a client's pass takes: started by now (right at it too),
// not of manual selection, of a policy that one of the client's subclients
// backs up into. Each policy from 31 on has one subclient, of client 9 unless
// the case names another, and one full on 8 March.
TEST_F(ContentIndexingPicking, AClientsPassTakesOnlyItsPoliciesProperties) {
    const long long now = localTime(2026, 4, 20, 9, 30);
    const struct {
        const char* name;
        int type, clientId;
        long long startTime;
        bool picked;
    } cases[] = {
        {"monthly", kMonthly, 9, 0, true},
        {"started right now", kMonthly, 9, now, true},
        {"not started yet", kMonthly, 9, now + 1, false},
        {"manual selection", 9, 9, 0, false},
        {"another client's policy", kMonthly, 10, 0, false},
    };
    int policy = 31;
    for (const auto& c : cases) {
        insertSubclient(policy * 100, c.clientId, policy);
        RuleRow rule;
        rule.archGroupId = policy;
        rule.type = c.type;
        rule.startTime = c.startTime;
        insertRule(rule);
        insertJobFile(policy * 100, policy * 100, localTime(2026, 3, 8, 12), 1, 0, policy);
        ++policy;
    }
    AMContentIndexingProp picker(nullptr);
    EXPECT_EQ(picker.pickJobsByClient(9), 0);
    policy = 31;
    for (const auto& c : cases) EXPECT_EQ(pickedDates(policy++), c.picked ? "03-08" : "") << c.name;
}

// A client's pass leaves manual-selection policies alone: their properties
// are not even read, so a failing read of one fails nothing. Any other type
// is read, the unsupported hourly one too, and its failing read fails the pass.
TEST_F(ContentIndexingPicking, AClientsPassDoesNotReadManualSelectionProperties) {
    const struct {
        const char* name;
        int type, result;
    } cases[] = {
        {"manual selection", 9, 0},
        {"hourly", kHourly, -1},
    };
    int policy = 41;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        insertSubclient(policy * 100, policy, policy);
        RuleRow rule;
        rule.archGroupId = policy;
        rule.type = c.type;
        insertRule(rule);
        AMContentIndexingProp picker(nullptr);
        ASSERT_EQ(picker.updateAllPeriod(localTime(2026, 4, 20)), 0);  // the hour is claimed
        zk::db::faults::injectNext(zk::db::faults::Point::Call, 57, "archContentIndexingGetProp");
        EXPECT_EQ(picker.pickJobsByClient(policy), c.result);
        zk::db::faults::clearAll();
        ++policy;
    }
}

// New jobs: synthetic fulls and application types that are not indexed are
// passed over; others reach the procedure with the subclient's next scheduled
// full and today's midnight, after the hourly roll-forward for full backups.
TEST_F(ContentIndexingPicking, NewJob) {
    const long long nextFull = localTime(2026, 4, 25, 22);
    sql("INSERT INTO TMBackupSchedule (scheduleId, appId, backupLevel, nextRunTime) VALUES (1, 500, 1, " +
        std::to_string(nextFull) + "), (2, 500, 2, " + std::to_string(localTime(2026, 4, 21)) + ")");
    zk::test::ProcedureStandIn recording("archContentIndexingNewJob", &zk::test::recordingBody);
    g_recordedAnswer = {0LL};
    AMContentIndexingProp picker(nullptr);
    EXPECT_EQ(picker.pickNewJob(40, 500, 29, 1234, 512, 3, nullptr), 0);
    EXPECT_EQ(picker.pickNewJob(40, 500, 2, 1234, 1, 3, nullptr), 0);
    EXPECT_TRUE(g_recordedInputs.empty());
    EXPECT_EQ(stored("nextPeriod"), 0);

    EXPECT_EQ(picker.pickNewJob(40, 500, 29, 1234, 1, 3, nullptr), 0);
    ASSERT_EQ(g_recordedInputs.size(), 1u);
    const zk::db::DBRowValues expected{40LL, 500LL, 29LL, 1234LL, 1LL, 3LL, nextFull, localTime(2026, 4, 20)};
    EXPECT_EQ(g_recordedInputs[0], expected);
    EXPECT_EQ(stored("nextPeriod"), localTime(2026, 5, 5));

    g_recordedAnswer.clear();
    EXPECT_EQ(picker.pickNewJob(41, 500, 29, 1234, 2, 3, nullptr), 100);
}

// Only the backups of the indexable application types reach the catalogue;
// the neighbouring types of the list are left alone.
TEST_F(ContentIndexingPicking, OnlyIndexableApplicationTypesArePicked) {
    const int indexable[] = {1,  8,  11, 13, 14, 17, 18, 19, 20, 21, 29, 33, 34, 35, 36, 38, 42, 43, 44, 45, 46, 52,
                             54, 55, 56, 57, 58, 63, 64, 66, 67, 68, 73, 74, 78, 82, 86, 89, 90, 106, 124, 128, 134};
    const int others[] = {0, 2, 7, 9, 12, 15, 22, 30, 37, 47, 53, 59, 65, 69, 75, 79, 83, 87, 91, 107, 125, 129, 135};
    zk::test::ProcedureStandIn recording("archContentIndexingNewJob", &zk::test::recordingBody);
    AMContentIndexingProp picker(nullptr);
    for (const int appType : indexable) {
        SCOPED_TRACE(appType);
        g_recordedInputs.clear();
        g_recordedAnswer = {0LL};
        EXPECT_EQ(picker.pickNewJob(40, 500, appType, 1234, 2, 3, nullptr), 0);
        ASSERT_EQ(g_recordedInputs.size(), 1u);
        EXPECT_EQ(g_recordedInputs[0][2], zk::db::DBValue(static_cast<long long>(appType)));
    }
    for (const int appType : others) {
        SCOPED_TRACE(appType);
        g_recordedInputs.clear();
        EXPECT_EQ(picker.pickNewJob(40, 500, appType, 1234, 2, 3, nullptr), 0);
        EXPECT_TRUE(g_recordedInputs.empty());
    }
}

// A new job asks the scheduler for the subclient's next full backup with
// the flags 1 and 0 and no job.
TEST_F(ContentIndexingPicking, NewJobAsksForTheNextScheduledFull) {
    zk::test::ProcedureStandIn recording("TM_GetNextScheduleRunTime", &zk::test::recordingBody);
    AMContentIndexingProp picker(nullptr);
    EXPECT_EQ(picker.pickNewJob(40, 500, 29, 1234, 2, 3, nullptr), 0);
    const zk::db::DBRowValues expected{500LL, 1LL, 1LL, 0LL, 0LL};
    ASSERT_EQ(g_recordedInputs.size(), 1u);
    EXPECT_EQ(g_recordedInputs[0], expected);
}

// Candidates are the data files of full backups (level 1 or 64) of the
// policy started before now, each subclient from its own newest picked job:
// another policy's full of the subclient, a job's other file type, a full
// after now and another subclient's newer picked job change nothing. Flag 1
// alone is no pick; picking flags only the job's data files of its own
// deployment. Subclient 600's picked 04-10 hides its older 03-20 and covers
// its period for the first full, not for the last (04-15). Subclient 550 has
// two fulls started together (job 32 is the first, 33 the last), a full at
// the very time and an incremental. Before the last full of 03-05..04-05 (a
// synthetic full on 03-31) come another policy's full and an index file.
TEST_F(ContentIndexingPicking, CandidatesAreThePolicysDataFilesOfFullsBeforeNow) {
    insertJobFile(500, 20, localTime(2026, 1, 7, 12), 64);
    insertJobFile(500, 21, localTime(2026, 1, 6, 12), 1, 0, 11);
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel)"
        " VALUES (22, 'i', 2, 10, 500, 2, " + std::to_string(localTime(2026, 1, 6, 13)) + ", 22, 1), (28, 'i', 2, 10,"
        " 500, 2, " + std::to_string(localTime(2026, 4, 2, 12)) + ", 28, 1)");
    insertJobFile(500, 23, localTime(2026, 4, 20, 12));
    insertJobFile(500, 27, localTime(2026, 4, 1, 12), 1, 0, 11);
    insertJobFile(500, 29, localTime(2026, 3, 31, 12), 64);
    insertSubclient(600, 8);
    insertJobFile(600, 24, localTime(2026, 4, 10, 12), 1, 16);
    insertJobFile(600, 30, localTime(2026, 4, 15, 12));
    insertJobFile(600, 31, localTime(2026, 3, 20, 12));
    insertSubclient(550, 9);
    insertJobFile(550, 25, localTime(2026, 4, 20));
    insertJobFile(550, 26, localTime(2026, 4, 19, 12), 2);
    insertJobFile(550, 32, localTime(2026, 3, 10, 12));
    insertJobFile(550, 33, localTime(2026, 3, 10, 12));
    sql("UPDATE archFile SET flags = 1 WHERE jobId = 6");
    // Job 8's index file, and its data file of deployment 3 in policy 11.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel)"
        " VALUES (83, 'i', 2, 10, 500, 2, " + std::to_string(localTime(2026, 4, 7, 12)) + ", 8, 1), (84, 'f', 3, 11,"
        " 500, 1, " + std::to_string(localTime(2026, 4, 6, 12)) + ", 8, 1)");
    AMContentIndexingProp picker(kPolicy, nullptr);
    ASSERT_EQ(picker.pickJobsByPolicy(), 0);
    EXPECT_EQ(pickedDates(), "01-07 02-12 03-08 03-10 04-06 04-10");
    EXPECT_EQ(catalog.scalar("SELECT flags FROM archFile WHERE id = 33"), 0);
    EXPECT_EQ(pickedDates(11), "");

    sql("UPDATE archFile SET flags = (jobId = 24) * 16 + (jobId = 7)");
    sql("UPDATE archContentIndexingRules SET flags = 4096");
    ASSERT_EQ(picker.pickJobsByPolicy(), 0);
    EXPECT_EQ(pickedDates(), "02-03 02-25 03-10 03-31 04-06 04-10 04-15");
    EXPECT_EQ(pickedDates(11), "");
}

// The new full backup is flagged only while every condition holds: a full
// level, an enabled first-full rule of a type with periods whose current
// period holds the job's start, and no other picked job of the subclient in
// that period. Each case changes one thing; the result is the flags of the
// job's data files.
TEST_F(ContentIndexingPicking, ANewFullIsFlaggedOnlyWhileEachConditionHolds) {
    const long long start = localTime(2026, 4, 5), next = localTime(2026, 5, 5);
    insertSubclient(600, 8);
    struct Case {
        const char* what;
        std::string change;
        int jobId, level;
        long long flags;  // of the job's data file, then of its second data file 81
    } cases[] = {
        {"first full", "", 8, 1, 16},
        {"synthetic full level", "", 8, 64, 16},
        {"incremental", "", 8, 2, 0},
        {"disabled rule", "UPDATE archContentIndexingRules SET enabled = 0", 8, 1, 0},
        {"last-full rule", "UPDATE archContentIndexingRules SET flags = 4096", 8, 1, 0},
        {"type without periods", "UPDATE archContentIndexingRules SET type = 8", 8, 1, 0},
        {"before the period", "", 7, 1, 0},
        {"after the period", "UPDATE archFile SET cTime = " + std::to_string(next + 3600) + " WHERE jobId = 8", 8, 1, 0},
        {"picked job before the period", "UPDATE archFile SET flags = 16 WHERE jobId = 7", 8, 1, 16},
        {"other subclient's picked job",
         "INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, backupLevel)"
         " VALUES (90, 'h', 2, 10, 16, 600, 1, " + std::to_string(localTime(2026, 4, 10)) + ", 90, 1)",
         8, 1, 16},
        {"own picked file", "UPDATE archFile SET flags = 16 WHERE id = 8", 8, 1, 16},
        {"another rule flag", "UPDATE archContentIndexingRules SET flags = 1", 8, 1, 16},
        {"type 2 rule", "UPDATE archContentIndexingRules SET type = 2", 8, 1, 16},
        {"type 3 rule", "UPDATE archContentIndexingRules SET type = 3", 8, 1, 16},
        {"type 6 rule", "UPDATE archContentIndexingRules SET type = 6", 8, 1, 16},
        {"at the period's start", "UPDATE archFile SET cTime = " + std::to_string(start) + " WHERE jobId = 8", 8, 1,
         16},
        {"at the next period's start", "UPDATE archFile SET cTime = " + std::to_string(next) + " WHERE jobId = 8", 8, 1,
         0},
        {"picked job at the period's start",
         "UPDATE archFile SET flags = 16, cTime = " + std::to_string(start) + " WHERE jobId = 7", 8, 1, 0},
        {"job in the period with flag 1 only",
         "UPDATE archFile SET flags = 1, cTime = " + std::to_string(start + 3600) + " WHERE jobId = 7", 8, 1, 16},
        {"subclient of a policy without a rule", "UPDATE APP_Application SET dataArchGrpID = 11 WHERE id = 500", 8, 1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sql("DELETE FROM archFile WHERE id >= 80");
        sql("UPDATE APP_Application SET dataArchGrpID = " + std::to_string(kPolicy));
        sql("UPDATE archFile SET flags = 0, cTime = " + std::to_string(localTime(2026, 4, 6, 12)) + " WHERE jobId = 8");
        sql("UPDATE archFile SET flags = 0");
        sql("UPDATE archContentIndexingRules SET enabled = 1, flags = 0, type = 4, startPeriod = " +
            std::to_string(start) + ", nextPeriod = " + std::to_string(next));
        // The job's second data file and its index file; subclient 600's data
        // file of the same job number in deployment 3.
        sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel)"
            " SELECT 80 + fileType - 1, 'g', 2, 10, 500, fileType, 0, " + std::to_string(c.jobId) +
            ", 1 FROM (SELECT 1 AS fileType UNION ALL SELECT 2) UNION ALL SELECT 82, 'g', 3, 10, 600, 1, 0, " +
            std::to_string(c.jobId) + ", 1");
        if (!c.change.empty()) sql(c.change);
        const long long when = catalog.scalar("SELECT cTime FROM archFile WHERE id = " + std::to_string(c.jobId));
        AMContentIndexingProp::resetHourStamps();
        AMContentIndexingProp picker(nullptr);
        EXPECT_EQ(picker.pickNewJob(c.jobId, 500, 29, when, c.level, 1, nullptr), 0);
        EXPECT_EQ(catalog.scalar("SELECT flags FROM archFile WHERE id = " + std::to_string(c.jobId)) & 16, c.flags);
        EXPECT_EQ(catalog.scalar("SELECT flags FROM archFile WHERE id = 80"), c.flags);
        EXPECT_EQ(catalog.scalar("SELECT flags FROM archFile WHERE id = 81"), 0) << "not a data file";
        EXPECT_EQ(catalog.scalar("SELECT flags FROM archFile WHERE id = 82"), 0) << "another subclient's";
    }
}

// The catalogue's own new-job procedure flags the first full backup of the
// current period, and only that one.
TEST_F(ContentIndexingPicking, NewFullOfThePeriodIsFlagged) {
    sql("UPDATE archContentIndexingRules SET startPeriod = " + std::to_string(localTime(2026, 4, 5)) +
        ", nextPeriod = " + std::to_string(localTime(2026, 5, 5)));
    insertJobFile(500, 50, localTime(2026, 4, 20, 8));
    sql("UPDATE archFile SET flags = 0");
    AMContentIndexingProp picker(nullptr);
    EXPECT_EQ(picker.pickNewJob(8, 500, 29, localTime(2026, 4, 6, 12), 1, 1, nullptr), 0);
    EXPECT_EQ(picker.pickNewJob(50, 500, 29, localTime(2026, 4, 20, 8), 1, 1, nullptr), 0);
    EXPECT_EQ(pickedDates(), "04-06");
}

// The time-based unpick clears bits 16 to 256 of the policy's data files
// created before the time, only where flag 16 is set.
TEST_F(ContentIndexingPicking, DisallowByTime) {
    sql("DELETE FROM archFile");
    struct Case {
        long long cTime;
        int fileType, flags, policy, after;
    } cases[] = {
        {100, 1, 16 | 64 | 1024, kPolicy, 1024},
        {100, 1, 32 | 64 | 128, kPolicy, 32 | 64 | 128},  // flag 16 clear
        {100, 2, 16, kPolicy, 16},                        // not a data file
        {900, 1, 16, kPolicy, 16},                        // created after the time
        {500, 1, 16, kPolicy, 16},                        // created right at it
        {100, 1, 16, 11, 16},                             // another policy
        {100, 1, 16 | 1, kPolicy, 1},                     // bits outside the indexing ones stay
    };
    int id = 1;
    for (const Case& c : cases)
        sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, fileType, cTime, jobId) VALUES (" +
            std::to_string(id++) + ", 'f', 2, " + std::to_string(c.policy) + ", " + std::to_string(c.flags) + ", " +
            std::to_string(c.fileType) + ", " + std::to_string(c.cTime) + ", 1)");
    AMContentIndexingProp picker(nullptr);
    EXPECT_EQ(picker.disallowJobsByTime(kPolicy, 500, nullptr), 0);
    id = 1;
    for (const Case& c : cases)
        EXPECT_EQ(catalog.scalar("SELECT flags FROM archFile WHERE id = " + std::to_string(id++)), c.after);
    EXPECT_EQ(picker.disallowJobsByTime(kPolicy, 500, nullptr), 100);
}

}  // namespace
}  // namespace contentindexingtest
