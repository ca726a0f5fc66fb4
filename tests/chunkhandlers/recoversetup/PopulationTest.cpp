// Volume population of a recovery job: one insert batch of the job's copy
// under the lock "ArchChunkToRecoverDDB", the batches left recorded for the
// populator service, each copy's rows cut into segments; the by-stream form
// under the lock every handler's population shares.
#include <string>
#include <vector>

#include "Db/Proc/archChunkToRecoverDDBInsert.h"
#include "Db/Proc/archChunkToRecoverDDBSegment.h"
#include "catalog/bodies/chunks/ChunkToRecoverDDBStates.h"
#include "platform/sync/MDLock.h"
#include "tests/chunkhandlers/UnusableRunFolder.h"
#include "tests/chunkhandlers/WorkRowSegmentCases.h"
#include "tests/chunkhandlers/recoversetup/SetupHandler.h"

namespace recovertest {
namespace {

namespace state = archmgr::catalog::chunktorecoverddb;
using Args = RuderAdurare::SprellCopyPopulatorArgs;
using zk::db::DBRowValues;

class PopulationTest : public RecoverTest {
protected:
    PopulationTest() {
        store();
        recoverJob();
    }

    // The handler after the job parameters (the store's copy 20 and its properties).
    void readParameters(int mode = 0) {
        ASSERT_TRUE(setup.AMChunkHandler::initialize(kRecoverJob, mode, 0, kRecoverOpType, false));
    }

    // The copies the populator arguments list for further batches.
    std::vector<long long> copiesToBatch() {
        const Args args = setup.getDestCopiesToBatchFurther();
        const Args::IntList* list = args.destCopies();
        return list ? std::vector<long long>(list->begin(), list->end()) : std::vector<long long>();
    }

    // The job's work rows that meet a condition.
    long long rowsWhere(const std::string& condition) {
        return catalog.scalar("SELECT COUNT(*) FROM archChunkToRecoverDDB WHERE AdminJobId = 970 AND " + condition);
    }

    SetupHandler setup;
};

TEST_F(PopulationTest, AFirstBatchLeavesTheRestToThePopulatorAndTheNextBatchListsIt) {
    volumesOnDedupCopy(600, state::kVolumesPerBatch + 2, 100000, 7);
    // On volume 500, ahead of the copy's: the store backup's chunk on the
    // primary copy, a chunk of deployment 3's job 880 on the dedup copy and
    // deployment 1's chunk 100000; and another recovery job's listing of chunk
    // 100000 in its batch 5.
    archiveFile(8801, kStoreBackup, 1, {{5001, 1}});
    onCopy(kStoreBackup, 1, kPrimary, 100);
    exec("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (5101, 3, 500), (100000, 1, 500)");
    exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId,"
         " jobId) VALUES (5101, 8801, 3, 20, 1, 3, 880)");
    exec("INSERT INTO archChunkToRecoverDDB (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, VolumeId, BatchNumber) "
         "VALUES (971, 20, 100000, 2, 600, 5)");
    readParameters(1);
    ASSERT_TRUE(setup.setVolumesToRecoverDDB({kDedupCopy}, true, 0));
    EXPECT_EQ(workRows(state::kWaiting), state::kVolumesPerBatch);
    // The first volumes in id order, one row per chunk, in one segment.
    EXPECT_EQ(rowsWhere("BatchNumber = 1 AND SIDBStoreId = 40 AND CopyId = 20 AND MountPathId = 7 AND "
                        "PhysicalSize = 1000 AND segmentId = 1 AND VolumeId = ArchChunkId - 100000 + 600 AND "
                        "VolumeId < " + std::to_string(600 + state::kVolumesPerBatch)),
              state::kVolumesPerBatch);
    EXPECT_TRUE(setup.isChunksInserted());
    EXPECT_TRUE(setup.getMoreBatchesToPopulate());
    EXPECT_EQ(setup.getDestCopiesToBatchFurther().get(Args::kJobId), kRecoverJob);
    EXPECT_EQ(copiesToBatch(), std::vector<long long>{kDedupCopy});
    EXPECT_TRUE(capture.contains("There are more batches to run for src copy [20] store id [40]."));
    EXPECT_TRUE(capture.contains("Dynamic stream allocation is enabled for copy [20] with minSegmentGB [2] and "
                                 "lastSegmentId [1]"));

    // The rest, in a second batch and segment; nothing more is left to hand on.
    ASSERT_TRUE(setup.setVolumesToRecoverDDB({kDedupCopy}, true, 0));
    EXPECT_EQ(workRows(), state::kVolumesPerBatch + 2);
    EXPECT_EQ(rowsWhere("BatchNumber = 2 AND segmentId = 2"), 2);
    EXPECT_EQ(copiesToBatch(), std::vector<long long>{kDedupCopy});

    // A chunk written later to a listed volume joins the next batch.
    exec("INSERT INTO archChunk (id, quadrelId, volumeId, physicalSize, logicalSize) VALUES (900001, 2, 600, 10, 10)");
    exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId,"
         " jobId) VALUES (900001, 8800, 2, 20, 9999, 2, 880)");
    ASSERT_TRUE(setup.setVolumesToRecoverDDB({kDedupCopy}, false, 1000));
    EXPECT_EQ(rowsWhere("ArchChunkId = 900001 AND BatchNumber = 3 AND VolumeId = 600"), 1);
}

// Each row takes its chunk and the mount path of its volume's medium (0 for a
// volume the media manager does not know), and starts waiting with nothing
// else set; chunk 100000 of deployment 1 and a chunk of job 881, which has no
// data on the copy, are not listed.
TEST_F(PopulationTest, EachRowTakesItsChunkAndTheMountPathOfItsMedium) {
    volumesOnDedupCopy(600, 2, 100000, 7);
    exec("UPDATE MMMediaLocation SET MountPathId = 8 WHERE MediaId = 601");
    exec("INSERT INTO archChunk (id, quadrelId, volumeId, physicalSize, logicalSize) VALUES (100005, 2, 602, 500, "
         "700), (100000, 1, 699, 1, 1), (100006, 2, 600, 1, 1)");
    exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId, "
         "jobId) VALUES (100005, 8800, 2, 20, 3, 2, 880), (100006, 8810, 2, 20, 1, 2, 881)");
    ArchChunkToRecoverDDBInsert procedure(nullptr);
    procedure.setValues(kRecoverJob, kDedupCopy, kStore, 0, 0);
    ASSERT_EQ(getOneRow(procedure, false, -1, 0), 0);
    EXPECT_EQ(procedure.getDataPtr()->hasMoreBatchesToRun, 0);  // every chunk of the copy is listed
    EXPECT_EQ(catalog.text("SELECT group_concat(r, ' ') FROM (SELECT printf('%d:%d:%d/%d:%d:%d:%d:%d/%d:%d:%d:%d:%d', "
                           "ArchChunkId, VolumeId, MountPathId, CacheMountPathId, VolBlockSize, PhysicalSize, "
                           "LogicalSize, ApplicationSize, segmentId, streamReaderID, Status, SkippedReason, ErrorCode) "
                           "AS r FROM archChunkToRecoverDDB ORDER BY ArchChunkId)"),
              "100000:600:7/0:0:1000:1000:1000/0:0:0:0:0 100001:601:8/0:0:1000:1000:1000/0:0:0:0:0 "
              "100005:602:0/0:0:500:700:700/0:0:0:0:0");
}

// A batch ends at the last of the first volumes that hold unlisted chunks of
// the jobs with data on the copy: job 881's chunk on volume 599, ahead of
// them, is none of those. Chunk 100000 of deployment 3 on volume 856 shares
// its id with a chunk of deployment 2 that the first batch lists, and another
// recovery job has listed it: it is still left for the next batch.
TEST_F(PopulationTest, ABatchEndsAtItsLastVolumeOfTheJobsUnlistedChunksOfTheCopy) {
    volumesOnDedupCopy(600, state::kVolumesPerBatch, 100000);
    exec("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (100000, 3, 856), (700000, 2, 599)");
    exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId,"
         " jobId) VALUES (100000, 8802, 2, 20, 1, 3, 880), (700000, 8810, 2, 20, 1, 2, 881)");
    exec("INSERT INTO archChunkToRecoverDDB (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, VolumeId, BatchNumber) "
         "VALUES (971, 20, 100000, 3, 856, 5)");
    const auto populate = [] {
        ArchChunkToRecoverDDBInsert procedure(nullptr);
        procedure.setValues(kRecoverJob, kDedupCopy, kStore, 0, 0);
        EXPECT_EQ(getOneRow(procedure, false, -1, 0), 0);
        return procedure.getDataPtr()->hasMoreBatchesToRun;
    };
    EXPECT_EQ(populate(), 1);
    EXPECT_EQ(rowsWhere("BatchNumber = 1 AND ChunkQuadrelId = 2 AND VolumeId BETWEEN 600 AND 855"),
              state::kVolumesPerBatch);
    EXPECT_EQ(workRows(), state::kVolumesPerBatch);
    EXPECT_EQ(populate(), 0);
    EXPECT_EQ(rowsWhere("BatchNumber = 2 AND ArchChunkId = 100000 AND ChunkQuadrelId = 3 AND VolumeId = 856"), 1);
    EXPECT_EQ(workRows(), state::kVolumesPerBatch + 1);
}

// A new attempt puts the rows that readers of the job held on the copy back
// to waiting, with no reader; another job's, another copy's and rows of
// another status stay as they are, and so do they all without a new attempt.
TEST_F(PopulationTest, ANewAttemptPutsTheRowsReadersHeldOfTheJobAndCopyBackToWaiting) {
    const std::string assigned = std::to_string(state::kAssigned), failed = std::to_string(state::kFailed);
    exec("INSERT INTO archChunkToRecoverDDB (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, VolumeId, Status, "
         "streamReaderID) VALUES (970, 20, 1, 2, 600, " + assigned + ", 4), (971, 20, 2, 2, 600, " + assigned +
         ", 4), (970, 21, 3, 2, 600, " + assigned + ", 4), (970, 20, 4, 2, 600, " + failed + ", 4)");
    const auto populate = [](int newAttempt) {
        ArchChunkToRecoverDDBInsert procedure(nullptr);
        procedure.setValues(kRecoverJob, kDedupCopy, kStore, newAttempt, 0);
        EXPECT_EQ(getOneRow(procedure, false, -1, 0), 0);
    };
    const std::string rows = "SELECT group_concat(ArchChunkId || ':' || Status || ':' || streamReaderID) FROM "
                             "(SELECT * FROM archChunkToRecoverDDB ORDER BY ArchChunkId)";
    populate(0);
    EXPECT_EQ(catalog.text(rows), "1:1:4,2:1:4,3:1:4,4:3:4");
    populate(1);
    EXPECT_EQ(catalog.text(rows), "1:0:0,2:1:4,3:1:4,4:3:4");

    // Rows that cannot be put back fail the population, which lists nothing.
    exec("UPDATE archChunkToRecoverDDB SET Status = " + assigned + ", streamReaderID = 4 WHERE ArchChunkId = 1;"
         "CREATE TRIGGER refuse BEFORE UPDATE ON archChunkToRecoverDDB BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ArchChunkToRecoverDDBInsert procedure(nullptr);
    procedure.setValues(kRecoverJob, kDedupCopy, kStore, 1, 0);
    const int rc = getOneRow(procedure, false, -1, 0);
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, 100);
    EXPECT_EQ(catalog.text(rows), "1:1:4,2:1:4,3:1:4,4:3:4");
}

// On the last volume the chunks go by id, then deployment: 6010 of
// deployment 1, then of deployment 2, fill segment 6, so 6011 opens 7.
TEST_F(PopulationTest, SegmentsTakeTheJobsNewChunksOfTheCopyVolumeByVolume) {
    const long long full = chunkhandlertest::kSegmentBytes;
    std::vector<chunkhandlertest::SegmentedRow> rows = chunkhandlertest::kSegmentedRows;
    rows.insert(rows.end(), {{"a later chunk id of the last volume", false, false, 6011, 2, 900, 100, 0, 7},
                             {"chunk 6010 of deployment 2", false, false, 6010, 2, 900, full, 0, 6},
                             {"chunk 6010 of deployment 1", false, false, 6010, 1, 900, 100, 0, 6}});
    chunkhandlertest::expectSegmentation<ArchChunkToRecoverDDBSegment>(
        catalog, {"archChunkToRecoverDDB", "CopyId", false}, kRecoverJob, kDedupCopy, rows, 7);
}

ScriptedRows g_insert, g_segment;

// Whether the named lock was held while a scripted body ran.
std::vector<std::string> g_heldLocks;
void noteHeldLocks() {
    for (const char* name : {AMChunkRecoverDDBHandler::kRecoveryLockName, "setChunksToCopy"}) {
        MDLock probe(name);
        if (probe.set(0))
            probe.unset();
        else
            g_heldLocks.push_back(name);
    }
}
int lockedInsert(zk::db::ProcCall& call) {
    noteHeldLocks();
    return scriptedRowsBody<g_insert>(call);
}
int lockedSegment(zk::db::ProcCall& call) {
    noteHeldLocks();
    return scriptedRowsBody<g_segment>(call);
}

class ScriptedPopulationTest : public PopulationTest {
protected:
    ScriptedPopulationTest() {
        g_insert = {}, g_segment = {}, g_heldLocks.clear();
        g_insert.rows = {{0LL, 0LL}};
        g_segment.rows = {{0LL, std::string(), 0LL}};
    }
    zk::test::ProcedureStandIn insertStandIn{"archChunkToRecoverDDBInsert", &lockedInsert};
    zk::test::ProcedureStandIn segmentStandIn{"archChunkToRecoverDDBSegment", &lockedSegment};
};

TEST_F(ScriptedPopulationTest, OneInsertForTheJobsCopyAndOneSegmentCallPerCopyEachUnderItsLock) {
    readParameters();
    setup.setQueryTimeout(41);
    ASSERT_TRUE(setup.setVolumesToRecoverDDB({12, kDedupCopy}, false, 1000));
    ASSERT_EQ(g_insert.calls.size(), 1u);
    EXPECT_EQ(g_insert.calls[0], (DBRowValues{970LL, 20LL, 40LL, 0LL, 1000LL}));
    ASSERT_EQ(g_segment.calls.size(), 2u);
    EXPECT_EQ(g_segment.calls[0], (DBRowValues{970LL, 12LL, 2LL}));
    EXPECT_EQ(g_segment.calls[1], (DBRowValues{970LL, 20LL, 2LL}));
    EXPECT_EQ(g_heldLocks, std::vector<std::string>(3, "ArchChunkToRecoverDDB"));
    EXPECT_FALSE(setup.getMoreBatchesToPopulate());
    // Every call runs under the handler's query time-out.
    EXPECT_EQ(g_insert.timeouts, std::vector<int>{41});
    EXPECT_EQ(g_segment.timeouts, std::vector<int>(2, 41));

    // By stream: the shared lock, no batches recorded, the one copy segmented.
    g_insert = {}, g_segment = {}, g_heldLocks.clear();
    g_insert.rows = {{0LL, 1LL}};
    ASSERT_TRUE(setup.setVolumesToRecoverDDBByStream(12, 3, true, 5));
    ASSERT_TRUE(setup.setVolumesToRecoverDDBByStream(13, 4, false, 6));
    EXPECT_EQ(g_insert.calls,
              (std::vector<DBRowValues>{{970LL, 12LL, 40LL, 1LL, 5LL}, {970LL, 13LL, 40LL, 0LL, 6LL}}));
    EXPECT_EQ(g_segment.calls, (std::vector<DBRowValues>{{970LL, 12LL, 2LL}, {970LL, 13LL, 2LL}}));
    EXPECT_EQ(g_heldLocks, std::vector<std::string>(4, "setChunksToCopy"));
    EXPECT_FALSE(setup.getMoreBatchesToPopulate());
    EXPECT_TRUE(capture.contains("ArchChunkToRecoverDDBInsert: Succeeded for srcCopyId [12], srcStream[3]"));
}

TEST_F(ScriptedPopulationTest, AFailedInsertOrSegmentFailsThePopulationWithTheDatabaseFailure) {
    struct Case {
        const char* name;
        std::vector<DBRowValues> insertRows, segmentRows;
        const char* failingProcedure;  // injected database error
        bool ok;
        size_t segmentCalls;
        const char* line;
    };
    const Case cases[] = {
        {"insert without a row", {}, {{0LL, std::string(), 0LL}}, "", false, 0,
         "ArchChunkToRecoverDDBInsert: Failed for for srcCopyId [20], srcStream[0]: "},
        {"insert database error", {{0LL, 0LL}}, {}, "archChunkToRecoverDDBInsert", false, 0,
         "ArchChunkToRecoverDDBInsert: Failed for for srcCopyId [20], srcStream[0]: "},
        {"insert error", {{5LL, 0LL}}, {}, "", false, 0,
         "ArchChunkToRecoverDDBInsert: Error [5] for srcCopyId [20], srcStream[0]"},
        {"segment without a row", {{0LL, 0LL}}, {}, "", true, 2, ""},
        {"segment database error", {{0LL, 0LL}}, {}, "archChunkToRecoverDDBSegment", false, 0,
         "ArchChunkToRecoverDDBSegment: Failed for copy [12] minSegmentGB [2]. Error [2601]"},
        {"segment error", {{0LL, 0LL}}, {{7LL, std::string("no room"), 3LL}}, "", false, 1,
         "ArchChunkToRecoverDDBSegment: Failed with an error [7:no room] for copy [12] minSegmentGB [2] "
         "lastSegmentId [3]"},
    };
    readParameters();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_insert = {{}, c.insertRows}, g_segment = {{}, c.segmentRows};
        if (*c.failingProcedure) zk::db::faults::injectNext(zk::db::faults::Point::Call, 2601, c.failingProcedure);
        SetupHandler handler;
        ASSERT_TRUE(handler.AMChunkHandler::initialize(kRecoverJob, 0, 0, kRecoverOpType, false));
        capture.clear();
        EXPECT_EQ(handler.setVolumesToRecoverDDB({12, kDedupCopy}, true, 0), c.ok);
        EXPECT_EQ(g_segment.calls.size(), c.segmentCalls);
        EXPECT_EQ(handler.pendingReason(), c.ok ? 0 : kDatabaseFailureReason);
        EXPECT_EQ(handler.getErrorCode(), c.ok ? 0 : kDatabaseFailureCode);
        EXPECT_TRUE(capture.contains(c.line));
        zk::db::faults::clearAll();
    }

    // By stream as well.
    g_insert = {{}, {{5LL, 0LL}}}, g_segment = {};
    SetupHandler byStream;
    ASSERT_TRUE(byStream.AMChunkHandler::initialize(kRecoverJob, 0, 0, kRecoverOpType, false));
    EXPECT_FALSE(byStream.setVolumesToRecoverDDBByStream(12, 3, true, 5));
    EXPECT_EQ(byStream.pendingReason(), kDatabaseFailureReason);
    EXPECT_EQ(byStream.getErrorCode(), kDatabaseFailureCode);
}

// The insert's stand-in makes the run folder unusable after it ran.
const zk::test::UnusableRunFolder* g_unusable = nullptr;
int insertThenLoseTheRunFolder(zk::db::ProcCall& call) {
    const int rc = lockedInsert(call);
    g_unusable->use();
    return rc;
}

TEST_F(ScriptedPopulationTest, APopulationLockThatCannotBeTakenFailsThePopulationWithTheDatabaseFailure) {
    readParameters();
    const zk::test::UnusableRunFolder unusable;
    g_unusable = &unusable;
    const struct {
        const char* name;
        bool lostBeforeInsert;
        size_t insertCalls;
        const char* line;
    } cases[] = {
        {"before the insert", true, 0, "Failed to take the lock [setChunksToCopy] to populate srcCopyId [12]"},
        {"before the segmenting", false, 1, "Failed to take the lock [setChunksToCopy] to segment copy [12]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_insert = {{}, {{0LL, 0LL}}}, g_segment = {{}, {{0LL, std::string(), 0LL}}};
        SetupHandler handler;
        ASSERT_TRUE(handler.AMChunkHandler::initialize(kRecoverJob, 0, 0, kRecoverOpType, false));
        capture.clear();
        if (c.lostBeforeInsert) unusable.use();
        {
            zk::test::ProcedureStandIn moving{"archChunkToRecoverDDBInsert", &insertThenLoseTheRunFolder};
            EXPECT_FALSE(handler.setVolumesToRecoverDDBByStream(12, 3, true, 5));
        }
        unusable.restore();
        EXPECT_EQ(g_insert.calls.size(), c.insertCalls);
        EXPECT_TRUE(g_segment.calls.empty());
        EXPECT_EQ(handler.pendingReason(), kDatabaseFailureReason);
        EXPECT_EQ(handler.getErrorCode(), kDatabaseFailureCode);
        EXPECT_TRUE(capture.contains(c.line));
        EXPECT_EQ(capture.contains("to segment copy [12]"), !c.lostBeforeInsert) << "no segmenting after a failed insert";
    }
}

}  // namespace
}  // namespace recovertest
