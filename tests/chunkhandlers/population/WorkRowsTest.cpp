// The work rows that the catalogue's insert and segment procedures make of
// the selected archive files, on a policy whose primary copy holds the
// backups' chunks and a dedup destination copy that copies from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Db/Proc/archChunkToReplicateInsert.h"
#include "Db/Proc/archChunkToReplicateSegment.h"
#include "Db/Tbl/ArchChunkToReplicate.h"
#include "catalog/values/ChunkToReplicateStates.h"
#include "tests/chunkhandlers/population/PopulationHandler.h"

namespace replicatetest {
namespace {

namespace state = archmgr::catalog::chunktoreplicate;

constexpr int kDest = 20, kStore = 30, kApp = 5;
constexpr long long kGB = 1024LL * 1024 * 1024;

struct InsertResult {
    int retVal = -1, skipped = -1, inserted = -1;
};

class WorkRowsTest : public ReplicateTest {
protected:
    WorkRowsTest() {
        copy(kDest, kSyncCopy, kPrimary, 0, 1, kDedupeFlag, kStore);
        exec("UPDATE MMVolume SET MediaId = 600, MediaGroupId = 700 WHERE VolumeId = 500");
        exec("INSERT INTO MMMedia (MediaId, MediaTypeId) VALUES (600, 10001)");
        exec("INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (700, 800)");
        subclient(kApp);
        backup(100, kApp, localTime(2026, 3, 1, 10));
        backup(101, kApp, localTime(2026, 3, 1, 11));
        // Chunk 5002 holds the end of file 1000 and the start of file 1001.
        archiveFile(1000, 100, kApp, {{5001, 1}, {5002, 2}});
        archiveFile(1001, 100, kApp, {{5002, 1}});
        archiveFile(1002, 101, kApp, {{5003, 1}});
    }

    // Selection recorded the archive file for the job and destination copy.
    void selected(int archFileId, int backupJobId, int destCopyId = kDest, int jobId = kAuxCopyJob) {
        exec("INSERT INTO archToBeCopiedAfile (auxCopyJobId, destCopyId, archFileId, quadrelId, srcCopyId, "
             "backupJobId) VALUES (" + std::to_string(jobId) + ", " + std::to_string(destCopyId) + ", " +
             std::to_string(archFileId) + ", 2, 10, " + std::to_string(backupJobId) + ")");
    }

    InsertResult insert(int srcStream = 0, int quadrelOrder = 1, bool reset = false, bool newOnly = false) {
        ArchChunkToReplicateInsert proc(nullptr);
        proc.setValues(kAuxCopyJob, kDest, 0, kPrimary, srcStream, quadrelOrder, 0, reset ? 1 : 0, newOnly ? 1 : 0);
        InsertResult result;
        EXPECT_EQ(getOneRow(proc, false, -1, 0), 0) << proc.getErrorStr(0);
        result.retVal = proc.getDataPtr()->retVal;
        result.skipped = proc.getDataPtr()->nSkippedAFs;
        result.inserted = proc.getDataPtr()->nInsertedChunks;
        return result;
    }

    int segment(long long segmentGB) {
        ArchChunkToReplicateSegment proc(nullptr);
        proc.setValues(kAuxCopyJob, kDest, segmentGB);
        EXPECT_EQ(getOneRow(proc, false, -1, 0), 0);
        EXPECT_EQ(proc.getDataPtr()->o_error, 0);
        return proc.getDataPtr()->o_lastSegmentId;
    }

    long long rows(const std::string& where = "1 = 1") {
        return catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE " + where);
    }
    long long segmentOf(long long chunkId) {
        return catalog.scalar("SELECT MAX(segmentId) FROM ArchChunkToReplicate WHERE ArchChunkId = " +
                              std::to_string(chunkId));
    }
};

TEST_F(WorkRowsTest, EachChunkOfASelectedFileBecomesAWaitingRowOnce) {
    selected(1000, 100);
    selected(1001, 100);
    selected(1002, 101, 21);                // another destination copy
    selected(1002, 101, kDest, 901);        // another job
    distinctValues(5001, 1000, kPrimary);
    const InsertResult first = insert();
    EXPECT_EQ(first.retVal, 0);
    EXPECT_EQ(first.skipped, 0);
    EXPECT_EQ(first.inserted, 3);
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(rows("AdminJobId = 900 AND BackupJobId = 100 AND ArchFileId = 1000 AND QuadrelId = 2 AND "
                   "ArchChunkId = 5002 AND ChunkQuadrelId = 2 AND ChunkNumber = 2 AND lastChunkNumber = 2 AND "
                   "ArchGroupId = 1 AND SrcCopyId = 10 AND DestCopyId = 20 AND DestStreamNum = 0 AND "
                   "PhysicalSize = 1000 AND VolumeId = 500 AND MediaId = 600 AND MediaGroupId = 700 AND "
                   "MediaType = 10001 AND SrcDrivePoolId = 800 AND appId = 5 AND fileType = 1 AND "
                   "chunkPhysicalSize = 1000 AND destSIDBStoreId = 30 AND segmentId = 0 AND streamReaderID = 0 AND "
                   "Status = " + std::to_string(state::kWaiting)),
              1);
    EXPECT_EQ(rows("ArchChunkId = 5002"), 2);  // one row per archive file in the chunk
    EXPECT_EQ(copiedColumns("ArchChunkId = 5001"), "21:22:23:24:25/41:42/31:32:33:34:35:hw36/1:2:1:0:key43");

    const InsertResult again = insert();
    EXPECT_EQ(again.inserted, 0);
    EXPECT_EQ(rows(), 3);
}

// Each row takes its columns from its own file and chunk, whatever else the
// catalogue holds: file 1000 and chunk 5001 of deployment 1 are not the
// rows'. Chunk 5003 lies on a volume that the media manager does not know, and
// the destination copy has no store: zeros. Stream 1 holds file 1000 alone.
TEST_F(WorkRowsTest, EachRowTakesItsOwnFileAndChunkAndZerosForWhatIsUnknown) {
    exec("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) "
         "VALUES (1000, 'elsewhere', 1, 1, 99, 9, 999, 1)");
    exec("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (5001, 1, 699)");
    exec("UPDATE archFile SET fileType = 2 WHERE id = 1002");
    exec("UPDATE archChunk SET volumeId = 609 WHERE id = 5003");
    exec("UPDATE archGroupCopy SET SIDBStoreId = NULL WHERE id = " + std::to_string(kDest));
    exec("UPDATE archFileCopy SET streamNum = 1 WHERE archFileId = 1000");
    exec("UPDATE archFileCopy SET streamNum = 2 WHERE archFileId = 1002");
    selected(1000, 100);
    selected(1002, 101);
    EXPECT_EQ(insert(1).inserted, 2);
    exec("DELETE FROM ArchChunkToReplicate");
    EXPECT_EQ(insert().inserted, 3);
    EXPECT_EQ(catalog.text("SELECT group_concat(r, ',') FROM (SELECT printf('%d:%d:%d:%d/%d:%d:%d:%d:%d:%d', "
                           "ArchChunkId, BackupJobId, appId, fileType, VolumeId, MediaId, MediaGroupId, MediaType, "
                           "SrcDrivePoolId, destSIDBStoreId) AS r FROM ArchChunkToReplicate ORDER BY ArchChunkId)"),
              "5001:100:5:1/500:600:700:10001:800:0,5002:100:5:1/500:600:700:10001:800:0,"
              "5003:101:5:2/609:0:0:0:0:0");
}

TEST_F(WorkRowsTest, FilesWithoutAValidCopyOnTheSourceAreSkipped) {
    exec("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 1002");
    // File 1003 has its chunks on copy 21 only; its copy on the source holds
    // none, though its twin of deployment 3 has chunks there.
    archiveFile(1003, 101, kApp, {{5009, 1}}, 21);
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1003, 2, 10, 1), "
         "(1003, 3, 10, 1)");
    exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId) "
         "VALUES (5010, 1003, 3, 10, 1, 3)");
    selected(1000, 100);
    selected(1002, 101);
    selected(1003, 101);
    // The same file selected for another destination and for another job counts for neither.
    selected(1002, 101, 21);
    selected(1002, 101, kDest, 901);
    const InsertResult result = insert();
    EXPECT_EQ(result.skipped, 2);
    EXPECT_EQ(result.inserted, 2);
    EXPECT_EQ(rows("ArchFileId IN (1002, 1003)"), 0);
}

TEST_F(WorkRowsTest, StreamAndDeploymentNarrowTheFilesTaken) {
    exec("UPDATE archFileCopy SET streamNum = 2 WHERE archFileId = 1002");
    exec("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) "
         "VALUES (1000, 'foreign', 7, 1, 5, 1, 100, 1)");
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, lastChunkNumber) VALUES (1000, 7, 10, "
         "1, 1)");
    exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId, "
         "jobId) VALUES (5001, 1000, 7, 10, 1, 2, 100)");
    selected(1000, 100);
    selected(1002, 101);
    exec("INSERT INTO archToBeCopiedAfile (auxCopyJobId, destCopyId, archFileId, quadrelId, srcCopyId, backupJobId) "
         "VALUES (900, 20, 1000, 7, 10, 100)");

    const InsertResult byStream = insert(2);
    EXPECT_EQ(byStream.inserted, 1);  // only stream 2
    EXPECT_EQ(byStream.skipped, 0);   // the foreign file has its chunks on the source
    EXPECT_EQ(rows("ArchFileId = 1002"), 1);
    const InsertResult localOnly = insert(0, 3);
    EXPECT_EQ(localOnly.inserted, 2);  // file 1000 of the local deployment
    EXPECT_EQ(localOnly.skipped, 1);   // the foreign one
    EXPECT_EQ(rows("QuadrelId = 7"), 0);
    EXPECT_EQ(insert(0, 2).inserted, 1);  // order 2 takes the foreign deployment too
    EXPECT_EQ(rows("QuadrelId = 7"), 1);
}

TEST_F(WorkRowsTest, ResettingPartialChunksPutsAssignedRowsBackToWaiting) {
    selected(1000, 100);
    insert();
    exec("UPDATE ArchChunkToReplicate SET Status = " + std::to_string(state::kAssigned) +
         ", streamReaderID = 4 WHERE ArchChunkId = 5001");
    exec("UPDATE ArchChunkToReplicate SET Status = " + std::to_string(state::kCopied) + " WHERE ArchChunkId = 5002");
    // Rows that readers of another job, and of this job for another copy, hold.
    exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, DestCopyId,"
         " streamReaderID, Status) VALUES (901, 5001, 2, 1000, 2, 20, 5, " + std::to_string(state::kAssigned) +
         "), (900, 5001, 2, 1000, 2, 21, 6, " + std::to_string(state::kAssigned) + ")");
    insert(0, 1, false);
    EXPECT_EQ(rows("ArchChunkId = 5001 AND streamReaderID = 4"), 1);
    insert(0, 1, true);
    EXPECT_EQ(rows("ArchChunkId = 5001 AND streamReaderID = 0 AND Status = " + std::to_string(state::kWaiting)), 1);
    EXPECT_EQ(rows("ArchChunkId = 5002 AND Status = " + std::to_string(state::kCopied)), 1);
    EXPECT_EQ(rows("streamReaderID IN (5, 6) AND Status = " + std::to_string(state::kAssigned)), 2);
}

TEST_F(WorkRowsTest, NewBackupJobsOnlyLeavesTheJobsAlreadyPopulated) {
    selected(1000, 100);
    insert();
    selected(1001, 100);  // a late file of a job with rows already
    selected(1002, 101);  // a new job, with rows of another job and of another copy only
    exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, DestCopyId,"
         " BackupJobId) VALUES (901, 5003, 2, 1002, 2, 20, 101), (900, 5003, 2, 1002, 2, 21, 101)");
    EXPECT_EQ(insert(0, 1, false, true).inserted, 1);
    EXPECT_EQ(rows("ArchFileId = 1001"), 0);
    EXPECT_EQ(rows("ArchFileId = 1002 AND AdminJobId = 900 AND DestCopyId = 20"), 1);
}

TEST_F(WorkRowsTest, SegmentsHoldWholeChunksOfAtLeastTheSegmentSize) {
    // Four chunks of 0.6 GB on one volume; chunk 5002 is shared by two files.
    exec("UPDATE archChunkMapping SET physicalSize = " + std::to_string(kGB * 3 / 10));
    backup(102, kApp, localTime(2026, 3, 1, 12));
    archiveFile(1003, 102, kApp, {{5004, 1, kGB * 6 / 10}, {5005, 2, kGB * 6 / 10}});
    exec("UPDATE archChunkMapping SET physicalSize = " + std::to_string(kGB * 6 / 10) + " WHERE archChunkId IN (5001, "
         "5003)");
    for (auto [file, job] : {std::pair{1000, 100}, {1001, 100}, {1002, 101}, {1003, 102}}) selected(file, job);
    insert();
    // Rows of another job and of another copy: one segmented already, one on a
    // volume read first, one of chunk 5001; none joins the segments here.
    for (auto [job, dest] : {std::pair{901, kDest}, {kAuxCopyJob, 21}})
        exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
             "DestCopyId, VolumeId, PhysicalSize, segmentId) VALUES (" + std::to_string(job) + ", 5009, 2, 1009, 2, " +
             std::to_string(dest) + ", 500, 1000, 9), (" + std::to_string(job) + ", 5008, 2, 1008, 2, " +
             std::to_string(dest) + ", 400, " + std::to_string(2 * kGB) + ", 0), (" + std::to_string(job) +
             ", 5001, 2, 1000, 2, " + std::to_string(dest) + ", 500, 1000, 0)");
    EXPECT_EQ(segment(1), 3);
    EXPECT_EQ(segmentOf(5001), 1);
    EXPECT_EQ(segmentOf(5002), 1);  // 0.3 + 0.3 GB of its two files
    EXPECT_EQ(rows("ArchChunkId = 5002 AND segmentId = 1"), 2);
    EXPECT_EQ(segmentOf(5003), 2);
    EXPECT_EQ(segmentOf(5004), 2);
    EXPECT_EQ(segmentOf(5005), 3);

    // A later population gets segments after the existing ones; without new rows the last one stays.
    EXPECT_EQ(segment(1), 3);
    backup(103, kApp, localTime(2026, 3, 1, 13));
    // Its file continues in chunk 5005: the new row joins segment 4, the old one stays in 3.
    archiveFile(1004, 103, kApp, {{5006, 1}, {5007, 2}, {5005, 3}});
    selected(1004, 103);
    insert();
    EXPECT_EQ(segment(0), 4);  // no size: every new chunk in one segment
    EXPECT_EQ(segmentOf(5006), 4);
    EXPECT_EQ(segmentOf(5007), 4);
    EXPECT_EQ(rows("ArchChunkId = 5005 AND segmentId = 3"), 1);
    EXPECT_EQ(rows("ArchChunkId = 5005 AND segmentId = 4"), 1);
    // Chunks are taken by volume first: chunk 5010, on a later volume, after 5011.
    backup(104, kApp, localTime(2026, 3, 1, 14));
    archiveFile(1005, 104, kApp, {{5010, 1, kGB * 12 / 10}, {5011, 2, kGB * 12 / 10}});
    exec("UPDATE archChunk SET volumeId = 501 WHERE id = 5010");
    selected(1005, 104);
    insert();
    // Deployment 3's chunk 5010, on the first volume, is a chunk of its own;
    // deployment 1's, on the volume of deployment 2's, opens segment 6 before it.
    for (auto [deployment, volume] : {std::pair{3, 500}, {1, 501}})
        exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
             "DestCopyId, VolumeId, PhysicalSize, segmentId) VALUES (" + std::to_string(kAuxCopyJob) + ", 5010, " +
             std::to_string(deployment) + ", 1010, 2, " + std::to_string(kDest) + ", " + std::to_string(volume) +
             ", 100, 0)");
    EXPECT_EQ(segment(1), 6);
    EXPECT_EQ(segmentOf(5011), 5);
    EXPECT_EQ(segmentOf(5010), 6);
    EXPECT_EQ(rows("ArchChunkId = 5010 AND ChunkQuadrelId = 3 AND segmentId = 5"), 1);
    EXPECT_EQ(rows("ArchChunkId = 5010 AND ChunkQuadrelId = 1 AND segmentId = 6"), 1);
    // A segment of 1 GB is full at 1024^3 bytes exactly: two chunks of 0.48 GB
    // and the rest of the GB fill segment 7 (not yet full after the two), the
    // chunk of 100 bytes that follows opens segment 8.
    const long long part = kGB * 48 / 100;
    backup(105, kApp, localTime(2026, 3, 1, 15));
    archiveFile(1006, 105, kApp, {{5012, 1, part}, {5013, 2, part}, {5014, 3, kGB - 2 * part}, {5015, 4, 100}});
    selected(1006, 105);
    insert();
    EXPECT_EQ(segment(1), 8);
    EXPECT_EQ(std::vector<long long>({segmentOf(5012), segmentOf(5013), segmentOf(5014), segmentOf(5015)}),
              (std::vector<long long>{7, 7, 7, 8}));
    EXPECT_EQ(rows("(AdminJobId = 901 OR DestCopyId = 21) AND segmentId = 0"), 4);
}

TEST_F(WorkRowsTest, DirectReadersFindTheRowsOfAJobAndOfItsDiskChunksOnACopy) {
    // Another job's row on the copy, written first.
    exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, DestCopyId, MediaType) VALUES"
         " (901, 5001, 2, 20, 10001)");
    ArchChunkToReplicate work(nullptr);
    work.setWhere("adminJobId = %d", kAuxCopyJob);
    EXPECT_EQ(getOneRow(work, false, -1, 0), 100);
    selected(1002, 101);
    insert();
    work.setWhere("AdminJobId = %d AND destCopyId = %d AND mediaType = 10001", kAuxCopyJob, kDest);
    ASSERT_EQ(getOneRow(work, false, -1, 0), 0);
    EXPECT_EQ(work.getDataPtr()->ArchChunkId, 5003);
    EXPECT_EQ(work.getDataPtr()->MediaType, 10001);
}

TEST_F(WorkRowsTest, AJobWithoutRowsHasNoSegment) { EXPECT_EQ(segment(2), 0); }

TEST_F(WorkRowsTest, TheHandlerPopulatesAndSegmentsItsCopiesEndToEnd) {
    selected(1000, 100);
    selected(1002, 101);
    PopulationHandler handler;
    handler.describeCopy(kDest, destinationCopy("copy20", 0x20000));
    std::vector<int> copies{kDest};
    ASSERT_TRUE(handler.setChunksToReplicate(copies, true, false));
    EXPECT_TRUE(handler.isChunksInserted());
    EXPECT_EQ(rows("segmentId = 1"), 3);
    EXPECT_TRUE(capture.contains("Dynamic stream allocation is enabled for copy [20] with minSegmentGB [2] and "
                                 "lastSegmentId [1]"));
}

}  // namespace
}  // namespace replicatetest
