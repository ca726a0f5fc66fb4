// Pruning and disabling a backup with its dependent jobs on a copy: the job
// alone on a copy of type 2, its cycle walked from the last job otherwise, all
// or nothing, and the last full cycle of a primary copy refused while the
// subclient's jobs run.
#include <algorithm>
#include <functional>

#include "platform/clients/ArMgrDBInterface.h"
#include "platform/db/DBFaults.h"
#include "tests/retention/prune/PruneFixture.h"

namespace retention::test {
namespace {

constexpr int kTypeTwoCopy = 3;
constexpr int kCycleCopy = 4;

class PruneWalk : public PruneTest {
public:
    // Public because the arrange lambdas of a test reach it through a PruneWalk reference, which a
    // derived test class may not do with a protected member.
    CycleStandInManager manager;

protected:
    void SetUp() override {
        // The last value is the copy's type: 2 here makes the walk take the job alone, 1 on the
        // next copy sends it through the cycle.
        insertCopy(catalog, {kTypeTwoCopy, 1, 2});
        insertCopy(catalog, {kCycleCopy, 1, 1});
        resetJobs();
        manager.cycleJobs = {10, 11, 12};
    }
    // An archive file of the job with a copy on the cycle copy.
    void fileOnCycleCopy(int jobId) {
        // File and job share one number, so job 10 gets archive file 10, named af10.
        const std::string id = std::to_string(jobId);
        sql("INSERT INTO archFile (id, quadrelId, appId, jobId, name) VALUES (" + id + ", 2, 7, " + id + ", 'af" +
            id + "')");
        sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (" + id + ", 2, " +
            std::to_string(kCycleCopy) + ")");
    }
    void resetJobs() {
        // Clears first because a prune leaves rows missing and a disable leaves them marked;
        // afterwards each of the two copies holds four unmarked jobs.
        sql("DELETE FROM JMJobDataStats");
        for (int copy : {kTypeTwoCopy, kCycleCopy})
            for (int job : {10, 11, 12, 20}) jobOnCopy(job, copy);
    }

    using Walk = std::function<int(CycleStandInManager&, GetFullCycleByJobRet_t&, int copyId, int primaryCopy)>;
    // Hides the different last argument of the two calls, so a test passes only the copy and
    // whether it is primary. The job is 10 of deployment 2 in both.
    struct Kind {
        const char* name;
        Walk walk;
        const char* doneWord;
    };
    static std::vector<Kind> kinds() {
        return {
            {"prune",
             [](CycleStandInManager& m, GetFullCycleByJobRet_t& c, int copy, int primary) {
                 return m.pruneBackupByJobCopy(&c, 10, 2, copy, primary, 13);
             },
             "deleted"},
            {"disable",
             [](CycleStandInManager& m, GetFullCycleByJobRet_t& c, int copy, int primary) {
                 return m.markBackupBadByJobCopy(&c, 10, 2, copy, primary, 0);
             },
             "disabled"},
        };
    }
    // Pruned (no row left) or disabled (bit 1), as the walk does.
    bool changed(const Kind& kind, int job, int copy) {
        // False only says that the expected end state is absent. Tests that need a row untouched
        // compare disabled() with 0.
        return disabled(job, copy) == (std::string(kind.name) == "prune" ? -1 : 1);
    }
};

TEST_F(PruneWalk, TypeTwoCopyTakesTheJobAlone) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        log.clear();
        resetJobs();
        GetFullCycleByJobRet_t cycle;
        EXPECT_EQ(kind.walk(manager, cycle, kTypeTwoCopy, 1), 0);
        ASSERT_EQ(cycle.jobs.size(), 1u);
        EXPECT_EQ(cycle.jobs.front().jobId, 10);
        EXPECT_EQ(cycle.jobs.front().backupLevel, 1);
        EXPECT_TRUE(changed(kind, 10, kTypeTwoCopy));
        EXPECT_FALSE(changed(kind, 11, kTypeTwoCopy));
        // The same job on the other copy has to stay.
        EXPECT_FALSE(changed(kind, 10, kCycleCopy));
        // Comparing the whole list also rules out lines for further jobs.
        EXPECT_EQ(linesWith(" in Copy ["),
                  std::vector<std::string>{"Job [10] in Copy [3] is " + std::string(kind.doneWord) + " successfully!"});
    }
}

TEST_F(PruneWalk, OtherCopiesWalkTheCycleFromItsLastJob) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        log.clear();
        resetJobs();
        GetFullCycleByJobRet_t cycle;
        EXPECT_EQ(kind.walk(manager, cycle, kCycleCopy, 1), 0);
        // The walk has to ask for the cycle of the very job and copy it was given.
        EXPECT_EQ(manager.asked.jobId, 10u);
        EXPECT_EQ(manager.asked.copyId, static_cast<uint64_t>(kCycleCopy));
        EXPECT_EQ(manager.asked.cycleType, 0u);
        for (int job : {10, 11, 12}) EXPECT_TRUE(changed(kind, job, kCycleCopy)) << job;
        EXPECT_FALSE(changed(kind, 20, kCycleCopy));
        const std::string word = std::string(" is ") + kind.doneWord + " successfully!";
        // The cycle lists 10, 11, 12 and the lines come as 12, 11, 10, so the full at the front is
        // taken last.
        EXPECT_EQ(linesWith(" in Copy ["), (std::vector<std::string>{"Job [12] in Copy [4]" + word,
                                                                        "Job [11] in Copy [4]" + word,
                                                                        "Job [10] in Copy [4]" + word}));
    }
}

TEST_F(PruneWalk, FailingJobLeavesTheWholeWalkUndone) {
    // Job 10 has to be refused for the copy of type 2, where it is the only one taken. On the
    // cycle copy job 12 is changed first and 11 then fails, so there is a change to undo.
    refuseChangesOf(10);
    refuseChangesOf(11);
    for (const Kind& kind : kinds())
        for (int copy : {kCycleCopy, kTypeTwoCopy}) {
            SCOPED_TRACE(std::string(kind.name) + " copy " + std::to_string(copy));
            GetFullCycleByJobRet_t cycle;
            // Not the primary copy, so the check for running jobs cannot be what fails.
            const int rc = kind.walk(manager, cycle, copy, 0);
            EXPECT_NE(rc, 0);
            // A failed deletion on a copy of type 2 answers 2, every other failure its own status.
            if (copy == kTypeTwoCopy && std::string(kind.name) == "prune") {
                EXPECT_EQ(rc, 2);
            }
            // No reset between the runs: the rollback must restore the rows, and resetJobs itself
            // would fail on the refusing triggers.
            for (int job : {10, 11, 12}) EXPECT_EQ(disabled(job, copy), 0) << job;
        }
}

// A job of the cycle too wide for its column names no job: the walk ends as
// on a failed job, and neither job 11 nor the rest of the cycle is touched.
TEST_F(PruneWalk, AJobTooWideForItsColumnLeavesTheWholeWalkUndone) {
    // The middle id is 4294967307; cut to 32 bits it would be 11, a job that is really on the
    // copy. The walk starts at job 12, so that change has to be undone when the wide id is met.
    manager.cycleJobs = {10, (1LL << 32) + 11, 12};
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        GetFullCycleByJobRet_t cycle;
        EXPECT_NE(kind.walk(manager, cycle, kCycleCopy, 0), 0);
        for (int job : {10, 11, 12}) EXPECT_EQ(disabled(job, kCycleCopy), 0) << job;
    }
}

TEST_F(PruneWalk, LastFullCycleOfPrimaryCopyIsRefusedWhileItsJobsRun) {
    runningBackup(30, 7);
    manager.lastFullCycle = true;
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        log.clear();
        resetJobs();
        GetFullCycleByJobRet_t cycle;
        // 25 is the answer for this refusal, the same for both walks.
        EXPECT_EQ(kind.walk(manager, cycle, kCycleCopy, 1), 25);
        for (int job : {10, 11, 12}) EXPECT_EQ(disabled(job, kCycleCopy), 0) << job;
        // The message uses the verb itself, not the doneWord of the success lines.
        const std::string action = std::string(kind.name) == "prune" ? "prune" : "disable";
        EXPECT_EQ(linesWith("There are running jobs"),
                  std::vector<std::string>{"There are running jobs for app [7]. Unable to " + action +
                                           " the last full cycle of primary copy."});
        // One event for each kind: the clear at the top of the loop drops events too, or the
        // second kind would find two.
        ASSERT_EQ(log.events().size(), 1u);
        EXPECT_EQ(log.events()[0].severity, "Major");
        EXPECT_EQ(log.events()[0].messageId, 0x0D000062);
    }
}

TEST_F(PruneWalk, RunningJobsDoNotStopOtherCycles) {
    runningBackup(30, 7);
    struct Case {
        const char* name;
        bool lastFullCycle;
        int primaryCopy;
        uint64_t appTypeId;
        int copy;
    };
    // Each case lifts one condition of the refusal and keeps the others: the cycle is not the
    // last, the copy is not primary, the type is 1000, or the copy is of type 2.
    const Case cases[] = {
        {"an older cycle", false, 1, 13, kCycleCopy},
        {"not the primary copy", true, 0, 13, kCycleCopy},
        {"a disaster-recovery backup", true, 1, 1000, kCycleCopy},
        {"a copy of type 2", true, 1, 13, kTypeTwoCopy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.lastFullCycle = c.lastFullCycle;
        manager.appTypeId = c.appTypeId;
        GetFullCycleByJobRet_t cycle;
        EXPECT_EQ(manager.markBackupBadByJobCopy(&cycle, 10, 2, c.copy, c.primaryCopy, 0), 0);
        EXPECT_EQ(disabled(10, c.copy), 1);
        // The disable walk reaches the client interface with flag false and kind 1 when its own
        // last argument is 0.
        EXPECT_FALSE(zk::clients::lastDisallowArguments().flag);
        EXPECT_EQ(zk::clients::lastDisallowArguments().kind, 1);
        // Three of the cases use the same copy, so the mark on job 10 has to go before the next
        // one looks for it.
        sql("UPDATE JMJobDataStats SET disabled = 0");
    }
    // The log is never cleared in this test, so this covers all the cases.
    EXPECT_TRUE(log.events().empty());
}

TEST_F(PruneWalk, FailuresBeforeTheWalkChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(PruneWalk&)> arrange;
        int copy;
        // The walks do not agree on an unknown copy: pruning answers 100 and disabling 2. The
        // other failures give the same value for both.
        int pruneResult;
        int disableResult;
        const char* line;
    };
    const Case cases[] = {
        {"unknown copy", [](PruneWalk&) {}, 99, 100, 2, "Failed to get copy [99]: "},
        {"cycle look-up failed", [](PruneWalk& t) { t.manager.cycleResult = -1; }, kCycleCopy, -1, -1,
         "Failed to get full cycle for job [10] with error [-1]"},
        {"transaction not started", [](PruneWalk&) { zk::db::faults::injectNext(zk::db::faults::Point::Start, 5); },
         kCycleCopy, 2, 2, "Failed to start transaction: "},
    };
    for (const Case& c : cases)
        for (const Kind& kind : kinds()) {
            SCOPED_TRACE(std::string(c.name) + " " + kind.name);
            log.clear();
            // Has to come before arrange, which may set -1; otherwise that failure would carry
            // over into the transaction case.
            manager.cycleResult = 0;
            // Arranged again for each kind, as an injected failure is meant for the next start
            // only.
            c.arrange(*this);
            GetFullCycleByJobRet_t cycle;
            const int rc = kind.walk(manager, cycle, c.copy, 1);
            EXPECT_EQ(rc, std::string(kind.name) == "prune" ? c.pruneResult : c.disableResult);
            EXPECT_FALSE(linesWith(c.line).empty());
            // The row count would show a deletion, the flag below a mark on job 10; together they
            // cover both walks.
            EXPECT_EQ(jobsOnCopy(kCycleCopy), 4);
            EXPECT_EQ(disabled(10, kCycleCopy), 0);
        }
}

TEST_F(PruneWalk, FailedCommitIsReturned) {
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 5);
    GetFullCycleByJobRet_t cycle;
    EXPECT_EQ(manager.pruneBackupByJobCopy(&cycle, 10, 2, kCycleCopy, 0, 13), 5);
    // All deletions of the walk had succeeded by then, so the four rows are there only because the
    // failed commit kept nothing.
    EXPECT_EQ(jobsOnCopy(kCycleCopy), 4);
    EXPECT_FALSE(linesWith("Failed to commit transaction: [5, ").empty());
}

// Through the job views: the cycle of a backup of subclient 7 (type 13) on the
// copy holds the jobs with archive files there; an incremental goes alone, a
// full with its whole cycle, and a job without backup statistics stops the
// walk before anything changes.
TEST_F(PruneWalk, TheJobViewsGiveTheJobsToWalk) {
    subclient();
    // Job 20 gets no backup row, which makes it the job that is not found.
    backup(10, 1, 1, 100);
    backup(11, 2, 1, 200);
    backup(12, 2, 1, 300);
    struct Case {
        const char* name;
        int jobId;
        int result;
        std::vector<int> changedJobs;
    };
    const Case cases[] = {
        {"an incremental alone", 11, 0, {11}},
        {"a full with its cycle", 10, 0, {10, 11, 12}},
        {"a job not found", 20, -1, {}},
    };
    using Walk = int (AuxCopyPruneManager::*)(GetFullCycleByJobRet_t*, int, int, int, int, int);
    // Both methods have the same parameter types, so one pointer type serves. The call below
    // passes 13 last: the application type for pruning, but for disabling the argument that the
    // other tests give as 0.
    const std::pair<const char*, Walk> walks[] = {{"prune", &AuxCopyPruneManager::pruneBackupByJobCopy},
                                                  {"disable", &AuxCopyPruneManager::markBackupBadByJobCopy}};
    for (const auto& [name, walk] : walks)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.name);
            log.clear();
            resetJobs();
            sql("DELETE FROM archFileCopy; DELETE FROM archFile");  // pruning takes the job's files off the copy
            for (int job : {10, 11, 12}) fileOnCycleCopy(job);
            // The fixture's manager would answer from its own list, so the real look-up needs a
            // plain one.
            AuxCopyPruneManager plain;
            GetFullCycleByJobRet_t cycle;
            EXPECT_EQ((plain.*walk)(&cycle, c.jobId, 2, kCycleCopy, 0, 13), c.result);
            for (int job : {10, 11, 12, 20}) {
                const bool listed = std::find(c.changedJobs.begin(), c.changedJobs.end(), job) != c.changedJobs.end();
                // A listed job must be gone (-1) or marked (1), depending on the walk; an unlisted
                // one must still read 0. After the failed look-up for job 20 that holds for all
                // four.
                EXPECT_EQ(disabled(job, kCycleCopy), listed ? (std::string(name) == "prune" ? -1 : 1) : 0) << job;
            }
            if (c.result != 0) {
                EXPECT_EQ(linesWith("Failed to get full cycle for job [20] with error [-1]").size(), 1u);
            }
        }
}

// The cycle of jobs 10 to 12 is the subclient's last: on the primary copy its
// full is not pruned while a backup of the subclient runs.
TEST_F(PruneWalk, TheJobViewsMarkTheLastFullCycle) {
    subclient();
    backup(10, 1, 1, 100);
    backup(11, 2, 1, 200);
    // The views list only jobs with archive files on the copy, so without these the cycle would be
    // empty.
    for (int job : {10, 11}) fileOnCycleCopy(job);
    runningBackup(30, 7);
    AuxCopyPruneManager plain;
    GetFullCycleByJobRet_t cycle;
    EXPECT_EQ(plain.pruneBackupByJobCopy(&cycle, 10, 2, kCycleCopy, 1, 13), 25);
    // The refused walk still hands the cycle back, and the flag in it comes from the views instead
    // of being set by the test.
    EXPECT_TRUE(cycle.lastFullCycle);
    EXPECT_EQ(jobsOnCopy(kCycleCopy), 4);
}

}  // namespace
}  // namespace retention::test
