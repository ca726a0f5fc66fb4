// A replication job's set-up: initialize up to its first failing step,
// repopulate's copy list, its skip while batches run and its failures, and
// the selection of the most recent fulls.
#include <string>
#include <vector>

#include "chunkhandlers/replicate/ReplicateCopyLevels.h"
#include "platform/settings/ZKPlatformInfo.h"
#include "retention/LocalTime.h"
#include "tests/chunkhandlers/ReplicateFixture.h"
#include "tests/chunkhandlers/replicatesetup/SetupHandler.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace replicatetest {
namespace {

using zk::db::faults::Point;

constexpr int kDatabaseMessage = 0xd00003f;
constexpr int kDatabaseError = 0x10000002;
constexpr int kHardError = 2001;  // not one of the retryable codes

// The copies the hourly pass marked, in order.
std::vector<long long> g_markedCopies;
int recordMarking(zk::db::ProcCall& call) {
    g_markedCopies.push_back(call.intInput(1));
    return 0;
}

class InitializeTest : public ReplicateTest {
protected:
    ~InitializeTest() override { zk::settings::erase("RuderAdurare", "AUXCOPY_PICK_AFILES_IN_BATCHES"); }

    static bool hourlyPassRan() {
        long long stamp = 0;
        return ZKPlatformInfo().getLongLong("RuderAdurare", "nUpdateAuxCopyPruneTime", &stamp) && stamp != 0;
    }
    void batchRow(int jobId, int hasMore, int destCopyId = 11) {
        exec("INSERT INTO archAddToBeCopiedAfilesBatchDetails (archGroupID, destCopyId, AuxCopyJobId, maxJobId, "
             "quadrelId, hasMoreBatchesToRun) VALUES (1, " + std::to_string(destCopyId) + ", " +
             std::to_string(jobId) + ", 0, 2, " + std::to_string(hasMore) + ")");
    }
};

TEST_F(InitializeTest, FailingJobParametersEndInitializeBeforeItsSteps) {
    auxCopyJob();  // the policy has no copy besides its primary
    SetupHandler handler;
    EXPECT_FALSE(handler.initialize(kAuxCopyJob, 0, 0, ZKOpType{37}, true));
    EXPECT_EQ(handler.messageId(), 0xd000045);
    EXPECT_FALSE(capture.contains("sealActiveDedupStore"));
    EXPECT_FALSE(hourlyPassRan());
}

// A failing step ends a new attempt at once with the database failure; a
// resumed attempt selects nothing, so it ends ready where a new one failed.
TEST_F(InitializeTest, InitializeStopsAtTheFirstFailingStep) {
    copy(11, kSyncCopy);
    copy(12, kSyncCopy, 11);
    exec("UPDATE archGroupCopy SET extendedFlags = 32768 WHERE id = 12");
    auxCopyJob();
    for (bool newAttempt : {false, true}) {
        SCOPED_TRACE(newAttempt);
        capture.clear();
        if (newAttempt) zk::db::faults::injectNext(Point::Call, kHardError, "AddToBeCopiedAfilesByCopy");
        SetupHandler handler;
        EXPECT_EQ(handler.initialize(kAuxCopyJob, 0, 0, ZKOpType{37}, newAttempt), !newAttempt);
        EXPECT_EQ(hourlyPassRan(), newAttempt);
        EXPECT_EQ(capture.contains("populateToBeReplicatedArchFiles did not return success"), newAttempt);
        EXPECT_EQ(capture.contains("unreserved StreamReaderId"), !newAttempt);
        EXPECT_EQ(handler.isInitialized(), !newAttempt);
        if (newAttempt) {
            EXPECT_EQ(handler.messageId(), kDatabaseMessage);
            EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
        }
        EXPECT_EQ(handler.copyInfoMap().at(12).copyLevel, 2);
        EXPECT_TRUE(handler.getPickNewBackUpData());  // copy 12 takes in new backups
    }
    // A work list that cannot be built fails a new attempt too.
    zk::db::faults::injectNext(Point::Call, kHardError, "archChunkToReplicateInsert");
    SetupHandler handler;
    EXPECT_FALSE(handler.initialize(kAuxCopyJob, 0, 0, ZKOpType{37}, true));
    zk::db::faults::clearAll();
}

// The to-be-copied marks come before a new attempt's selection: when they
// cannot be brought up to date the attempt ends there, unready, and selects
// nothing.
TEST_F(InitializeTest, ANewAttemptEndsWhenTheMarksFail) {
    copy(11, kSyncCopy);
    auxCopyJob();
    zk::db::faults::injectNext(Point::Call, zk::db::DB_BUSY, "archCopyOrderByCopyLevel");
    SetupHandler handler;
    EXPECT_FALSE(handler.initialize(kAuxCopyJob, 0, 0, ZKOpType{37}, true));
    EXPECT_EQ(zk::db::faults::take(Point::Call, "archCopyOrderByCopyLevel"), 0);  // the fault was met
    EXPECT_FALSE(handler.isInitialized());
    EXPECT_FALSE(capture.contains("populateToBeReplicatedArchFiles"));
    EXPECT_FALSE(capture.contains("unreserved StreamReaderId"));
}

TEST_F(InitializeTest, RepopulateRefreshesTheCopyMapFromTheCatalogue) {
    copy(11, kSyncCopy);
    copy(12, kSyncCopy, 99);  // its source copy does not exist yet: left out
    auxCopyJob();
    SetupHandler handler;
    ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
    ASSERT_EQ(handler.copyInfoMap().at(12).copyLevel, -1);
    copy(99, kSyncCopy);
    copy(13, kSyncCopy);
    exec("UPDATE archGroupCopy SET extendedFlags = 131072 WHERE id = 13");
    exec("UPDATE archGroupCopy SET name = 'renamed' WHERE id = 11");
    handler.repopulate(false, true);
    const auto& copies = handler.copyInfoMap();
    ASSERT_EQ(copies.size(), 4u);
    EXPECT_EQ(copies.at(12).copyLevel, 2);     // joins below its new source
    EXPECT_EQ(copies.at(11).copyName, "copy11");  // a known copy keeps what it had
    EXPECT_TRUE(handler.copyNeedsRepopulate());
    EXPECT_EQ(amhx::chunkhandlers::copiesByLevel(copies), (AMChunkReplicateHandler::CopyList{11, 13, 99, 12}));
    EXPECT_TRUE(hourlyPassRan());
}

// A map that only the job parameters filled (as in the populator service)
// holds a copy one level below its source at level 0: repopulate resolves it,
// and notices the copy that takes in new backups.
TEST_F(InitializeTest, RepopulateResolvesTheLevelsThatTheJobParametersLeft) {
    copy(11, kSyncCopy);
    copy(12, kSyncCopy, 11);
    exec("UPDATE archGroupCopy SET extendedFlags = 32768 WHERE id = 11");
    auxCopyJob();
    SetupHandler handler;
    ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
    ASSERT_EQ(handler.copyInfoMap().at(12).copyLevel, 0);
    ASSERT_FALSE(handler.getPickNewBackUpData());
    handler.repopulate(false, false);
    EXPECT_EQ(handler.copyInfoMap().at(12).copyLevel, 2);
    EXPECT_EQ(amhx::chunkhandlers::copiesByLevel(handler.copyInfoMap()), (AMChunkReplicateHandler::CopyList{11, 12}));
    EXPECT_TRUE(handler.getPickNewBackUpData());
}

// A copy that joins at a repopulation with the flag that takes in new backups
// starts the job taking them in only when the refresh runs level passes, that
// is when some copy read copies from another copy: joining below copy 11 it
// does, joining from the primary (every copy read at level 1) it does not.
TEST_F(InitializeTest, AJoiningCopyTakesInNewBackupsOnlyThroughTheLevelPasses) {
    struct Case {
        int source;  // of the joining copy 13
        bool picksNew;
        AMChunkReplicateHandler::CopyList copies;
    };
    const Case cases[] = {
        {0, false, {11, 13}},
        {11, true, {11, 13}},
    };
    copy(11, kSyncCopy);
    auxCopyJob();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        exec("DELETE FROM archGroupCopy WHERE id = 13");
        SetupHandler handler;
        ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
        ASSERT_FALSE(handler.getPickNewBackUpData());
        copy(13, kSyncCopy, c.source);
        exec("UPDATE archGroupCopy SET extendedFlags = 32768 WHERE id = 13");
        EXPECT_TRUE(handler.repopulate(false, false));
        EXPECT_EQ(handler.getPickNewBackUpData(), c.picksNew);
        EXPECT_EQ(handler.copyInfoMap().at(13).copyLevel, c.source == 0 ? 1 : 2);
        EXPECT_EQ(amhx::chunkhandlers::copiesByLevel(handler.copyInfoMap()), c.copies);
    }
}

TEST_F(InitializeTest, RepopulateOfAJobForOneCopyReadsNoCopyProperties) {
    copy(11, kSyncCopy);
    auxCopyJob(11);
    SetupHandler handler;
    ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
    exec("UPDATE archGroupCopy SET isActive = 0 WHERE id = 11");
    zk::db::faults::injectNext(Point::Call, zk::db::DB_BUSY, "archGetCopyProperties");
    handler.repopulate(false, false);
    EXPECT_EQ(zk::db::faults::take(Point::Call, "archGetCopyProperties"), zk::db::DB_BUSY);
    EXPECT_TRUE(handler.copyInfoMap().at(11).isActive);
}

// A copy left out while its source copy was gone takes the level that the
// catalogue gives it once it copies from the primary, with no level passes
// to run; a catalogue that says the job cannot run adds no copy.
TEST_F(InitializeTest, RepopulateGivesALeftOutCopyItsCataloguedLevel) {
    copy(11, kSyncCopy);
    copy(12, kSyncCopy, 99);
    auxCopyJob();
    SetupHandler handler;
    ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
    ASSERT_EQ(handler.copyInfoMap().at(12).copyLevel, -1);
    exec("UPDATE archGroupCopy SET sourceCopyId = 10 WHERE id = 12");
    handler.repopulate(false, false);
    EXPECT_EQ(handler.copyInfoMap().at(12).copyLevel, 1);
    EXPECT_EQ(amhx::chunkhandlers::copiesByLevel(handler.copyInfoMap()), (AMChunkReplicateHandler::CopyList{11, 12}));

    exec("UPDATE archGroupCopy SET isActive = 0");
    handler.repopulate(false, false);
    EXPECT_EQ(handler.copyInfoMap().size(), 2u);
    EXPECT_EQ(handler.copyInfoMap().count(0), 0u);
}

// What each caller asks for reaches the catalogue: a new attempt builds its
// work list with partial chunks reset and for every backup, a repopulation for
// new backups only selects new backups only in either form of selection, and
// the latest fulls are selected under the handler's query time-out.
TEST_F(InitializeTest, EachStepPassesItsCallersChoicesToTheCatalogue) {
    copy(11, kSyncCopy);
    exec("UPDATE archGroupCopy SET extendedFlags = 32768 WHERE id = 11");  // takes in new backups
    auxCopyJob();
    zk::test::g_recordedAnswer.clear();
    {
        zk::test::ProcedureStandIn insert("archChunkToReplicateInsert", &zk::test::recordingBody);
        zk::test::g_recordedInputs.clear();
        SetupHandler handler;
        ASSERT_TRUE(handler.initialize(kAuxCopyJob, 0, 0, ZKOpType{37}, true));
        ASSERT_EQ(zk::test::g_recordedInputs.size(), 1u);
        EXPECT_EQ(zk::db::asInt64(zk::test::g_recordedInputs[0][7]), 1);  // partial chunks reset
        EXPECT_EQ(zk::db::asInt64(zk::test::g_recordedInputs[0][8]), 0);  // every backup
    }
    for (const char* inBatches : {"0", "1"}) {
        SCOPED_TRACE(inBatches);
        zk::settings::set("RuderAdurare", "AUXCOPY_PICK_AFILES_IN_BATCHES", inBatches);
        zk::test::ProcedureStandIn selection(
            inBatches[0] == '1' ? "AddToBeCopiedAfilesByCopyInBatches" : "AddToBeCopiedAfilesByCopy",
            &zk::test::recordingBody);
        zk::test::g_recordedInputs.clear();
        SetupHandler handler;
        ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
        EXPECT_TRUE(handler.repopulate(false, true));
        ASSERT_EQ(zk::test::g_recordedInputs.size(), 1u);
        EXPECT_EQ(zk::db::asInt64(zk::test::g_recordedInputs[0][4]), 1);  // new backups only
    }
    zk::test::ProcedureStandIn latest("SelectLastFullForAuxCopy", &zk::test::recordingBody);
    zk::test::g_recordedTimeouts.clear();
    SetupHandler handler;
    AMChunkReplicateHandler::CopyList copies{11};
    EXPECT_TRUE(handler.selectLatestJobs(copies));
    EXPECT_EQ(zk::test::g_recordedTimeouts, std::vector<int>{handler.getQueryTimeout()});
    EXPECT_NE(handler.getQueryTimeout(), zk::db::defaultQueryTimeout());
}

TEST_F(InitializeTest, RepopulateIsSkippedWhileTheJobsBatchesRun) {
    copy(11, kSyncCopy);
    auxCopyJob();
    batchRow(kAuxCopyJob + 1, 1);  // another job's
    batchRow(kAuxCopyJob, 0);
    batchRow(kAuxCopyJob, 0, 12);  // batches of two copies
    SetupHandler handler;
    ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
    // A clock wider than 32 bits: the population's minute is kept whole.
    const int64_t later = (1LL << 32) + 7;
    zk::seams::setWallClock([later] { return later; });
    EXPECT_TRUE(handler.repopulate(false, false));
    EXPECT_FALSE(handler.moreBatchesToPopulate());
    EXPECT_FALSE(capture.contains("Skipping repopulate"));
    const long long populated = handler.lastPopulateTime();
    EXPECT_EQ(populated, amhx::retention::localMinuteStart(later));

    exec("UPDATE archAddToBeCopiedAfilesBatchDetails SET hasMoreBatchesToRun = 1 WHERE AuxCopyJobId = 900");
    capture.clear();
    EXPECT_TRUE(handler.repopulate(false, false));
    EXPECT_TRUE(handler.moreBatchesToPopulate());
    EXPECT_TRUE(capture.contains("Skipping repopulate as the chunks to copy are still be being populated"));
    EXPECT_FALSE(capture.contains("did not return success"));
    // Once seen, the batches stop every later repopulation of this handler.
    exec("DELETE FROM archAddToBeCopiedAfilesBatchDetails");
    EXPECT_TRUE(handler.repopulate(false, false));
    EXPECT_EQ(handler.lastPopulateTime(), populated);
}

TEST_F(InitializeTest, RepopulateFailsWithTheDatabaseErrorWhenTheMarksFail) {
    copy(11, kSyncCopy);
    auxCopyJob();
    SetupHandler handler;
    ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
    zk::db::faults::injectNext(Point::Call, zk::db::DB_BUSY, "archCopyOrderByCopyLevel");
    EXPECT_FALSE(handler.repopulate(false, false));
    EXPECT_TRUE(capture.contains("acpMgr.updateLastFullOfPeriod did not return success"));
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    EXPECT_FALSE(capture.contains("populateToBeReplicatedArchFiles"));
}

// A failed selection is a database failure of repopulate, named after the
// form of selection that the setting picks.
// One repopulation marks for the minute it notes as its populate time, even
// when the clock passes into the next minute while it runs: a selective copy
// that starts with that next minute waits for the next repopulation.
TEST_F(InitializeTest, RepopulateMarksForTheMinuteItNotes) {
    copy(11, kSyncCopy);
    const long long nextMinute = localTime(2026, 3, 2, 12, 8);
    retention::test::insertCopy(catalog, {12, kPolicy, kSelectiveCopy, 0, 1, nextMinute, 1});
    exec("UPDATE archGroupCopy SET sourceCopyId = 11 WHERE id = 12");
    exec("INSERT INTO archSelectiveCopy VALUES (12, 3, 1, 0, " + std::to_string(localTime(2026, 3, 2)) + ", " +
         std::to_string(localTime(2026, 3, 3)) + ", " + std::to_string(localTime(2026, 3, 1)) + ", " +
         std::to_string(localTime(2026, 3, 4)) + ")");
    auxCopyJob();
    SetupHandler handler;
    ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
    g_markedCopies.clear();
    zk::test::ProcedureStandIn marking("UpdateToBeCopiedJobs", &recordMarking);
    int reads = 0;  // the first read a second before the minute ends, every later one after it
    zk::seams::setWallClock([&reads, nextMinute] { return static_cast<int64_t>(nextMinute - (reads++ == 0 ? 1 : 0)); });
    EXPECT_TRUE(handler.repopulate(false, false));
    EXPECT_EQ(handler.lastPopulateTime(), localTime(2026, 3, 2, 12, 7));
    EXPECT_TRUE(g_markedCopies.empty());

    // The next repopulation, an hour on, marks it.
    time.setNow(localTime(2026, 3, 2, 13, 0));
    EXPECT_TRUE(handler.repopulate(false, false));
    EXPECT_EQ(g_markedCopies, std::vector<long long>{12});
}

TEST_F(InitializeTest, RepopulateReportsAFailedSelection) {
    copy(11, kSyncCopy);
    auxCopyJob();
    for (const char* inBatches : {"0", "1"}) {
        zk::settings::set("RuderAdurare", "AUXCOPY_PICK_AFILES_IN_BATCHES", inBatches);
        const bool batches = inBatches[0] == '1';
        zk::db::faults::injectNext(Point::Call, kHardError,
                                   batches ? "AddToBeCopiedAfilesByCopyInBatches" : "AddToBeCopiedAfilesByCopy");
        capture.clear();
        SetupHandler handler;
        ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
        EXPECT_FALSE(handler.repopulate(false, false));
        EXPECT_EQ(handler.messageId(), kDatabaseMessage);
        EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
        EXPECT_EQ(capture.contains("Job option: Pick ArchFIles in Batches"), batches);
        EXPECT_EQ(capture.contains("populateToBeReplicatedArchFilesInBatches did not return success"), batches);
        EXPECT_EQ(capture.contains("populateToBeReplicatedArchFiles did not return success"), !batches);
        EXPECT_FALSE(capture.contains("Configured number of jobs per batch"));
        EXPECT_EQ(handler.lastPopulateTime(), 0);
    }
}

// Of a job for every copy and of a job for one copy.
TEST_F(InitializeTest, RepopulateFailsWhenTheWorkListCannotBeBuilt) {
    copy(11, kSyncCopy);
    for (int jobCopy : {0, 11}) {
        SCOPED_TRACE(jobCopy);
        auxCopyJob(jobCopy);
        capture.clear();
        SetupHandler handler;
        ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
        zk::db::faults::injectNext(Point::Call, kHardError, "archChunkToReplicateInsert");
        EXPECT_FALSE(handler.repopulate(false, false));
        EXPECT_TRUE(capture.contains("setChunksToReplicate did not return success"));
        EXPECT_EQ(handler.messageId(), kDatabaseMessage);
        EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
        EXPECT_EQ(handler.lastPopulateTime(), 0);
        zk::db::faults::clearAll();
    }
}

TEST_F(InitializeTest, LatestFullsOfEachSubclientAreMarkedOnEveryCopy) {
    copy(11, kSyncCopy);
    copy(12, kSelectiveCopy, 11);
    subclient(1);
    subclient(2);
    const long long day = 86400, start = localTime(2026, 2, 1, 0);
    backup(100, 1, start);
    backup(101, 1, start + day);
    backup(102, 1, start + 2 * day, 2);  // an incremental
    backup(103, 2, start);
    onCopy(101, 1, 11, 100);
    auxCopyJob();
    SetupHandler handler;
    AMChunkReplicateHandler::CopyList copies{11, 12};
    zk::db::faults::injectNext(Point::Call, zk::db::DB_BUSY, "SelectLastFullForAuxCopy");
    EXPECT_FALSE(handler.selectLatestJobs(copies));
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    // The failed copy marked nothing; the next one was still marked from its source.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE archGrpCopyId = 11 AND status = 101"), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE archGrpCopyId = 12 AND status = 101 "
                             "AND jobId = 101"), 1);

    SetupHandler again;
    EXPECT_TRUE(again.selectLatestJobs(copies));
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE archGrpCopyId = 11 AND status = 101"), 1);
    EXPECT_EQ(catalog.scalar("SELECT jobId FROM JMJobDataStats WHERE archGrpCopyId = 11 AND status = 101"), 103);
    EXPECT_EQ(catalog.scalar("SELECT status FROM JMJobDataStats WHERE archGrpCopyId = 11 AND jobId = 101"), 100);
    // Copy 12 copies from copy 11, which this job copies to first.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE archGrpCopyId = 12"), 2);

    // Copy 13 copies from copy 1, a secondary copy that holds only job 100.
    copy(1, kSyncCopy);
    copy(13, kSyncCopy, 1);
    onCopy(100, 1, 1, 100);
    SetupHandler fromCopy1;
    AMChunkReplicateHandler::CopyList third{13};
    EXPECT_TRUE(fromCopy1.selectLatestJobs(third));
    EXPECT_EQ(catalog.text("SELECT group_concat(jobId) FROM JMJobDataStats WHERE archGrpCopyId = 13"), "100");
}

// What the most recent full of a subclient is: from the rows in play on the
// source copy, started at or after the copy's start, the newest start and then
// the highest job id; the job's rows the copy lacks are marked, told apart by
// data type.
TEST_F(InitializeTest, TheLatestFullIsTheNewestInPlaySinceTheCopysStart) {
    const long long day = 86400, copyStart = localTime(2026, 2, 10, 0);
    copy(11, kSyncCopy);
    exec("UPDATE archGroupCopy SET startTime = " + std::to_string(copyStart) + " WHERE id = 11");
    backup(110, 3, copyStart + 2 * day);  // its row on the primary copy is disabled
    exec("UPDATE JMJobDataStats SET disabled = 1 WHERE jobId = 110");
    backup(111, 3, copyStart + day);
    backup(120, 4, copyStart + day);  // two fulls that started together
    backup(121, 4, copyStart + day);
    backup(130, 5, copyStart);  // at the copy's start; 131 before it
    backup(131, 5, copyStart - day);
    backup(140, 6, copyStart + day);  // two data types, the first on the copy already
    exec("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, appId, quadrelId)"
         " VALUES (140, 1, 10, 2, 100, 6, 2)");
    onCopy(140, 6, 11, 100);
    backup(150, 7, copyStart + day);  // 151, newer, is on another copy only
    backup(160, 8, copyStart - day);  // the subclient's only full started before the copy
    backup(170, 9, copyStart + day);  // deployment 3's job 170 is on the primary copy too
    backup(180, 11, copyStart + day);  // deployment 3's job 180 is on the copy already
    backup(190, 10, copyStart + day);  // deployment 3's job 190 is newer than 191
    backup(191, 10, copyStart + 2 * day);
    exec("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate) VALUES (151, 2, 7, 1, " +
         std::to_string(copyStart + 2 * day) + "), (190, 3, 10, 1, " + std::to_string(copyStart + 5 * day) + ")");
    exec("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, appId, quadrelId) VALUES"
         " (151, 1, 99, 1, 100, 7, 2), (170, 1, 10, 1, 100, 9, 3), (180, 1, 11, 1, 100, 11, 3)");
    auxCopyJob();
    SetupHandler handler;
    AMChunkReplicateHandler::CopyList copies{11};
    ASSERT_TRUE(handler.selectLatestJobs(copies));
    EXPECT_EQ(catalog.text("SELECT group_concat(jobId || '/' || dataType || '@' || quadrelId) FROM (SELECT jobId,"
                           " dataType, quadrelId FROM JMJobDataStats WHERE archGrpCopyId = 11 AND status = 101"
                           " ORDER BY jobId, dataType, quadrelId)"),
              "111/1@2,121/1@2,130/1@2,140/2@2,150/1@2,170/1@2,180/1@2,191/1@2");
}

}  // namespace
}  // namespace replicatetest
