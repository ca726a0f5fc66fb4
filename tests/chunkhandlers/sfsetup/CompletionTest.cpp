// Repopulation, completion, progress and media agents of a synthetic-full job.
#include <map>
#include <string>
#include <vector>

#include "Db/Proc/archChunkToSFGetJobStatus.h"
#include "catalog/values/ChunkToReplicateStates.h"
#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/sfsetup/SFSetupKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace sftest {
namespace {

using zk::db::DBRowValues;
using zk::db::faults::Point;

constexpr const char* kJobStatus = "archChunkToSFGetJobStatus";
constexpr const char* kCopyInfo = "archChunkToSFPopulateCopyInfo";

class CompletionTest : public SFSetupTest {
protected:
    CompletionTest() {
        syntheticFullJob();
        EXPECT_TRUE(sf.initialize(kSFJob, 0, 0, kBackupOpType, false));
    }
    int check(bool resetPartial, bool doRepopulate) {
        int status = -1;
        lastCheck = sf.checkForJobCompletion(status, resetPartial, doRepopulate);
        return status;
    }
    bool lastCheck = false;
};

// The catalogue's status of the work: 3 while rows wait or are held, 4 once
// they are through; a check that resets partial chunks frees held rows.
TEST_F(CompletionTest, TheStatusFollowsTheWorkRowsAfterARepopulation) {
    EXPECT_EQ(check(false, true), 3);
    EXPECT_TRUE(lastCheck);
    EXPECT_EQ(workRows(), "1001/101/10/10 1002/102/11/10 1002/103/11/10");
    exec("UPDATE ArchChunkToReplicate SET Status = 1, streamReaderID = 4");
    EXPECT_EQ(check(false, false), 3);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE Status = 0"), 0);
    EXPECT_EQ(check(true, false), 3);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE Status = 0"), 3);
    exec("UPDATE ArchChunkToReplicate SET Status = 2");
    EXPECT_EQ(check(false, false), 4);
    EXPECT_EQ(sf.getJobStatus(), 4);
    EXPECT_TRUE(capture.events().empty());
}

// Files of the cycle that the job does not read: the invalid 1004, which the
// primary copy holds, and 1005, which only the inactive copy 13 holds (so it
// is no file that the sources lost either); and 1006 of the job's own backup
// row, which a synthetic full writes as a full. Nor files of another
// deployment: 1007 of a job 502 there (on no copy), 1011 of that job on copy
// 11, nor subclient 71's 1003 that deployment 3's job 960 would read; nor
// that file for running backup 961 of subclient 71 here.
TEST_F(CompletionTest, InvalidFilesAndTheJobsOwnAreNeitherReadNorMissed) {
    archiveFile(1004, 502, kSFApp, {{105, 1}});
    archiveFile(1005, 502, kSFApp, {{106, 1}}, 13);
    exec("UPDATE archFile SET isValid = 0 WHERE id IN (1004, 1005)");
    exec("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid)"
         " VALUES (1007, 'afile1007', 3, 1, 70, 1, 502, 1), (1011, 'afile1011', 3, 1, 70, 1, 502, 1);"
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1011, 3, 11, 1);"
         "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (108, 3, 500);"
         "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber,"
         " chunkQuadrelId) VALUES (108, 1011, 3, 11, 1, 3)");
    exec("INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId, dataPolicy) VALUES (960, 3, 71, 1),"
         " (961, 2, 71, 1)");
    backup(kSFJob, kSFApp, zk::seams::nowSeconds() - 86400);
    archiveFile(1006, kSFJob, kSFApp, {{107, 1}});
    EXPECT_EQ(check(false, true), 3);
    EXPECT_TRUE(lastCheck);
    EXPECT_EQ(workRows(), "1001/101/10/10 1002/102/11/10 1002/103/11/10");
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE ArchFileId > 1003 OR AdminJobId <> 960"),
              0);
}

// Of the job's skipped rows, the catalogue's status counts those skipped
// because their backup is aged on the destination: two here, beside one not to
// be copied and three on media outside the library.
TEST_F(CompletionTest, TheStatusCountsTheRowsSkippedAsAgedOnTheDestination) {
    namespace state = archmgr::catalog::chunktoreplicate;
    const int reasons[] = {state::kAgedOnDestination, state::kDoNotCopy, state::kMediaOutsideLibrary,
                           state::kAgedOnDestination, state::kMediaOutsideLibrary, state::kMediaOutsideLibrary};
    int chunk = 900;
    for (int reason : reasons)
        exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchFileId, QuadrelId, ArchChunkId, ChunkQuadrelId, "
             "SrcCopyId, DestCopyId, Status, SkippedReason) VALUES (960, 1001, 2, " + std::to_string(++chunk) +
             ", 2, 10, 30, " + std::to_string(state::kSkipped) + ", " + std::to_string(reason) + ")");
    ArchChunkToSFGetJobStatus jobStatus(nullptr);
    jobStatus.setValues(kSFJob, 1);
    ASSERT_EQ(getOneRow(jobStatus, false, -1, 0), zk::db::DB_OK);
    EXPECT_EQ(jobStatus.getDataPtr()->errorCode, 0);
    EXPECT_EQ(jobStatus.getDataPtr()->jobStatus, 4);
    EXPECT_EQ(jobStatus.getDataPtr()->agedChunksSkipped, 2);
}

TEST_F(CompletionTest, AFinishedJobThatSkippedAgedDataIsCompletedWithErrors) {
    struct Case {
        long long jobStatus, aged;
        bool event;
    } const cases[] = {{9, 3, true}, {6, 1, true}, {6, 0, false}, {4, 3, false}};
    zk::test::ProcedureStandIn standIn(kJobStatus, &zk::test::recordingBody);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.jobStatus << " aged " << c.aged);
        capture.clear();
        sf.setPendingReason(0);
        zk::test::g_recordedInputs.clear();
        zk::test::g_recordedAnswer = {0LL, c.jobStatus, c.aged};
        EXPECT_EQ(check(false, false), c.jobStatus);
        EXPECT_EQ(zk::test::g_recordedInputs, (std::vector<DBRowValues>{{960LL, 1LL}}));
        EXPECT_EQ(sf.getJobStatus(), c.jobStatus);
        EXPECT_EQ(sf.pendingReason(), c.event ? AMChunkSFHandler::kSkippedAgedDataEvent : 0);
        const auto events = capture.events();
        ASSERT_EQ(events.size(), c.event ? 1u : 0u);
        if (!c.event) continue;
        EXPECT_EQ(events[0].messageId, AMChunkSFHandler::kSkippedAgedDataEvent);
        EXPECT_EQ(events[0].jobId, kSFJob);
        EXPECT_EQ(events[0].flags, 256);
        EXPECT_TRUE(
            logged("Set job status as CWE after checking completion because some jobs were skipped due to "
                   "aging on destination copy"));
    }
}

// Every failure of the check keeps the last status and sets the catalogue failure.
TEST_F(CompletionTest, AFailedCheckKeepsTheLastStatus) {
    const std::string none;
    struct Case {
        const char* object;
        DBRowValues answer;  // empty: a call fault
        bool doRepopulate;
        const char* line;
    } const cases[] = {
        {kJobStatus, {}, false, "Failed to execute ArchChunkToSFGetJobStatus store procedure, "},
        {kJobStatus,
         {5LL, 4LL, 0LL},
         false,
         "Error occurred while executing ArchChunkToSFGetJobStatus store procedure, 5"},
        {kCopyInfo, {}, true, "Failed to get copy information for archive files. "},
        {kCopyInfo,
         {-1LL, 2LL, std::string("1000,1001")},
         true,
         "Following archive files are not found on any copy for jobId:[960] ArchFile Count[2] ArchFiles [1000,1001]"},
        {"archChunkToSFInsert", {}, true, "setChunksToSF did not return success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        capture.clear();
        sf.setPendingReason(0);
        sf.setErrorCode(0);
        sf.setJobStatus(3);
        zk::test::g_recordedAnswer = c.answer;
        if (c.answer.empty()) zk::db::faults::injectNext(Point::Call, 2001, c.object);
        zk::test::ProcedureStandIn standIn(
            c.object, c.answer.empty() ? zk::db::findProcedure(c.object) : &zk::test::recordingBody);
        EXPECT_EQ(check(false, c.doRepopulate), -1);
        zk::db::faults::clearAll();
        EXPECT_FALSE(lastCheck);
        EXPECT_TRUE(logged(c.line));
        EXPECT_EQ(sf.getJobStatus(), 3);
        EXPECT_EQ(sf.pendingReason(), kDatabaseFailureReason);
        EXPECT_EQ(sf.getErrorCode(), kDatabaseFailureCode);
    }
}

// The check of copies lists the files no source copy holds any more, in id
// order: the inactive copy 13 still holding 1002 is no source, nor is copy 30
// of another policy holding 1001, nor deployment 3's valid copies of a file
// 1002 on copies 10 and 11. Deployment 3's file 1008 of backup 502, and
// deployment 3's running backup 960 of subclient 71, whose file 1003 no copy
// holds, are not the job's; nor is job 961 of subclient 71 here. Neither are
// 1000, of the backup before the last full, nor 1009 of the job's own backup
// row (a full, the newest), though no copy holds them either.
TEST_F(CompletionTest, ARepopulationStopsAtFilesThatNoSourceCopyHolds) {
    backup(kSFJob, kSFApp, zk::seams::nowSeconds() - 86400);
    archiveFile(1009, kSFJob, kSFApp, {{109, 1}});
    exec("INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId, dataPolicy) VALUES (961, 2, 71, 1)");
    exec("UPDATE archFileCopy SET isValid = 0 WHERE archFileId IN (1000, 1001, 1002, 1003, 1009)"
         " AND archCopyId IN (10, 11)");
    retention::test::insertCopy(catalog, {30, 2, kSyncCopy, 0, 1, 0, 1});
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1001, 2, 30, 1), "
         "(1002, 3, 10, 1), (1002, 3, 11, 1)");
    exec("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) VALUES "
         "(1008, 'afile1008', 3, 1, 70, 1, 502, 1)");
    exec("INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId, dataPolicy) VALUES (960, 3, 71, 1)");
    // Backup 502's file 1010 is held, on copy 11: its copy row counts for no other file.
    archiveFile(1010, 502, kSFApp, {{110, 1}}, kSourceCopy);
    EXPECT_FALSE(sf.repopulate(false));
    EXPECT_TRUE(
        logged("Following archive files are not found on any copy for jobId:[960] ArchFile Count[2] "
               "ArchFiles [1001,1002]"));
    EXPECT_EQ(workRows(), "");

    // Without source copies there is nothing to populate.
    exec("UPDATE archFileCopy SET isValid = 1");
    SetupHandler bare;
    EXPECT_TRUE(bare.repopulate(true));
    EXPECT_EQ(workRows(), "");
}

// A handler assigned from a set-up one runs the same job from the same state.
TEST_F(CompletionTest, AnAssignedHandlerTakesTheJobItsCopiesAndItsState) {
    ASSERT_NE(sf.policyId(), 0);
    ASSERT_FALSE(sf.sourceCopies().empty());
    for (int status : {4, 0}) {
        SCOPED_TRACE(status);
        sf.setJobStatus(status);
        SetupHandler assigned;
        assigned = sf;
        EXPECT_EQ(assigned.policyId(), sf.policyId());
        EXPECT_EQ(assigned.destinationCopy(), sf.destinationCopy());
        EXPECT_EQ(assigned.sourceCopies(), sf.sourceCopies());
        EXPECT_TRUE(assigned.isInitialized());
        EXPECT_EQ(assigned.getJobStatus(), status);
    }
}

// The inserts of a repopulation start a new attempt only when it resets the partial chunks.
TEST_F(CompletionTest, ARepopulationTellsTheInsertWhetherItResetsThePartialChunks) {
    zk::test::ProcedureStandIn insert("archChunkToSFInsert", &zk::test::recordingBody);
    zk::test::g_recordedAnswer.clear();
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        zk::test::g_recordedInputs.clear();
        ASSERT_TRUE(sf.repopulate(reset));
        ASSERT_FALSE(zk::test::g_recordedInputs.empty());
        for (const DBRowValues& inputs : zk::test::g_recordedInputs)
            EXPECT_EQ(inputs.at(3), zk::db::DBValue(reset ? 1LL : 0LL));
    }
    // A new attempt's set-up starts one.
    zk::test::g_recordedInputs.clear();
    SetupHandler fresh;
    ASSERT_TRUE(fresh.initialize(kSFJob, 0, 0, kBackupOpType, true));
    ASSERT_FALSE(zk::test::g_recordedInputs.empty());
    for (const DBRowValues& inputs : zk::test::g_recordedInputs) EXPECT_EQ(inputs.at(3), zk::db::DBValue(1LL));
}

// Without a full every backup of the subclient counts, one whose start the
// catalogue holds as 0 too: its file 1000, which no source copy holds any
// longer, stops the repopulation.
TEST_F(CompletionTest, WithoutAFullTheFilesOfEveryBackupMustBeHeld) {
    exec("UPDATE JMBkpStats SET bkpLevel = 2 WHERE appId = " + std::to_string(kSFApp));
    exec("UPDATE JMBkpStats SET servStartDate = 0 WHERE jobId = 500");
    exec("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 1000");
    EXPECT_FALSE(sf.repopulate(false));
    EXPECT_TRUE(logged("Following archive files are not found on any copy for jobId:[960] ArchFile Count[1] "
                       "ArchFiles [1000]"));
}

TEST_F(CompletionTest, ProgressSumsTheWorkRows) {
    long long total = -1, processed = -1, toBeProcessed = -1;
    {
        zk::test::g_recordedAnswer.clear();
        zk::test::ProcedureStandIn standIn("ArchChunkToSFGetJobProgress", &zk::test::recordingBody);
        EXPECT_TRUE(sf.getJobProgress(kSFJob, 1, total, processed, toBeProcessed));
        EXPECT_EQ(total, -1);  // no row: untouched
    }
    // Before the population the job has no work rows: nothing at all.
    EXPECT_TRUE(sf.getJobProgress(kSFJob, 1, total, processed, toBeProcessed));
    EXPECT_EQ(std::vector<long long>({total, processed, toBeProcessed}), std::vector<long long>({0, 0, 0}));
    ASSERT_TRUE(sf.repopulate(false));
    exec("UPDATE ArchChunkToReplicate SET Status = 2 WHERE ArchChunkId = 103");
    // A skipped chunk of the job and a copied chunk of another job count in neither figure.
    const std::string columns = "INSERT INTO ArchChunkToReplicate (AdminJobId, BackupJobId, ArchFileId, QuadrelId,"
                                " ArchChunkId, ChunkQuadrelId, SrcCopyId, DestCopyId, PhysicalSize, Status) VALUES ";
    exec(columns + "(" + std::to_string(kSFJob) + ", 1, 1001, 2, 900, 2, 10, 30, 700, 4)");
    exec(columns + "(" + std::to_string(kSFJob + 1) + ", 1, 1001, 2, 901, 2, 10, 30, 9000, 2)");
    EXPECT_TRUE(sf.getJobProgress(kSFJob, 1, total, processed, toBeProcessed));
    EXPECT_EQ(total, 5000);
    EXPECT_EQ(processed, 3000);
    EXPECT_EQ(toBeProcessed, 2000);

    zk::db::faults::injectNext(Point::Call, 2001, "ArchChunkToSFGetJobProgress");
    EXPECT_FALSE(sf.getJobProgress(kSFJob, 1, total, processed, toBeProcessed));
    EXPECT_TRUE(logged("Failed to getJobProgress information, Error: [2001]["));
    EXPECT_EQ(sf.pendingReason(), 0);
}

// The media agents of the job's active streams, of one source copy or of all.
TEST_F(CompletionTest, TheMediaAgentListsNameTheActiveStreamsSides) {
    exec("INSERT INTO APP_Client (id, name) VALUES (8, 'ma8'), (9, 'ma9'), (15, 'ma15'), (16, 'ma16')");
    exec("INSERT INTO MMResourceToJob (JobId_l) VALUES (960)");
    exec(
        "INSERT INTO ArchJobStreamStatus (JobId, StreamReaderId, SrcCopyId, DestCopyId, SrcMAId, DestMAId, Status) "
        "VALUES (960, 1, 10, 20, 8, 9, 1), (960, 2, 11, 20, 15, 16, 2), (960, 3, 11, 20, 16, 8, 0)");
    using Agents = std::map<int, std::string>;
    struct Case {
        bool destination;
        int copyId;
        Agents agents;
    } const cases[] = {
        {false, 0, {{8, "ma8"}, {15, "ma15"}}},
        {false, 11, {{15, "ma15"}}},
        {true, 0, {{9, "ma9"}, {16, "ma16"}}},
        {true, 10, {{9, "ma9"}}},
    };
    for (const Case& c : cases) {
        Agents agents{{1, "stale"}};
        EXPECT_TRUE(c.destination ? sf.getDestinationMediaAgentListByJob(kSFJob, c.copyId, agents)
                                  : sf.getSourceMediaAgentListByJob(kSFJob, c.copyId, agents));
        EXPECT_EQ(agents, c.agents);
    }
    // A failed read of either side fails its list, empty, with the catalogue failure.
    for (bool destination : {false, true}) {
        SCOPED_TRACE(destination);
        sf.setPendingReason(0);
        sf.setErrorCode(0);
        zk::db::faults::injectNext(Point::Fetch, 2001);
        Agents agents{{1, "stale"}};
        EXPECT_FALSE(destination ? sf.getDestinationMediaAgentListByJob(kSFJob, 0, agents)
                                 : sf.getSourceMediaAgentListByJob(kSFJob, 0, agents));
        EXPECT_TRUE(agents.empty());
        EXPECT_EQ(sf.pendingReason(), kDatabaseFailureReason);
        EXPECT_EQ(sf.getErrorCode(), kDatabaseFailureCode);
    }
}

}  // namespace
}  // namespace sftest
