// Chunk population of a synthetic-full job: which chunks each source copy
// gives, where a failure stops it, the insert's warning and the segment step.
#include <string>
#include <vector>

#include "Db/Proc/archChunkToSFSegment.h"
#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/UnusableRunFolder.h"
#include "tests/chunkhandlers/WorkRowSegmentCases.h"
#include "tests/chunkhandlers/sfsetup/SFSetupKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace sftest {
namespace {

using zk::db::DBRowValues;
using zk::db::faults::Point;

constexpr const char* kInsert = "archChunkToSFInsert";
constexpr const char* kSegment = "archChunkToSFSegment";

class PopulationTest : public SFSetupTest {
protected:
    PopulationTest() {
        syntheticFullJob("20");
        EXPECT_TRUE(sf.initialize(kSFJob, 0, 0, kBackupOpType, false));
        zk::test::g_recordedInputs.clear();
    }
};

// Each file of the backups since the last full comes from the first source
// copy, in copy id order, that holds it valid; a second run adds nothing.
TEST_F(PopulationTest, EachFileIsReadFromItsFirstSourceCopyIntoSegments) {
    ASSERT_TRUE(sf.setChunksToSF({kPrimary, kSourceCopy}, true));
    EXPECT_EQ(workRows(), "1001/101/10/20 1002/102/11/20 1002/103/11/20");
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE Status = 0 AND segmentId = 1 AND "
                             "PhysicalSize > 0"),
              3);
    EXPECT_TRUE(logged("ArchChunkToSFInsert DEBUG: PARAMETERS: JobId [960] isNewAttempt[1]"));
    EXPECT_TRUE(logged("ArchChunkToSFInsert: Succeeded for destCopyId [20] srcCopyId [11]"));
    EXPECT_TRUE(logged("Aux Copy Job: Dynamic stream allocation is disabled for copy [11] and lastSegmentId [1]"));

    // A new attempt puts what readers held of the source copy back to
    // waiting, with no reader; the rows stay. Chunk 103 is copied already,
    // chunk 101 comes from copy 10, and another job's reader holds its row.
    exec("UPDATE ArchChunkToReplicate SET Status = 1, streamReaderID = 4");
    exec("UPDATE ArchChunkToReplicate SET Status = 2 WHERE ArchChunkId = 103");
    exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, DestCopyId,"
         " SrcCopyId, Status, streamReaderID) VALUES (961, 102, 2, 1002, 2, 20, 11, 1, 5)");
    ASSERT_TRUE(sf.setChunksToSF({kSourceCopy}, true));
    EXPECT_EQ(catalog.text("SELECT group_concat(ArchChunkId || ':' || Status || ':' || streamReaderID) FROM (SELECT *"
                           " FROM ArchChunkToReplicate WHERE AdminJobId = 960 ORDER BY ArchChunkId)"),
              "101:1:4,102:0:0,103:2:4");
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE AdminJobId = 961 AND Status = 1"), 1);
    ASSERT_TRUE(sf.setChunksToSF({kPrimary, kSourceCopy}, false));
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE AdminJobId = 960"), 3);
}

// A lower copy keeps a file from the source copy only as an active copy of
// the job's policy holding that file valid: file 1001 is read from copy 11
// though the inactive copy 10, copy 5 of another policy and, for deployment
// 1's file 1001, the active copy 9 hold it.
TEST_F(PopulationTest, OnlyALowerActiveCopyOfThePolicyHoldingTheFileReadsItInstead) {
    exec("UPDATE archGroupCopy SET isActive = 0 WHERE id = 10");
    copy(9, kSyncCopy);
    retention::test::insertCopy(catalog, {5, 2, kSyncCopy, 0, 1, 0, 1});
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1001, 2, 5, 1),"
         " (1001, 1, 9, 1)");
    ASSERT_TRUE(sf.setChunksToSF({kSourceCopy}, true));
    EXPECT_EQ(workRows(), "1001/111/11/20 1002/102/11/20 1002/103/11/20");
}

// Each row takes its columns from its own file, file copy, chunk and medium,
// whatever else the catalogue holds: file 1002 in deployment 1 (with a copy
// and a piece on copy 11), chunk 102 in deployment 1, a second medium. File
// 1001 is no longer valid on copy 10 and comes from copy 11; chunk 103 lies on
// a volume that the media manager does not know: zeros. The destination copy
// 20 is not described here: store 0, whatever store the other copies have.
TEST_F(PopulationTest, EachRowTakesItsOwnFileChunkAndMediumAndZerosForWhatIsUnknown) {
    exec("UPDATE MMVolume SET MediaId = 600, MediaGroupId = 700 WHERE VolumeId = 500;"
         "INSERT INTO MMVolume (VolumeId, MediaId, MediaGroupId) VALUES (501, 601, 701);"
         "INSERT INTO MMMedia (MediaId, MediaTypeId) VALUES (600, 1), (601, 2);"
         "INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (700, 800), (701, 801)");
    exec("UPDATE archFile SET fileType = 2 WHERE id = 1002");
    exec("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) "
         "VALUES (1002, 'elsewhere', 1, 1, 99, 9, 999, 1);"
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, lastChunkNumber) "
         "VALUES (1002, 1, 11, 1, 9);"
         "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (102, 1, 699), (109, 2, 500);"
         "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId) "
         "VALUES (109, 1002, 1, 11, 1, 2)");
    exec("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 1001 AND archCopyId = 10");
    exec("UPDATE archChunk SET volumeId = 609 WHERE id = 103");
    exec("UPDATE archGroupCopy SET SIDBStoreId = 40");
    distinctValues(102, 1002, kSourceCopy);
    const std::string columns =
        "SELECT group_concat(r, ' ') FROM (SELECT printf('%d/%d/%d:%d:%d/%d:%d:%d:%d:%d:%d', ArchFileId, "
        "ArchChunkId, SrcCopyId, appId, fileType, VolumeId, MediaId, MediaGroupId, MediaType, SrcDrivePoolId, "
        "destSIDBStoreId) AS r FROM ArchChunkToReplicate ORDER BY ArchFileId, ArchChunkId)";
    ASSERT_TRUE(sf.setChunksToSF({kPrimary, kSourceCopy}, true));
    EXPECT_EQ(catalog.text(columns), "1001/111/11:70:1/500:600:700:1:800:0 1002/102/11:70:2/500:600:700:1:800:0 "
                                     "1002/103/11:70:2/609:0:0:0:0:0");
    EXPECT_EQ(copiedColumns("ArchChunkId = 102"), "21:22:23:24:25/41:42/31:32:33:34:35:hw36/1:2:1:0:key43");
}

// A subclient without a full backup gives every backup of it, one whose start
// the catalogue holds as 0 too.
TEST_F(PopulationTest, WithoutAFullEveryBackupOfTheSubclientIsRead) {
    exec("UPDATE JMBkpStats SET bkpLevel = 2 WHERE appId = " + std::to_string(kSFApp));
    exec("UPDATE JMBkpStats SET servStartDate = 0 WHERE jobId = 500");
    ASSERT_TRUE(sf.setChunksToSF({kPrimary, kSourceCopy}, true));
    EXPECT_EQ(workRows(), "1000/100/10/20 1001/101/10/20 1002/102/11/20 1002/103/11/20");
}

// A failure of copy 10 leaves copy 11 unpopulated and fails with the catalogue error.
TEST_F(PopulationTest, AFailureStopsThePopulationAtItsCopy) {
    const std::string none;
    struct Case {
        const char* name;
        const char* object;  // stood in by a recording body answering with row, else a call fault
        DBRowValues row;
        const char* line;
    } const cases[] = {
        {"insert error", nullptr, {}, "ArchChunkToSFInsert: Failed for destCopyId [20] srcCopyId [10]: "},
        {"insert result", kInsert, {7LL, 2LL}, "ArchChunkToSFInsert: Error [7] numOfSkippedAF [2] "},
        {"segment error", kSegment, {}, "ArchChunkToSFSegment: Failed for srcCopyId [10] minSegmentGB [2]. Error ["},
        {"segment result",
         kSegment,
         {4LL, std::string("no room"), 3LL},
         "ArchChunkToSFSegment: Failed with an error [4:no room] for srcCopyId [10] minSegmentGB [2] lastSegmentId "
         "[3]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM ArchChunkToReplicate");
        capture.clear();
        sf.setPendingReason(0);
        sf.setErrorCode(0);
        zk::test::g_recordedAnswer = c.row;
        const bool faulted = c.object == nullptr || c.row.empty();
        const std::string object = c.object ? c.object : kInsert;
        if (faulted) zk::db::faults::injectNext(Point::Call, 2001, object);
        zk::test::ProcedureStandIn standIn(object, faulted ? zk::db::findProcedure(object) : &zk::test::recordingBody);
        EXPECT_FALSE(sf.setChunksToSF({kPrimary, kSourceCopy}, true));
        zk::db::faults::clearAll();
        EXPECT_TRUE(logged(c.line));
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE SrcCopyId = 11"), 0);
        EXPECT_EQ(sf.pendingReason(), kDatabaseFailureReason);
        EXPECT_EQ(sf.getErrorCode(), kDatabaseFailureCode);
    }
    // initialize reports the failure, and its handler is not initialized.
    zk::db::faults::injectNext(Point::Call, 2001, kInsert);
    SetupHandler fresh;
    EXPECT_FALSE(fresh.initialize(kSFJob, 0, 0, kBackupOpType, true));
    EXPECT_FALSE(fresh.isInitialized());
}

// Status 132 warns under the names of the destination's policy and the
// source copy and goes on to the segment step; no row goes on silently.
TEST_F(PopulationTest, TheInsertsRetryWarningAndNoRowGoOnToTheSegments) {
    SetupHandler::CopyInfo names;
    names.policyName = "SP20";
    names.copyName = "copy20";
    sf.describeCopy(20, names);
    for (const DBRowValues& answer : {DBRowValues{132LL, 0LL}, DBRowValues{}}) {
        SCOPED_TRACE(answer.size());
        exec("DELETE FROM ArchChunkToReplicate");
        exec(
            "INSERT INTO ArchChunkToReplicate (AdminJobId, ArchFileId, ArchChunkId, QuadrelId, ChunkQuadrelId, "
            "SrcCopyId, DestCopyId, PhysicalSize) VALUES (960, 1002, 102, 2, 2, 11, 20, 10)");
        capture.clear();
        sf.setPendingReason(0);
        zk::test::g_recordedInputs.clear();
        zk::test::g_recordedAnswer = answer;
        zk::test::ProcedureStandIn standIn(kInsert, &zk::test::recordingBody);
        EXPECT_TRUE(sf.setChunksToSFByStream(20, kSourceCopy, false));
        EXPECT_EQ(zk::test::g_recordedInputs, (std::vector<DBRowValues>{{960LL, 20LL, 11LL, 0LL}}));
        EXPECT_EQ(catalog.scalar("SELECT segmentId FROM ArchChunkToReplicate"), 1);
        const bool warned = !answer.empty();
        EXPECT_EQ(logged("Data to Storage Policy [^1SP20] Copy [^2copy11] may not be copied as chunk replicate "
                         "status update failed, will be retried soon"),
                  warned);
        EXPECT_EQ(sf.pendingReason(), warned ? AMChunkSFHandler::kStatusUpdateRetriedMessage : 0);
        EXPECT_FALSE(logged("ArchChunkToSFInsert: Succeeded"));
    }
}

TEST_F(PopulationTest, APopulationLockThatCannotBeTakenFailsThePopulation) {
    const zk::test::UnusableRunFolder unusable;
    unusable.use();
    capture.clear();
    EXPECT_FALSE(sf.setChunksToSFByStream(20, kSourceCopy, false));
    unusable.restore();
    EXPECT_TRUE(logged("Failed to take the lock [setChunksToCopy] to populate srcCopyId [11]"));
    EXPECT_FALSE(logged("ArchChunkToSFInsert DEBUG"));
    EXPECT_FALSE(logged("to segment srcCopyId")) << "no segmenting after a failed insert";
}

TEST_F(PopulationTest, TheSegmentStepSaysWhetherStreamsAreAllocatedBySegment) {
    const std::string none;
    struct Case {
        DBRowValues answer;
        int spFlags;
        const char* line;  // null: no line about stream allocation
    } const cases[] = {
        {{0LL, none, 2LL},
         AMChunkSFHandler::kDynamicStreamAllocation,
         "Aux Copy Job: Dynamic stream allocation is enabled for copy [11] with minSegmentGB [2] and lastSegmentId "
         "[2]"},
        {{0LL, none, 2LL},
         0,
         "Aux Copy Job: Dynamic stream allocation is disabled for copy [11] and lastSegmentId [2]"},
        {{0LL, none, 0LL}, AMChunkSFHandler::kDynamicStreamAllocation, nullptr},
        {{}, AMChunkSFHandler::kDynamicStreamAllocation, nullptr},
    };
    for (const Case& c : cases) {
        capture.clear();
        AMChunkSFHandler::CopyInfo copy;
        copy.spFlags = c.spFlags;
        sf.describeCopy(kSourceCopy, copy);
        zk::test::g_recordedAnswer = c.answer;
        zk::test::ProcedureStandIn standIn(kSegment, &zk::test::recordingBody);
        EXPECT_TRUE(sf.setChunksToSFByStream(20, kSourceCopy, false));
        EXPECT_EQ(logged("Dynamic stream allocation"), c.line != nullptr);
        if (c.line) {
            EXPECT_TRUE(logged(c.line));
        }
    }
}

// The segment procedure alone, over rows put in straight.
class SegmentTest : public SFTest {};

TEST_F(SegmentTest, SegmentsTakeTheJobsNewChunksOfTheSourceCopyVolumeByVolume) {
    std::vector<chunkhandlertest::SegmentedRow> rows = chunkhandlertest::kSegmentedRows;
    rows.insert(rows.end(), chunkhandlertest::kSegmentedFileRows.begin(), chunkhandlertest::kSegmentedFileRows.end());
    chunkhandlertest::expectSegmentation<ArchChunkToSFSegment>(catalog, {"ArchChunkToReplicate", "SrcCopyId", true},
                                                               kSFJob, kPrimary, rows, 8);
}

}  // namespace
}  // namespace sftest
