// The extended-retention marks of a new full on a copy and the matching
// correction of the subclient's previous full, with the copy's weekly rule
// (weeks from Friday) on Wednesday 17 June 2026; and the look-ups of the job
// copies that a rule keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "tests/retention/CopyRows.h"
#include "tests/retention/rules/PinnedTime.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"
#include "tests/support/TestCatalog.h"

using retention::test::localTime;

namespace {

constexpr int kCopy = 7;
constexpr int kApp = 30;
constexpr int kWeekly = 4;
constexpr int kAllFulls = 2;
constexpr int kNewJob = 5;
constexpr int kPreviousJob = 4;

class RetentionMarks : public zk::test::CatalogTest {
protected:
    void addCopy(bool extendFirst, int ruleKind) {
        retention::test::insertCalendar(catalog, {1});
        retention::test::insertCopy(catalog, {kCopy});
        retention::test::BasicRuleRow rule{kCopy};
        rule.flags = extendFirst ? 3 : 2;
        retention::test::insertBasicRule(catalog, rule);
        exec("INSERT INTO archAgingRuleExtended (copyId, retentionDays, retentionRule) VALUES (7, 365, " +
             std::to_string(ruleKind) + ")");
    }
    // A backup of the subclient on the copy, ended on the given June day.
    void addBackup(int jobId, int appType, int level, int endDay, int retentionFlags) {
        const std::string job = std::to_string(jobId);
        const std::string end = std::to_string(localTime(2026, 6, endDay, 10));
        if (appType == 1000)
            exec("INSERT INTO JMAdminJobStatsTable (jobId, quadrelId, ER_BkpLevel, servEnd) VALUES (" + job + ", 2, " +
                 std::to_string(level) + ", " + end + ")");
        else
            exec("INSERT INTO JMBkpStats (jobId, quadrelId, appId, appType, bkpLevel, servEndDate) VALUES (" + job +
                 ", 2, 30, " + std::to_string(appType) + ", " + std::to_string(level) + ", " + end + ")");
        exec("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpCopyId, dataType, status, appId, retentionFlags) "
             "VALUES (" + job + ", 2, 7, 1, 100, 30, " + std::to_string(retentionFlags) + ")");
    }
    void scheduleFull(int day) {
        exec("INSERT INTO TMBackupSchedule (scheduleId, appId, backupLevel, nextRunTime) VALUES (1, 30, 1, " +
             std::to_string(localTime(2026, 6, day, 10)) + ")");
    }
    long long flagsOf(int jobId, int copyId = kCopy) {
        return catalog.scalar("SELECT retentionFlags FROM JMJobDataStats WHERE jobId = " + std::to_string(jobId) +
                              " AND archGrpCopyId = " + std::to_string(copyId));
    }
    void exec(const std::string& sql) { ASSERT_EQ(catalog.exec(sql), 0) << sql; }

    retention::test::PinnedTime time{"UTC", localTime(2026, 6, 17, 12)};
    AuxCopyPruneManager manager;
};

TEST_F(RetentionMarks, NewFullAndPreviousFull) {
    const struct Case {
        const char* name;
        bool extendFirst;
        int ruleKind;
        int appType;
        int level;
        int previousEndDay;  // 0: no previous full
        int previousFlags;
        int scheduledDay;  // 0: no full scheduled
        int newFlags;
        int previousFlagsAfter;
    } cases[] = {
        {"first: previous in this week", true, kWeekly, 33, 1, 15, 4, 0, 0, 4},
        {"first: previous before this week", true, kWeekly, 33, 1, 10, 4, 0, kWeekly, 4},
        {"first: no previous full", true, kWeekly, 33, 1, 0, 0, 0, kWeekly, 0},
        {"last: previous before this week keeps the week", false, kWeekly, 33, 1, 10, 0, 0, kWeekly, 4},
        {"last: previous in this week loses it", false, kWeekly, 33, 1, 15, 4 | 8 | 0x400, 0, kWeekly, 8},
        {"last: next full in this week", false, kWeekly, 33, 1, 15, 4, 18, 0, 0},
        {"last: next full in a later week", false, kWeekly, 33, 1, 15, 4, 20, kWeekly, 0},
        {"all fulls", false, kAllFulls, 33, 64, 15, 4, 18, kAllFulls, 4},
        {"a differential counts for nothing", true, kWeekly, 33, 4, 10, 4, 0, 0, 4},
        {"a log full of an oracle-like subclient", true, kWeekly, 22, 1024, 10, 0, 0, kWeekly, 0},
        {"a plain full of an oracle-like subclient", true, kWeekly, 22, 1, 10, 0, 0, 0, 0},
        {"disaster-recovery backups", true, kWeekly, 1000, 1, 10, 0, 0, kWeekly, 0},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM APP_CustomCalendar; DELETE FROM archGroupCopy; DELETE FROM archAgingRule; "
             "DELETE FROM archAgingRuleExtended; DELETE FROM JMBkpStats; DELETE FROM JMAdminJobStatsTable; "
             "DELETE FROM JMJobDataStats; DELETE FROM TMBackupSchedule");
        addCopy(c.extendFirst, c.ruleKind);
        addBackup(kNewJob, c.appType, c.level, 17, 0);
        if (c.previousEndDay) addBackup(kPreviousJob, c.appType, c.appType == 22 ? 1024 : 1, c.previousEndDay,
                                        c.previousFlags);
        if (c.scheduledDay) scheduleFull(c.scheduledDay);
        int flags = -1;
        EXPECT_EQ(manager.getRetentionFlagsForJob(kNewJob, 2, c.level, kApp, c.appType, kCopy, flags, nullptr), 0)
            << c.name;
        EXPECT_EQ(flags, c.newFlags) << c.name;
        if (c.previousEndDay) {
            EXPECT_EQ(flagsOf(kPreviousJob), c.previousFlagsAfter) << c.name;
        }
    }
}

// The scheduler is asked for the subclient's next full with the second flag alone.
TEST_F(RetentionMarks, TheNextFullIsAskedWithTheSecondFlagOnly) {
    addCopy(false, kWeekly);
    addBackup(kNewJob, 33, 1, 17, 0);
    addBackup(kPreviousJob, 33, 1, 15, 4);
    zk::test::ProcedureStandIn recording("TM_GetNextScheduleRunTime", &zk::test::recordingBody);
    zk::test::g_recordedInputs.clear();
    zk::test::g_recordedAnswer.clear();
    int flags = -1;
    EXPECT_EQ(manager.getRetentionFlagsForJob(kNewJob, 2, 1, kApp, 33, kCopy, flags, nullptr), 0);
    ASSERT_EQ(zk::test::g_recordedInputs.size(), 1u);
    EXPECT_EQ(zk::test::g_recordedInputs[0], (zk::db::DBRowValues{30LL, 1LL, 0LL, 1LL, 0LL}));
}

TEST_F(RetentionMarks, EachApplicationTypeCountsItsOwnKindOfFull) {
    // Oracle-like subclients count their log fulls only, every other one its
    // fulls only; the types beside each oracle-like one are plain.
    const int oracleLike[] = {2, 3, 22, 23, 61, 79, 80};
    const int plain[] = {1, 4, 21, 24, 33, 60, 62, 78, 81};
    const int logFulls[] = {1024, 32768}, fulls[] = {1, 64, 128};
    auto flagsOfNewFull = [&](int appType, int level) {
        exec("DELETE FROM APP_CustomCalendar; DELETE FROM archGroupCopy; DELETE FROM archAgingRule; "
             "DELETE FROM archAgingRuleExtended; DELETE FROM JMBkpStats; DELETE FROM JMJobDataStats");
        addCopy(true, kWeekly);
        addBackup(kNewJob, appType, level, 17, 0);
        int flags = -1;
        EXPECT_EQ(manager.getRetentionFlagsForJob(kNewJob, 2, level, kApp, appType, kCopy, flags, nullptr), 0);
        return flags;
    };
    for (int type : oracleLike) {
        for (int level : logFulls) EXPECT_EQ(flagsOfNewFull(type, level), kWeekly) << type << " " << level;
        for (int level : fulls) EXPECT_EQ(flagsOfNewFull(type, level), 0) << type << " " << level;
    }
    for (int type : plain) {
        for (int level : fulls) EXPECT_EQ(flagsOfNewFull(type, level), kWeekly) << type << " " << level;
        for (int level : logFulls) EXPECT_EQ(flagsOfNewFull(type, level), 0) << type << " " << level;
    }
}

// With the last full of a week kept, the previous full that ended in an
// earlier week takes the mark: job 4 (ended 10 June), unless a job 6 that ended
// on 11 June counts as the subclient's full on the copy too. Each case's job 6
// differs from such a full in one thing; a disaster-recovery backup (type
// 1000) counts whatever the subclient, but only among the copy's two newest.
TEST_F(RetentionMarks, ThePreviousFullIsTheNewestOtherFullThatCounts) {
    struct Other {
        bool admin = false;  // a disaster-recovery backup's row
        int jobId = 6;
        int backupQuadrel = 2;
        int dataQuadrel = 2;
        int level = 1;
        int appId = kApp;
        int copyId = kCopy;
        int dataType = 1;
        int status = 100;
        int disabled = 0;
    };
    const struct Case {
        const char* name;
        int appType;
        int previousLevel;
        Other other;
        int taken;  // the job that gets the mark; 0: none
    } cases[] = {
        {"a full", 33, 1, {}, 6},
        {"on another copy", 33, 1, {.copyId = 8}, 4},
        {"of another subclient", 33, 1, {.appId = 31}, 4},
        {"backed up in another deployment", 33, 1, {.backupQuadrel = 3}, 4},
        {"a differential", 33, 1, {.level = 4}, 4},
        {"a log full", 33, 1, {.level = 1024}, 4},
        {"after a full of level 64", 33, 64, {.level = 4}, 4},
        {"after a full of level 128", 33, 128, {.level = 4}, 4},
        {"data of another type", 33, 1, {.dataType = 2}, 4},
        {"of status 1000", 33, 1, {.status = 1000}, 4},
        {"aged", 33, 1, {.disabled = 256}, 4},
        {"with another mark", 33, 1, {.disabled = 1}, 6},
        {"a disaster-recovery backup", 33, 1, {.admin = true}, 4},
        {"oracle-like: a log full", 22, 1024, {.level = 32768}, 6},
        {"oracle-like: after a log full of level 32768", 22, 32768, {.level = 4}, 4},
        {"oracle-like: a full", 22, 1024, {.level = 1}, 4},
        {"oracle-like: a differential", 22, 1024, {.level = 4}, 4},
        {"recovery: one", 1000, 1, {.admin = true, .appId = 31}, 6},
        {"recovery: its data on another copy", 1000, 1, {.admin = true, .copyId = 8}, 4},
        {"recovery: backed up in another deployment", 1000, 1, {.admin = true, .backupQuadrel = 3}, 4},
        {"recovery: of level 2", 1000, 1, {.admin = true, .level = 2}, 4},
        {"recovery: data of another type", 1000, 1, {.admin = true, .dataType = 2}, 4},
        {"recovery: of status 1000", 1000, 1, {.admin = true, .status = 1000}, 4},
        {"recovery: aged", 1000, 1, {.admin = true, .disabled = 256}, 4},
        {"recovery: with another mark", 1000, 1, {.admin = true, .disabled = 1}, 6},
        {"recovery: a subclient's full", 1000, 1, {}, 4},
        {"recovery: the new job's of another deployment", 1000, 1,
         {.admin = true, .jobId = kNewJob, .backupQuadrel = 3, .dataQuadrel = 3}, 0},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM APP_CustomCalendar; DELETE FROM archGroupCopy; DELETE FROM archAgingRule; "
             "DELETE FROM archAgingRuleExtended; DELETE FROM JMBkpStats; DELETE FROM JMAdminJobStatsTable; "
             "DELETE FROM JMJobDataStats");
        addCopy(false, kWeekly);
        const int newLevel = c.appType == 22 ? 1024 : 1;
        addBackup(kNewJob, c.appType, newLevel, 17, 0);
        addBackup(kPreviousJob, c.appType, c.previousLevel, 10, 0);
        const Other& o = c.other;
        const std::string job = std::to_string(o.jobId), end = std::to_string(localTime(2026, 6, 11, 10));
        if (o.admin)
            exec("INSERT INTO JMAdminJobStatsTable (jobId, quadrelId, ER_BkpLevel, servEnd) VALUES (" + job + ", " +
                 std::to_string(o.backupQuadrel) + ", " + std::to_string(o.level) + ", " + end + ")");
        else
            exec("INSERT INTO JMBkpStats (jobId, quadrelId, appId, appType, bkpLevel, servEndDate) VALUES (" + job +
                 ", " + std::to_string(o.backupQuadrel) + ", " + std::to_string(o.appId) + ", " +
                 std::to_string(c.appType) + ", " + std::to_string(o.level) + ", " + end + ")");
        exec("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpCopyId, dataType, status, appId, retentionFlags, "
             "disabled) VALUES (" + job + ", " + std::to_string(o.dataQuadrel) + ", " + std::to_string(o.copyId) +
             ", " + std::to_string(o.dataType) + ", " + std::to_string(o.status) + ", " + std::to_string(o.appId) +
             ", 0, " + std::to_string(o.disabled) + ")");
        int flags = -1;
        EXPECT_EQ(manager.getRetentionFlagsForJob(kNewJob, 2, newLevel, kApp, c.appType, kCopy, flags, nullptr), 0)
            << c.name;
        EXPECT_EQ(flags, kWeekly) << c.name;
        EXPECT_EQ(flagsOf(kPreviousJob), c.taken == kPreviousJob ? kWeekly : 0) << c.name;
        if (o.jobId != kNewJob && o.copyId == kCopy) {
            EXPECT_EQ(flagsOf(o.jobId), c.taken == o.jobId ? kWeekly : 0) << c.name;
        }
    }
}

TEST_F(RetentionMarks, EveryCopyThatHoldsTheNewFullGetsItsMarks) {
    addCopy(true, kWeekly);
    addBackup(kNewJob, 33, 1, 17, 0);
    addBackup(kPreviousJob, 33, 1, 10, 4);
    // Copies 8, 12 and 13 have no extended rule: the job's marks there are
    // cleared (status 101, 102 and 103). On copy 9 the job is disabled, on
    // copy 14 aged, and on copy 15 it has no state of a copy (0); copy 10
    // holds job 5 of deployment 3, copy 11 its data of type 2, and copy 8 job
    // 6 as well: all of them keep their marks.
    for (int copy : {8, 12, 13}) {
        retention::test::insertCopy(catalog, {copy});
        retention::test::insertBasicRule(catalog, {copy});
    }
    exec("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpCopyId, dataType, status, retentionFlags, disabled) "
         "VALUES (5, 2, 8, 1, 101, 6, 0), (5, 2, 9, 1, 100, 6, 1), (5, 2, 12, 1, 102, 6, 0), "
         "(5, 2, 13, 1, 103, 6, 0), (5, 2, 14, 1, 100, 6, 256), (5, 3, 10, 1, 100, 6, 0), (5, 2, 11, 2, 100, 6, 0), "
         "(6, 2, 8, 1, 100, 6, 0), (5, 2, 15, 1, 0, 6, 0)");
    {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        EXPECT_EQ(manager.setRetentionFlagsForJob(kNewJob, 2, 1, kApp, 33, &tran), 0);
        EXPECT_TRUE(tran.isActive());
        tran.rollbackTran();
        EXPECT_EQ(flagsOf(kNewJob, 8), 6);
    }
    EXPECT_EQ(manager.setRetentionFlagsForJob(kNewJob, 2, 1, kApp, 33, nullptr), 0);
    EXPECT_EQ(flagsOf(kNewJob), kWeekly);
    for (int copy : {8, 12, 13}) EXPECT_EQ(flagsOf(kNewJob, copy), 0) << copy;
    for (int copy : {9, 10, 11, 14, 15}) EXPECT_EQ(flagsOf(kNewJob, copy), 6) << copy;
    EXPECT_EQ(flagsOf(6, 8), 6);

    std::vector<int> copies{99};
    EXPECT_EQ(manager.getCopyListForJobRetentionFlags(copies, kNewJob, 2, nullptr), 0);
    EXPECT_EQ(copies, std::vector<int>{kCopy});

    // A copy whose marks cannot be written ends the walk, which goes in copy
    // order: copy 8 before it keeps its new marks, copy 13 after it waits.
    exec("UPDATE JMJobDataStats SET retentionFlags = 6 WHERE jobId = 5 AND archGrpCopyId IN (8, 13);"
         "CREATE TRIGGER refuse BEFORE UPDATE ON JMJobDataStats WHEN OLD.archGrpCopyId = 12"
         " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(manager.setRetentionFlagsForJob(kNewJob, 2, 1, kApp, 33, nullptr), -1);
    EXPECT_EQ(flagsOf(kNewJob, 8), 0);
    EXPECT_EQ(flagsOf(kNewJob, 13), 6);
}

TEST_F(RetentionMarks, FailuresAreMinusOne) {
    int flags = -1;
    EXPECT_EQ(manager.getRetentionFlagsForJob(kNewJob, 2, 1, kApp, 33, kCopy, flags, nullptr), -1);  // no copy
    EXPECT_EQ(flags, 0);
    addCopy(false, kWeekly);
    addBackup(kNewJob, 33, 1, 17, 0);
    addBackup(kPreviousJob, 33, 1, 10, 0);
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON JMJobDataStats BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(manager.getRetentionFlagsForJob(kNewJob, 2, 1, kApp, 33, kCopy, flags, nullptr), -1);
    EXPECT_EQ(manager.setRetentionFlagsForJob(kNewJob, 2, 1, kApp, 33, nullptr), -1);
    exec("DROP TRIGGER refuse");
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2001);  // the job's copies cannot be read
    EXPECT_EQ(manager.setRetentionFlagsForJob(kNewJob, 2, 1, kApp, 33, nullptr), -1);
    EXPECT_EQ(flagsOf(kPreviousJob), 0);
    exec("DROP TABLE JMBkpStats");
    EXPECT_EQ(manager.getRetentionFlagsForJob(kNewJob, 2, 1, kApp, 33, kCopy, flags, nullptr), -1);
    EXPECT_EQ(flagsOf(kPreviousJob), 0);
}

TEST_F(RetentionMarks, JobCopiesKeptByARuleForAnAuxiliaryCopyJob) {
    // Kept: 40 on copies 3, 4, 7 and 11 (there, 102, or being copied, 103; the
    // lowest mark that keeps, 2, on copy 11) and 45 on copy 2; 41 is aged, 42
    // still to be copied (101), 43 kept by no rule, 44 another job's. Not kept
    // either: job 40 of deployment 3 (copy 5), its data of type 2 (copy 6),
    // aged (copy 8), disabled (copy 9), kept by no rule (copy 10) and still to
    // be copied (copy 12). Both lists come in key order (job, copy).
    exec("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpCopyId, dataType, status, disabled, retentionFlags, "
         "auxCopyJobId) VALUES (40, 2, 3, 1, 100, 0, 4, 9), (40, 2, 4, 1, 103, 2, 5, 9), (41, 2, 3, 1, 100, 256, 4, 9),"
         " (42, 2, 3, 1, 101, 0, 4, 9), (43, 2, 3, 1, 100, 0, 1, 9), (44, 2, 3, 1, 100, 0, 4, 8),"
         " (40, 3, 5, 1, 100, 0, 4, 9), (40, 2, 6, 2, 100, 0, 4, 9), (40, 2, 7, 1, 102, 0, 4, 9),"
         " (40, 2, 8, 1, 100, 256, 4, 9), (40, 2, 9, 1, 100, 1, 4, 9), (40, 2, 10, 1, 100, 0, 1, 9),"
         " (40, 2, 11, 1, 100, 0, 2, 9), (40, 2, 12, 1, 101, 0, 4, 9), (45, 2, 2, 1, 100, 0, 4, 9)");
    std::vector<JobCopy_t> jobs(3);
    EXPECT_EQ(manager.getExtRetJobListForAuxCopy(jobs, 9, nullptr), 0);
    std::vector<std::vector<int>> listed;
    for (const JobCopy_t& j : jobs) listed.push_back({j.jobId, j.quadrelId, j.copyId});
    EXPECT_EQ(listed, (std::vector<std::vector<int>>{{40, 2, 3}, {40, 2, 4}, {40, 2, 7}, {40, 2, 11}, {45, 2, 2}}));
    std::vector<int> copies;
    EXPECT_EQ(manager.getCopyListForJobRetentionFlags(copies, 40, 2, nullptr), 0);
    EXPECT_EQ(copies, (std::vector<int>{3, 4, 7, 11}));
    exec("DROP TABLE JMJobDataStats");
    EXPECT_EQ(manager.getExtRetJobListForAuxCopy(jobs, 9, nullptr), -1);
    EXPECT_EQ(manager.getCopyListForJobRetentionFlags(copies, 40, 2, nullptr), -1);
}

}  // namespace
