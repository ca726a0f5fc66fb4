/*
 * Gives the pruning tests their shared ground: helpers that insert job, backup and running-job
 * rows into the test catalogue, helpers that read back what the manager did, and a log capture. A
 * manager subclass answers the cycle look-up from its public fields, so a test sets those fields
 * first, runs a walk and then inspects what was asked. Tests that need the real look-up create an
 * AuxCopyPruneManager instead.
 */
#pragma once
// A catalogue with job copies, backups and running jobs for the pruning and
// marking tests, and a manager whose cycle of a job is the test's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/records/BackupCycle.h"
#include "platform/log/LogCapture.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "tests/retention/CopyRows.h"
#include "tests/support/TestCatalog.h"

namespace retention::test {

// The job views' answer stands in here: the listed jobs and the cycle's facts.
class CycleStandInManager : public AuxCopyPruneManager {
public:
    // In cycle order, first job first. The elements are 64 bits wide so that a test can list an id
    // that does not fit an int.
    std::vector<long long> cycleJobs;
    uint64_t appId = 7;
    uint64_t appTypeId = 13;
    bool lastFullCycle = false;
    // Returned after the cycle has been filled, so a failing look-up still leaves jobs in it that
    // the caller must not act on.
    int cycleResult = 0;
    // A copy of the arguments of the latest look-up, so it can be read after the walk has
    // returned.
    GetFullCycleByJobArgs_t asked;

protected:
    // Appends to the cycle without clearing it; a cycle used for two walks would list the jobs
    // twice, so each walk needs a fresh one.
    int getDependentBackups(GetFullCycleByJobArgs_t* args, GetFullCycleByJobRet_t* cycle) override {
        asked = *args;
        for (long long jobId : cycleJobs) {
            BackupCycleJobListEl_t job;
            job.jobId = jobId;
            job.quadrelId = 2;
            cycle->jobs.push_back(job);
        }
        cycle->appId = appId;
        cycle->appTypeId = appTypeId;
        cycle->lastFullCycle = lastFullCycle;
        return cycleResult;
    }
};

class PruneTest : public zk::test::CatalogTest {
protected:

    // Writes only the row on the copy. A job made this way has no backup statistics until backup()
    // is called for it.
    void jobOnCopy(int jobId, int copyId, int disabled = 0, int quadrelId = 2) {
        sql("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, status, disabled, appId) "
            "VALUES (" +
            std::to_string(jobId) + ", " + std::to_string(quadrelId) + ", 1, " + std::to_string(copyId) + ", 100, " +
            std::to_string(disabled) + ", 7)");
    }
    // A backup of subclient 7 (type 13, backup set 70).
    void backup(int jobId, int level, int cycle, int start, int status = 1) {
        // The deployment is fixed at 2; tests that need backups of another deployment insert them
        // with their own SQL.
        sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, appType, bkpLevel, fullCycleNum, servStartDate, status) "
            "VALUES (" +
            std::to_string(jobId) + ", 2, 7, 13, " + std::to_string(level) + ", " + std::to_string(cycle) + ", " +
            std::to_string(start) + ", " + std::to_string(status) + ")");
    }
    // The backup rows carry no backup set; 70 is stored only here.
    void subclient() { sql("INSERT INTO APP_Application (id, appTypeId, backupSet) VALUES (7, 13, 70)"); }
    void runningBackup(int jobId, int appId) {
        // Two rows describe a running backup: this one holds its state, the next ties the same job
        // and deployment to the subclient.
        sql("INSERT INTO JMJobInfo (jobId, quadrelId, opType, state) VALUES (" + std::to_string(jobId) + ", 2, 4, 1)");
        sql("INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId) VALUES (" + std::to_string(jobId) + ", 2, " +
            std::to_string(appId) + ")");
    }
    // Makes every change of the job's rows on any copy fail.
    void refuseChangesOf(int jobId) {
        const std::string job = std::to_string(jobId);
        const std::string when = " ON JMJobDataStats FOR EACH ROW WHEN OLD.jobId = " + job +
                                 " BEGIN SELECT RAISE(ABORT, 'refused'); END";
        // The job id in the trigger names lets one test refuse several jobs. Inserts still work,
        // but a delete of the whole table fails as well once it meets the job.
        sql("CREATE TRIGGER refuseDelete" + job + " BEFORE DELETE" + when);
        sql("CREATE TRIGGER refuseUpdate" + job + " BEFORE UPDATE" + when);
    }

    long long jobsOnCopy(int copyId) {
        return catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE archGrpCopyId = " + std::to_string(copyId));
    }
    // Three outcomes matter: -1 when there is no such row, 0 for an unmarked row, otherwise the
    // mark bits.
    long long disabled(int jobId, int copyId, int quadrelId = 2) {
        return catalog.scalar("SELECT disabled FROM JMJobDataStats WHERE jobId = " + std::to_string(jobId) +
                              " AND archGrpCopyId = " + std::to_string(copyId) +
                              " AND quadrelId = " + std::to_string(quadrelId));
    }
    // The reason the subclient's backup time was cleared (-1: not cleared).
    long long fullForcedReason() {
        return catalog.scalar(
            "SELECT clearReason FROM APP_BackupTime WHERE appId = 7 AND timeKind = 1 AND backupTime = 0");
    }
    bool differentialForced() {
        // A missing property yields something other than 1 and so reads as not forced.
        return catalog.scalar("SELECT attrVal FROM APP_SubClientProp WHERE componentNameId = 7 AND attrName = "
                              "'Force Differential On Next Backup' AND modified = 0") == 1;
    }
    // The captured lines that contain the fragment, in order.
    std::vector<std::string> linesWith(const std::string& fragment) const {
        std::vector<std::string> found;
        for (const auto& line : log.lines())
            if (line.text.find(fragment) != std::string::npos) found.push_back(line.text);
        return found;
    }

    // Collects for the whole test; loops that compare exact lines clear it before each case.
    zk::log::Capture log;
};

}  // namespace retention::test
