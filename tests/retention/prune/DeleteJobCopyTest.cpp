// Deleting one job from a copy, and the next backup it forces when the job
// was part of the subclient's last full cycle on its primary copy.
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "tests/retention/prune/PruneFixture.h"
#include "tests/support/ProcedureStandIn.h"

namespace retention::test {
namespace {

constexpr int kCopy = 4;

class DeleteJobCopy : public PruneTest {
protected:
    // Subclient 7: an older cycle (full 1, incremental 2) and the last one
    // (full 3, incremental 4, successful differential 5, incremental 6).
    void SetUp() override {
        subclient();
        // The arguments are job, level, cycle and start time. Level 1 is a full, 2 an incremental
        // and 4 a differential; start times rise with the job numbers, so job 4 (400) lies before
        // differential 5 (500) and job 6 (600) after it.
        backup(1, 1, 1, 100);
        backup(2, 2, 1, 200);
        backup(3, 1, 2, 300);
        backup(4, 2, 2, 400);
        backup(5, 4, 2, 500);
        backup(6, 2, 2, 600);
        // The rows start with disabled 0, so a later reading of -1 means the row was deleted and 0
        // that it was left alone.
        for (int job = 1; job <= 6; ++job) jobOnCopy(job, kCopy);
    }
    // A plain insert that replaces nothing: a test that changes the value has to delete the
    // earlier row first.
    void setting(int value) {
        sql("INSERT INTO MMConfigs (name, value) VALUES ('MMCONFIGS_DEL_INCR_DIFF_NOT_FORCE_FULL_ON_NEXT_BACKUP', " +
            std::to_string(value) + ")");
    }

    AuxCopyPruneManager manager;
};

TEST_F(DeleteJobCopy, NextBackupForcedByTheCycleTheJobWasIn) {
    enum Forced { None, Full, Differential };
    struct Case {
        const char* name;
        int job;
        // A row with value 0 and no row at all are separate cases, and both are expected to force
        // a full.
        int setting;  // -1: no settings row
        int primaryCopy;
        int appType;
        Forced forced;
    };
    // With the setting on, what is forced depends on where the job stood. Job 6 comes after
    // differential 5, so a new differential is due; job 4 is already covered by 5, so nothing is;
    // job 3 is the full itself, so only a full will do. The value 2 counts as on just like 1.
    const Case cases[] = {
        {"incremental after the last differential, setting on", 6, 1, 1, 13, Differential},
        {"incremental before a later differential, setting on", 4, 1, 1, 13, None},
        {"incremental, setting off", 6, 0, 1, 13, Full},
        {"incremental, no setting", 6, -1, 1, 13, Full},
        {"differential, setting on", 5, 2, 1, 13, Differential},
        {"full of the last cycle, setting on", 3, 1, 1, 13, Full},
        {"job of an older cycle", 2, -1, 1, 13, None},
        {"not the primary copy", 6, -1, 0, 13, None},
        {"disaster-recovery backup", 6, -1, 1, 1000, None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marks left by one case would be read by the next: the first forces a differential, and
        // the second expects none.
        sql("DELETE FROM MMConfigs");
        sql("DELETE FROM APP_BackupTime");
        sql("DELETE FROM APP_SubClientProp");
        // Another setting on, ahead of this one: it forces nothing.
        sql("INSERT INTO MMConfigs (name, value) VALUES ('MMCONFIGS_AAA_OTHER_SETTING', 1)");
        if (c.setting >= 0) setting(c.setting);
        EXPECT_EQ(manager.deleteJobCopy(c.job, 2, kCopy, c.primaryCopy, c.appType, nullptr), 0);
        EXPECT_EQ(disabled(c.job, kCopy), -1);  // deleted
        // 8 is the reason stored with a forced full, and -1 means that no cleared backup time was
        // found.
        EXPECT_EQ(fullForcedReason(), c.forced == Full ? 8 : -1);
        // Checked in each case next to the full, so a case that forces a full also proves that no
        // differential was forced with it.
        EXPECT_EQ(differentialForced(), c.forced == Differential);
        // Puts the deleted row back, because later cases delete the same job again; job 6 alone is
        // used five times.
        jobOnCopy(c.job, kCopy);
    }
    // The log is not cleared between the cases, so these lines may come from any of them.
    EXPECT_FALSE(linesWith("Next backup will be a full backup for appId [7]").empty());
    EXPECT_FALSE(linesWith("Next backup will be a differential backup for appId [7]").empty());
    EXPECT_FALSE(linesWith("JobId [6] QuadrelId [2] CopyId [4] is pruned successfully!").empty());

    // A differential that cannot be forced is logged; the prune goes through.
    sql("DELETE FROM APP_SubClientProp; CREATE TRIGGER refuse BEFORE INSERT ON APP_SubClientProp"
        " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The last case of the table had no settings row, so this insert leaves one row of that name.
    setting(1);
    EXPECT_EQ(manager.deleteJobCopy(6, 2, kCopy, 1, 13, nullptr), 0);
    EXPECT_EQ(disabled(6, kCopy), -1);
    EXPECT_FALSE(differentialForced());
    // Exactly one such line, with the log still holding the whole loop, also shows that no earlier
    // case failed to force its differential.
    EXPECT_EQ(linesWith("Failed to force diffrerntial on next backup for appId [7]").size(), 1u);
}

TEST_F(DeleteJobCopy, JobInLastFullCycleDescribesTheJob) {
    struct Case {
        int job;
        int result;
        int appId, backupSetId, appTypeId, backupLevel;
        bool beforeLastDiff;
    };
    // Job 2 is in the older cycle, so the result is 0, yet its subclient, backup set, type and
    // level are still filled in. A result of 0 therefore does not mean that the outputs are empty.
    const Case cases[] = {
        {6, 1, 7, 70, 13, 2, false},
        {4, 1, 7, 70, 13, 2, true},
        {2, 0, 7, 70, 13, 2, false},
        {99, 0, 0, 0, 0, 0, false},  // no backup statistics: a row of zeros
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        int appId = -1, backupSetId = -1, appTypeId = -1, backupLevel = -1;
        // Starts as the opposite of the expected value, so the check passes only if the call
        // writes the flag.
        bool beforeLastDiff = !c.beforeLastDiff;
        EXPECT_EQ(manager.isJobInLastFullCycle(c.job, 2, appId, backupSetId, appTypeId, backupLevel, beforeLastDiff),
                  c.result);
        EXPECT_EQ(appId, c.appId);
        EXPECT_EQ(backupSetId, c.backupSetId);
        EXPECT_EQ(appTypeId, c.appTypeId);
        EXPECT_EQ(backupLevel, c.backupLevel);
        EXPECT_EQ(beforeLastDiff, c.beforeLastDiff);
    }
    // A failed differential of the cycle does not count.
    sql("UPDATE JMBkpStats SET status = 2 WHERE jobId = 5");
    int appId, backupSetId, appTypeId, backupLevel;
    // Job 4 gave true while differential 5 had status 1; starting from true shows that the call
    // itself sets false now that 5 has status 2.
    bool beforeLastDiff = true;
    EXPECT_EQ(manager.isJobInLastFullCycle(4, 2, appId, backupSetId, appTypeId, backupLevel, beforeLastDiff), 1);
    EXPECT_FALSE(beforeLastDiff);
}

// The last cycle and its later differential are the subclient's own: each
// case adds one backup row to the fixture and asks about job 6 (the last
// cycle's last incremental), job 4 (before its differential 5) or subclient
// 7's job 30 of deployment 3, whose id subclient 8's job of deployment 2 has.
TEST_F(DeleteJobCopy, TheLastCycleAndItsDifferentialAreTheSubclientsOwn) {
    // Each case appends its rows in this column order: (20, 2, 8, 13, 1, 3, 700, 1) is job 20 of
    // deployment 2, subclient 8, type 13, a full of cycle 3 started at 700 with status 1.
    const std::string other = "INSERT INTO JMBkpStats (jobId, quadrelId, appId, appType, bkpLevel, fullCycleNum,"
                              " servStartDate, status) VALUES ";
    const struct {
        const char* name;
        std::string arrange;
        int job, result;
        bool beforeLastDiff;
        // Only the last case names another deployment; the others leave this out and ask about
        // deployment 2.
        int quadrelId = 2;
    } cases[] = {
        {"subclient 8 has a later cycle", other + "(20, 2, 8, 13, 1, 3, 700, 1)", 6, 1, false},
        {"subclient 8 has a later differential", other + "(20, 2, 8, 13, 4, 2, 700, 1)", 6, 1, false},
        {"job 6 of deployment 3 is subclient 8's, of a later cycle", other + "(6, 3, 8, 13, 1, 3, 700, 1)", 6, 1,
         false},
        {"a differential of the older cycle stamped later", other + "(20, 2, 7, 13, 4, 1, 700, 1)", 6, 1, false},
        {"the differential ended with status 3", "UPDATE JMBkpStats SET status = 3 WHERE jobId = 5", 4, 1, true},
        {"the differential ended with status 14", "UPDATE JMBkpStats SET status = 14 WHERE jobId = 5", 4, 1, true},
        {"job 30 of another deployment", other + "(30, 3, 7, 13, 2, 2, 650, 1), (30, 2, 8, 13, 1, 5, 650, 1)", 30, 1,
         false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sql(c.arrange);
        int appId = -1, backupSetId = -1, appTypeId = -1, backupLevel = -1;
        bool beforeLastDiff = !c.beforeLastDiff;
        EXPECT_EQ(manager.isJobInLastFullCycle(c.job, c.quadrelId, appId, backupSetId, appTypeId, backupLevel,
                                               beforeLastDiff),
                  c.result);
        // In the last case a look-up by job id alone could find subclient 8's job 30 instead.
        EXPECT_EQ(appId, 7);
        EXPECT_EQ(beforeLastDiff, c.beforeLastDiff);
        // Back to the six fixture jobs. The deployment test is needed because one case adds a job
        // 6 of deployment 3, which the id test would keep; the update undoes the cases that
        // changed differential 5.
        sql("DELETE FROM JMBkpStats WHERE jobId > 6 OR quadrelId = 3; UPDATE JMBkpStats SET status = 1");
    }
}

TEST_F(DeleteJobCopy, FailuresRollTheOwnTransactionBack) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture anything and act only
        // through the global fault switches.
        void (*arrange)();
        int result;
        const char* line;
    };
    // The result is not always the injected code: a failed start with 5 answers 2 and a failed
    // look-up with 7 answers -1, while the deletion and the commit pass their codes on.
    const Case cases[] = {
        {"start", [] { zk::db::faults::injectNext(zk::db::faults::Point::Start, 5); }, 2,
         "Error starting transaction: "},
        {"deletion", [] { zk::db::faults::injectNext(zk::db::faults::Point::Call, 7, "deleteBackupByJobCopy"); }, 7,
         "Failed to prune jobId [6] quadrelId [2] copyId [4]: "},
        {"cycle look-up", [] { zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 7); }, -1,
         "isJobInLastFullCycle"},
        {"commit", [] { zk::db::faults::injectNext(zk::db::faults::Point::Commit, 5); }, 5,
         "Error committing transaction: [5, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        c.arrange();
        EXPECT_EQ(manager.deleteJobCopy(6, 2, kCopy, 1, 13, nullptr), c.result);
        // A fault that was not reached would otherwise hit the queries of the checks below or the
        // next case.
        zk::db::faults::clearAll();
        // The row must have survived the rollback, which is also why this loop does not insert it
        // again.
        EXPECT_EQ(disabled(6, kCopy), 0);
        EXPECT_EQ(fullForcedReason(), -1);
        bool logged = false;
        // Tag and text are searched as one string, since linesWith looks at the text alone and
        // would miss a name that stands in the tag.
        for (const auto& line : log.lines()) logged |= (line.tag + line.text).find(c.line) != std::string::npos;
        EXPECT_TRUE(logged);
    }
}

TEST_F(DeleteJobCopy, ProcedureRefusalIsReturned) {
    // The call itself succeeds with 0, and the refusal is the 3 in the row it yields.
    // deleteJobCopy has to read that row, not just the call's status.
    zk::test::ProcedureStandIn refusing("deleteBackupByJobCopy", [](zk::db::ProcCall& call) {
        call.yield({3LL});
        return 0;
    });
    EXPECT_EQ(manager.deleteJobCopy(6, 2, kCopy, 1, 13, nullptr), 3);
    EXPECT_FALSE(linesWith("Stored procedure DeleteBackupByJobCopy returns error [3]").empty());
    EXPECT_EQ(fullForcedReason(), -1);
}

TEST_F(DeleteJobCopy, CallersTransactionIsLeftToTheCaller) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    // Job 3 is the full of the last cycle on a primary copy, so the deletion and a forced full are
    // both pending in the caller's transaction.
    EXPECT_EQ(manager.deleteJobCopy(3, 2, kCopy, 1, 13, &tran), 0);
    // Still active means that deleteJobCopy neither committed nor rolled back a transaction it was
    // given.
    EXPECT_TRUE(tran.isActive());
    ASSERT_EQ(tran.rollbackTran(), 0);
    EXPECT_EQ(disabled(3, kCopy), 0);  // the deletion and the forced full went with the caller's rollback
    EXPECT_EQ(fullForcedReason(), -1);
}

// Deployment 3 has an archive file 50 and a job 6 of its own (with archive
// file 52, which in deployment 2 is job 5's); job 6 is also on copy 9.
TEST_F(DeleteJobCopy, ArchiveFileCopiesOfTheJobGoWithIt) {
    sql("INSERT INTO archFile (id, quadrelId, jobId, fileType, isValid) VALUES (50, 2, 6, 1, 1), (51, 2, 5, 1, 1),"
        " (52, 2, 5, 1, 1), (52, 3, 6, 1, 1)");
    sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (50, 2, 4), (50, 2, 9), (51, 2, 4),"
        " (50, 3, 4), (52, 2, 4), (52, 3, 4)");
    sql("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, status) VALUES (6, 3, 1, 4, 100),"
        " (6, 2, 1, 9, 100)");
    // Primary copy 0 keeps the forcing of the next backup out of this test.
    EXPECT_EQ(manager.deleteJobCopy(6, 2, kCopy, 0, 13, nullptr), 0);
    // Only 50:2:4 goes. 50:2:9 is on another copy, 50:3:4 and 52:3:4 belong to deployment 3, and
    // 51 and 52 of deployment 2 are job 5's. The inner ORDER BY is there to make the joined string
    // comparable.
    EXPECT_EQ(catalog.text("SELECT group_concat(archFileId || ':' || quadrelId || ':' || archCopyId) FROM "
                           "(SELECT * FROM archFileCopy ORDER BY archFileId, quadrelId, archCopyId)"),
              "50:2:9,50:3:4,51:2:4,52:2:4,52:3:4");
    EXPECT_EQ(catalog.text("SELECT group_concat(quadrelId || ':' || archGrpCopyId) FROM "
                           "(SELECT * FROM JMJobDataStats WHERE jobId = 6 ORDER BY quadrelId, archGrpCopyId)"),
              "2:9,3:4");
}

}  // namespace
}  // namespace retention::test
