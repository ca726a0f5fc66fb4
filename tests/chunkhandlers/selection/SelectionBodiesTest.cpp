// The catalogue's selection on a policy with backups: which archive files it
// records for the job and a destination copy, at once and in batches.
#include "tests/chunkhandlers/selection/SelectionKit.h"

namespace selectiontest {
namespace {

// The SQL texts below spell this copy as 20, the source copy as 10, the policy as 1 and the
// auxiliary-copy job as 900, so a change here must be made in those texts too.
constexpr int kDest = 20;
constexpr int kApp = 5;
// Rows of this deployment may reuse a job or archive file id of the local deployment, which is 2
// in these tests. An id therefore identifies a row only together with its quadrelId. Some SQL
// texts write this value as a plain 3.
constexpr int kForeignDeployment = 3;

class SelectionBodies : public SelectionTest {
protected:
    // The baseline answer is {1000, 1010}: 1001 drops out because it is already valid on copy 20,
    // and 1020 because job 102 has no mark for that copy. Expected lists in the tests are
    // variations of this result.
    SelectionBodies() {
        copy(kDest, kSyncCopy, kPrimary);
        // Registers the copy with the handler. A test that replaces the handler has to repeat
        // this, because the copy's settings live in the handler and not in the catalogue.
        handler->destCopy(kDest);
        subclient(kApp);
        // Job 100 (two files, one of them already on the destination), 101 and
        // 102 (not marked for the destination).
        backup(100, kApp, localTime(2026, 3, 1, 6));
        // The hour matters: with one day of deferral the end date is the midnight that begins 2
        // March, so this backup at 06:00 falls after it while job 100 of 1 March falls before it.
        backup(101, kApp, localTime(2026, 3, 2, 6));
        backup(102, kApp, localTime(2026, 3, 2, 7));
        archiveFile(1000, 100, kApp, {{1, 1}});
        archiveFile(1001, 100, kApp, {{2, 1}});
        archiveFile(1001, 100, kApp, {{6, 1}}, kDest);
        archiveFile(1010, 101, kApp, {{3, 1}});
        archiveFile(1020, 102, kApp, {{4, 1}});
        // 101 is the mark status that gets a job selected; the cases that change it to 100 or 102
        // expect the job's files to be left out.
        onCopy(100, kApp, kDest, 101);
        onCopy(101, kApp, kDest, 101);
    }

    // A marked job of another deployment with one archive file on the primary copy.
    void foreignJob(int jobId, int archFileId, int quadrelId = kForeignDeployment) {
        // The file passes every selection condition, so only the deployment order decides whether
        // and when it is recorded. All four rows carry the same deployment, since a row under
        // another one would not count for this job.
        const std::string job = std::to_string(jobId), afile = std::to_string(archFileId),
                          deployment = std::to_string(quadrelId);
        // A start of 0 lies before every non-zero end date the tests use, so a deferral cannot
        // filter this job out.
        exec("INSERT INTO JMBkpStats (jobId, quadrelId, appId, servStartDate) VALUES (" + job + ", " + deployment +
             ", 5, 0)");
        exec("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, quadrelId) VALUES (" +
             job + ", 1, 20, 1, 101, " + deployment + ")");
        exec("INSERT INTO archFile (id, quadrelId, archGroupId, jobId, isValid) VALUES (" + afile + ", " + deployment +
             ", 1, " + job + ", 1)");
        exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (" + afile + ", " +
             deployment + ", 10, 1)");
    }

    // The recorded archive files of the job and destination copy (rows that
    // name no archive file left out), with their source copy and backup job checked.
    std::vector<long long> recorded() {
        // This check covers the whole table, not just job 900 and copy 20, so rows a test plants
        // itself also need source copy 10 and the right backup job if they match an archive file.
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archToBeCopiedAfile F JOIN archFile A ON A.id = F.archFileId "
                                 "AND A.quadrelId = F.quadrelId WHERE F.srcCopyId <> 10 OR F.backupJobId <> A.jobId"),
                  0);
        std::vector<long long> ids;
        // scalar() yields one number, so the loop walks the ids upwards by asking for the smallest
        // one above the last. For {1000, 1010} it gets 1000, then 1010, then 0 from COALESCE,
        // which ends it. The result is ascending, and an id recorded twice appears once, so
        // duplicates do not show up here.
        for (long long id = 0;
             (id = catalog.scalar("SELECT COALESCE(MIN(F.archFileId), 0) FROM archToBeCopiedAfile F JOIN archFile A ON "
                                  "A.id = F.archFileId AND A.quadrelId = F.quadrelId WHERE F.auxCopyJobId = 900 AND "
                                  "F.destCopyId = 20 AND F.archFileId > " + std::to_string(id))) != 0;)
            ids.push_back(id);
        return ids;
    }
    long long hasMoreBatches() {
        return catalog.scalar("SELECT hasMoreBatchesToRun FROM archAddToBeCopiedAfilesBatchDetails WHERE "
                              "AuxCopyJobId = 900 AND destCopyId = 20 AND archGroupID = 1");
    }
};

// Each case changes one condition of the selection, expects the same files from both procedures
// and then puts the catalogue back, so the cases do not depend on each other's order.
TEST_F(SelectionBodies, MarkedJobsFilesOnTheSourceAndNotOnTheDestination) {
    struct Case {
        const char* name;
        const char* change;  // run before the selection, and its undoing after it
        // Must restore the rows fully, because the same catalogue serves the following cases and
        // the second procedure's pass.
        const char* undo;
        // 0 means no end date, 1 an end date at the midnight beginning 2 March. Job 101 began at
        // 06:00; moved back by 6 * 3600 s it starts exactly at that midnight and is still
        // selected, so the end date itself is included.
        int deferredDays;
        // In ascending order, as recorded() returns them.
        std::vector<long long> recorded;
    };
    // Several cases pair an unusable local row with a usable one of another copy or deployment.
    // They catch a join that forgets the copy or the quadrelId: 1010, invalid on copy 10 under
    // deployment 2, must stay out even though it is valid on copy 30 and under deployment 3.
    const Case cases[] = {
        {"as marked", nullptr, nullptr, 0, {1000, 1010}},
        {"the backup started after the end date", nullptr, nullptr, 1, {1000}},
        {"the backup started at the end date",
         "UPDATE JMBkpStats SET servStartDate = servStartDate - 6 * 3600 WHERE jobId = 101",
         "UPDATE JMBkpStats SET servStartDate = servStartDate + 6 * 3600 WHERE jobId = 101", 1, {1000, 1010}},
        {"after the end date, while job 101 of another deployment started before",
         "INSERT INTO JMBkpStats (jobId, quadrelId, appId, servStartDate) VALUES (101, 3, 5, 0)",
         "DELETE FROM JMBkpStats WHERE quadrelId = 3", 1, {1000}},
        {"a mark disabled on the copy", "UPDATE JMJobDataStats SET disabled = 1 WHERE jobId = 101",
         "UPDATE JMJobDataStats SET disabled = 0", 0, {1000}},
        {"a mark with another bit set", "UPDATE JMJobDataStats SET disabled = 2 WHERE jobId = 101",
         "UPDATE JMJobDataStats SET disabled = 0", 0, {1000, 1010}},
        {"a mark of another status", "UPDATE JMJobDataStats SET status = 100 WHERE jobId = 101 AND archGrpCopyId = 20",
         "UPDATE JMJobDataStats SET status = 101 WHERE jobId = 101 AND archGrpCopyId = 20", 0, {1000}},
        {"a mark being copied", "UPDATE JMJobDataStats SET status = 102 WHERE jobId = 101 AND archGrpCopyId = 20",
         "UPDATE JMJobDataStats SET status = 101 WHERE jobId = 101 AND archGrpCopyId = 20", 0, {1000}},
        {"a mark for another copy",
         "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, quadrelId) VALUES"
         " (102, 1, 30, 1, 101, 2)",
         "DELETE FROM JMJobDataStats WHERE archGrpCopyId = 30", 0, {1000, 1010}},
        {"invalid on the source copy", "UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 1010",
         "UPDATE archFileCopy SET isValid = 1", 0, {1000}},
        {"valid only on another copy and under another deployment on the source",
         "UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 1010;"
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1010, 2, 30, 1), (1010, 3, 10, 1)",
         "DELETE FROM archFileCopy WHERE archCopyId = 30 OR quadrelId = 3; UPDATE archFileCopy SET isValid = 1", 0,
         {1000}},
        {"an invalid archive file", "UPDATE archFile SET isValid = 0 WHERE id = 1000", "UPDATE archFile SET isValid = 1",
         0, {1010}},
        {"job 101's only archive file invalid", "UPDATE archFile SET isValid = 0 WHERE id = 1010",
         "UPDATE archFile SET isValid = 1", 0, {1000}},
        {"a second file of job 101 valid only on another copy, invalid or of another deployment on the source",
         "INSERT INTO archFile (id, quadrelId, archGroupId, jobId, isValid) VALUES (1012, 2, 1, 101, 1);"
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1012, 2, 10, 0),"
         " (1012, 2, 30, 1), (1012, 3, 10, 1)",
         "DELETE FROM archFile WHERE id = 1012; DELETE FROM archFileCopy WHERE archFileId = 1012", 0, {1000, 1010}},
        {"an invalid archive file beside a valid one",
         "INSERT INTO archFile (id, quadrelId, archGroupId, jobId, isValid) VALUES (1011, 2, 1, 101, 0);"
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1011, 2, 10, 1)",
         "DELETE FROM archFile WHERE id = 1011; DELETE FROM archFileCopy WHERE archFileId = 1011", 0, {1000, 1010}},
        {"an archive file of job 101 of another deployment",
         "INSERT INTO archFile (id, quadrelId, archGroupId, jobId, isValid) VALUES (1030, 3, 1, 101, 1);"
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1030, 3, 10, 1)",
         "DELETE FROM archFile WHERE id = 1030; DELETE FROM archFileCopy WHERE archFileId = 1030", 0, {1000, 1010}},
        {"job 101's file invalid on the source, and one of job 101 of another deployment",
         "UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 1010;"
         "INSERT INTO archFile (id, quadrelId, archGroupId, jobId, isValid) VALUES (1030, 3, 1, 101, 1);"
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1030, 3, 10, 1)",
         "DELETE FROM archFile WHERE id = 1030; DELETE FROM archFileCopy WHERE archFileId = 1030;"
         " UPDATE archFileCopy SET isValid = 1", 0, {1000}},
        {"invalid on the destination counts as missing",
         "UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 1001 AND archCopyId = 20;"
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1010, 2, 20, 0)",
         "DELETE FROM archFileCopy WHERE archFileId = 1010 AND archCopyId = 20; UPDATE archFileCopy SET isValid = 1", 0,
         {1000, 1001, 1010}},
        {"on the destination only under another deployment",
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1010, 3, 20, 1)",
         "DELETE FROM archFileCopy WHERE quadrelId = 3", 0, {1000, 1010}},
    };
    for (const char* procedure : {kAtOnce, kInBatches}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(procedure) + ": " + c.name);
            if (c.change) exec(c.change);
            // Set in every case, including to 0, because the handler is shared and would otherwise
            // keep the previous case's deferral.
            handler->destCopy(kDest).deferredDays = c.deferredDays;
            EXPECT_TRUE(select(procedure, {kDest}));
            EXPECT_EQ(recorded(), c.recorded);
            // Comparing pointers is enough here, as the loop walks these very constants.
            if (procedure == kInBatches) {
                // When job 101 yields no file, the position must stay at job 100, although job 101
                // is marked.
                EXPECT_EQ(catalog.scalar("SELECT maxJobId FROM archAddToBeCopiedAfilesBatchDetails"),
                          catalog.scalar("SELECT MAX(backupJobId) FROM archToBeCopiedAfile"))
                    << "the batch ends at the last job it recorded files of";
            }
            if (c.undo) exec(c.undo);
            // Clears the recorded files and the batch position together, so the next case starts
            // as a first selection.
            exec("DELETE FROM archToBeCopiedAfile; DELETE FROM archAddToBeCopiedAfilesBatchDetails");
        }
    }
    EXPECT_TRUE(capture.contains("Succeeded for dest copy [20] src copy [10] end date [0]"));
}

// A repeated selection adds what is missing; with newBackupJobsOnly only jobs
// of which nothing was recorded yet for this job and copy.
TEST_F(SelectionBodies, RepeatedSelectionAddsWhatIsMissing) {
    // Batches of one job: a job with nothing new must not take a batch's place.
    exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_MAX_NUMBER_OF_JOBS_PER_BATCH', 1)");
    for (const char* procedure : {kAtOnce, kInBatches}) {
        SCOPED_TRACE(procedure);
        // File 1002 is added halfway through a pass. Left in place, it would be recorded by the
        // first selection of the next pass, which expects only 1000.
        exec("DELETE FROM archToBeCopiedAfile; DELETE FROM archFile WHERE id = 1002;"
             " DELETE FROM archFileCopy WHERE archFileId = 1002; DELETE FROM archChunkMapping WHERE archFileId = 1002");
        handler = std::make_unique<SelectionHandler>();
        // The deferral holds back job 101, so that job 100 is already recorded and job 101 still
        // new when the later calls run.
        handler->destCopy(kDest).deferredDays = 1;
        EXPECT_TRUE(select(procedure, {kDest}));
        EXPECT_EQ(recorded(), (std::vector<long long>{1000}));
        handler->destCopy(kDest).deferredDays = 0;
        // Without this, the call with newBackupJobsOnly would not send the copy to the catalogue
        // at all, and 1010 would stay unrecorded.
        handler->setPickNewBackupData(true);
        archiveFile(1002, 100, kApp, {{5, 1}});
        // Job 101's file recorded by another auxiliary-copy job, for another copy,
        // and under another deployment: job 101 is still new to this one.
        exec("INSERT INTO archToBeCopiedAfile (auxCopyJobId, destCopyId, archFileId, quadrelId, srcCopyId, backupJobId)"
             " VALUES (901, 20, 1010, 2, 10, 101), (900, 30, 1010, 2, 10, 101), (900, 20, 1010, 3, 10, 101)");
        // Job 100 already has 1000 recorded, so its new file 1002 is passed over, while job 101
        // counts as new. The planted rows cannot produce the expected 1010 themselves: two belong
        // to another job or copy, and the third matches no archive file of deployment 3.
        EXPECT_TRUE(select(procedure, {kDest}, true, true));
        EXPECT_EQ(recorded(), (std::vector<long long>{1000, 1010}));
        // Without newBackupJobsOnly the selection returns to job 100 for 1002, even in batches,
        // where the previous call had already reached job 101.
        EXPECT_TRUE(select(procedure, {kDest}, true));
        EXPECT_EQ(recorded(), (std::vector<long long>{1000, 1002, 1010}));
    }
}

// Batches of one job each, in the deployment order of the job; the position
// and whether batches remain are kept per policy, copy and job.
TEST_F(SelectionBodies, BatchesFollowTheDeploymentOrder) {
    struct Case {
        const char* name;
        int order;
        std::vector<std::vector<long long>> recordedAfterEachCall;  // the last call answers 0
    };
    // There are four one-job batches: local jobs 100 and 101, job 101 of deployment 3 and job 90
    // of deployment 4. Order 2 records 3000 before 4000, so deployments are compared before job
    // ids. Order 3 leaves the foreign jobs out and finishes after two calls.
    const Case cases[] = {
        {"local deployment first", 1, {{1000}, {1000, 1010}, {1000, 1010, 3000}, {1000, 1010, 3000, 4000}}},
        {"foreign deployments first", 2, {{3000}, {3000, 4000}, {1000, 3000, 4000}, {1000, 1010, 3000, 4000}}},
        {"local deployment only", 3, {{1000}, {1000, 1010}}},
    };
    foreignJob(101, 3000);  // job 101 of another deployment: a batch of its own
    foreignJob(90, 4000, kForeignDeployment + 1);  // a lower job id of a later deployment comes after it
    exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_MAX_NUMBER_OF_JOBS_PER_BATCH', 1)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM archToBeCopiedAfile");
        exec("DELETE FROM archAddToBeCopiedAfilesBatchDetails");
        for (size_t call = 0; call < c.recordedAfterEachCall.size(); ++call) {
            const bool last = call + 1 == c.recordedAfterEachCall.size();
            // A new handler for each call shows that the position comes from the catalogue. It
            // also resets the more-batches flag, which a handler keeps once set and which would
            // make the check on the last call fail.
            handler = std::make_unique<SelectionHandler>();
            handler->destCopy(kDest);
            handler->setQuadrelDataOrder(c.order);
            EXPECT_TRUE(select(kInBatches, {kDest}));
            EXPECT_EQ(recorded(), c.recordedAfterEachCall[call]) << call;
            EXPECT_EQ(handler->getMoreBatchesToPopulate(), !last) << call;
            EXPECT_EQ(hasMoreBatches(), last ? 0 : 1) << call;
        }
    }
    // A call with nothing left to select keeps the batch finished, and leaves
    // the batches of another auxiliary-copy job and of another copy as they are.
    exec("INSERT INTO archAddToBeCopiedAfilesBatchDetails (archGroupID, destCopyId, AuxCopyJobId, maxJobId, quadrelId,"
         " hasMoreBatchesToRun) VALUES (1, 20, 901, 1, 2, 1), (1, 30, 900, 1, 2, 1)");
    // The handler is still the one of the last case, local deployment only, whose two jobs are
    // both recorded by now.
    EXPECT_TRUE(select(kInBatches, {kDest}));
    EXPECT_EQ(hasMoreBatches(), 0);
    // Counts over the whole table: the two planted rows keep their 1, and this job's own row would
    // make it three if it were reopened.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archAddToBeCopiedAfilesBatchDetails WHERE hasMoreBatchesToRun = 1"),
              2);
}

// No batch size is configured here, so the jobs 100, 101 and 300 fit into one batch and the first
// call is also the last.
TEST_F(SelectionBodies, BatchOfTheDefaultSizeTakesEveryJob) {
    foreignJob(300, 3000);
    EXPECT_TRUE(select(kInBatches, {kDest}));
    EXPECT_EQ(recorded(), (std::vector<long long>{1000, 1010, 3000}));
    EXPECT_FALSE(handler->getMoreBatchesToPopulate());
    EXPECT_EQ(hasMoreBatches(), 0);
    // The position: the batch's last job and its deployment.
    EXPECT_EQ(catalog.scalar("SELECT maxJobId FROM archAddToBeCopiedAfilesBatchDetails"), 300);
    EXPECT_EQ(catalog.scalar("SELECT quadrelId FROM archAddToBeCopiedAfilesBatchDetails"), kForeignDeployment);
}

}  // namespace
}  // namespace selectiontest
