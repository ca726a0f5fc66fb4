// The catalogue's population of a verification job's work rows
// (archChunkToVerify2Insert): which jobs' chunks a selection takes, and what
// a new attempt, a pick of new backups and skipping new backups change.
#include "Db/Proc/archChunkToVerify2Insert.h"
#include "Db/Proc/archChunkToVerify2Segment.h"
#include "catalog/bodies/chunks/ChunkToVerifyStates.h"
#include "platform/db/DBtable.h"
#include "tests/chunkhandlers/WorkRowSegmentCases.h"
#include "tests/chunkhandlers/verifysetup/SetupHandler.h"

namespace verifytest {
namespace {

namespace state = archmgr::catalog::chunktoverify;

constexpr long long kHour = 3600;

class WorkRowsTest : public VerifyTest {
protected:
    // Jobs on the primary copy with their archive-check marks: 1001 to be
    // verified (two chunks), 1002 expired, 1003 unmarked.
    WorkRowsTest() {
        subclient(5);
        const long long now = zk::seams::nowSeconds();
        backup(1001, 5, now - 3 * kHour);
        backup(1002, 5, now - 2 * kHour);
        backup(1003, 5, now - kHour);
        archiveFile(1, 1001, 5, {{7001, 1}, {7002, 2}});
        archiveFile(2, 1002, 5, {{7003, 1}});
        archiveFile(3, 1003, 5, {{7004, 1}});
        exec("UPDATE JMJobDataStats SET archCheckStatus = 1 WHERE jobId = 1001");
        exec("UPDATE JMJobDataStats SET archCheckStatus = 8 WHERE jobId = 1002");
        verifyJob();
    }

    // Runs the insert for copy 10: the rows it inserted, or -1 when it failed.
    long long insert(int selection, bool newAttempt = true, bool skipNew = false, bool pickNew = false,
                     int jobId = kVerifyJob) {
        ArchChunkToVerify2Insert proc(nullptr);
        proc.setValues(jobId, kPrimary, selection, newAttempt ? 1 : 0, skipNew ? 1 : 0, pickNew ? 1 : 0);
        if (getOneRow(proc, false, -1, 0) != 0 || proc.getDataPtr()->retVal != 0) return -1;
        return proc.getDataPtr()->nInsertedChunks;
    }
    std::vector<long long> jobsOf(int jobId = kVerifyJob) {
        std::vector<long long> jobs;
        for (long long job : {1001, 1002, 1003, 1004})
            if (catalog.scalar("SELECT COUNT(*) FROM archChunkToVerify2 WHERE AdminJobId = " + std::to_string(jobId) +
                               " AND BackupJobId = " + std::to_string(job)) > 0)
                jobs.push_back(job);
        return jobs;
    }
};

// Each row takes its columns from its own file, file copy, chunk and medium,
// whatever else the catalogue holds: file 1 and its copy and chunk 7001 in
// deployment 1, file 1 on copy 11, a second medium. Chunk 7002 lies on a
// volume that the media manager does not know: zeros.
TEST_F(WorkRowsTest, EachRowTakesItsOwnFileCopyChunkAndMedium) {
    exec("UPDATE MMVolume SET MediaId = 600, MediaGroupId = 700 WHERE VolumeId = 500;"
         "INSERT INTO MMVolume (VolumeId, MediaId, MediaGroupId) VALUES (501, 601, 701)");
    exec("UPDATE archFile SET fileType = 2 WHERE id = 3");
    exec("UPDATE archFileCopy SET streamNum = archFileId WHERE archCopyId = 10");
    exec("UPDATE archChunk SET volumeId = 609 WHERE id = 7002");
    copy(11, kSelectiveCopy, kPrimary);
    exec("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) "
         "VALUES (1, 'elsewhere', 1, 1, 99, 9, 999, 1);"
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum, lastChunkNumber) VALUES "
         "(1, 1, 10, 1, 8, 9), (1, 2, 11, 1, 7, 9);"
         "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (7001, 1, 699)");
    distinctValues(7001, 1, kPrimary);
    EXPECT_EQ(insert(0), 4);
    EXPECT_EQ(catalog.text("SELECT group_concat(r, ' ') FROM (SELECT printf('%d:%d:%d/%d:%d:%d:%d/%d:%d:%d', "
                           "ArchChunkId, ArchFileId, BackupJobId, appId, fileType, StreamNum, lastChunkNumber, "
                           "VolumeId, MediaId, MediaGroupId) AS r FROM archChunkToVerify2 ORDER BY ArchChunkId)"),
              "7001:1:1001/5:1:1:2/500:600:700 7002:1:1001/5:1:1:2/609:0:0 7003:2:1002/5:1:2:1/500:600:700 "
              "7004:3:1003/5:2:3:1/500:600:700");
    EXPECT_EQ(catalog.text(std::string("SELECT ") + kPieceAndChunkColumns +
                           " FROM archChunkToVerify2 WHERE ArchChunkId = 7001"),
              "21:22:23:24:25/41:42/31:32:33:34:35:hw36");
}

TEST_F(WorkRowsTest, SelectionTakesTheJobsOfItsMarks) {
    struct Case {
        int selection;
        long long inserted;
        std::vector<long long> jobs;
    };
    const Case cases[] = {{1, 2, {1001}}, {8, 1, {1002}}, {9, 3, {1001, 1002}}, {0, 4, {1001, 1002, 1003}}};
    // Pieces no selection takes: job 1001's on copy 11, marked there too; its
    // archive file 7 whose copy is not valid (though it is valid on copy 11,
    // as is deployment 3's file 7 on the copy); and job 1001 of deployment 3,
    // which has no data on the copy.
    copy(11, kSelectiveCopy, kPrimary);
    archiveFile(6, 1001, 5, {{7008, 1}}, 11);
    onCopy(1001, 5, 11, 100);
    exec("UPDATE JMJobDataStats SET archCheckStatus = 9 WHERE jobId = 1001 AND archGrpCopyId = 11");
    archiveFile(7, 1001, 5, {{7009, 1}});
    exec("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 7");
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (7, 2, 11, 1), (7, 3, 10, 1)");
    exec("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) VALUES (1, 'afile1',"
         " 3, 1, 5, 1, 1001, 1)");
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, lastChunkNumber) VALUES (1, 3, 10, 1, 1)");
    exec("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (7010, 3, 500)");
    exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId, "
         "jobId) VALUES (7010, 1, 3, 10, 1, 3, 1001)");
    int jobId = kVerifyJob;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        verifyJob(kPrimary, 0, ++jobId);
        EXPECT_EQ(insert(c.selection, true, false, false, jobId), c.inserted);
        EXPECT_EQ(jobsOf(jobId), c.jobs);
    }
    // The rows carry what a reader needs of the chunk and the piece.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkToVerify2 WHERE AdminJobId = 954 AND ArchChunkId = 7002"
                             " AND ArchFileId = 1 AND CopyId = 10 AND VolumeId = 500 AND ChunkNumber = 2"
                             " AND chunkPhysicalSize = 1000 AND PhysicalSize = 1000 AND Status = 0"),
              1);
}

// A piece of an earlier close version carries no known uncompressed size
// (-1): its work row counts it as nothing, a known size as it stands.
TEST_F(WorkRowsTest, AnUnknownUncompressedSizeCountsAsNothing) {
    const struct {
        int chunk;
        long long stored, inRow;
    } pieces[] = {{7001, -1, 0}, {7002, 1500, 1500}};
    for (const auto& p : pieces)
        exec("UPDATE archChunkMapping SET unCompSize = " + std::to_string(p.stored) +
             " WHERE archChunkId = " + std::to_string(p.chunk));
    ASSERT_EQ(insert(1), 2);
    for (const auto& p : pieces)
        EXPECT_EQ(catalog.scalar("SELECT unCompBytesSize FROM archChunkToVerify2 WHERE ArchChunkId = " +
                                 std::to_string(p.chunk)),
                  p.inRow)
            << p.chunk;
}

TEST_F(WorkRowsTest, PopulatingAgainKeepsTheRowsThere) {
    ASSERT_EQ(insert(1), 2);
    exec("UPDATE archChunkToVerify2 SET Status = " + std::to_string(state::kAssigned) +
         ", streamReaderID = 4 WHERE ArchChunkId = 7001");
    exec("UPDATE archChunkToVerify2 SET Status = " + std::to_string(state::kVerified) + " WHERE ArchChunkId = 7002");
    EXPECT_EQ(insert(1, false), 0);
    EXPECT_EQ(workRows(state::kAssigned), 1);
    // Rows another job's reader, or a reader of the job on another copy, holds.
    exec("INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
         "streamReaderID, Status) VALUES (951, 10, 7001, 2, 1, 2, 5, " + std::to_string(state::kAssigned) +
         "), (950, 11, 7001, 2, 1, 2, 6, " + std::to_string(state::kAssigned) + ")");
    // A new attempt takes the chunks back from the readers of the last one.
    EXPECT_EQ(insert(1, true), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkToVerify2 WHERE CopyId = 10 AND AdminJobId = 950 AND "
                             "Status = " + std::to_string(state::kAssigned)),
              0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkToVerify2 WHERE streamReaderID IN (5, 6) AND Status = " +
                             std::to_string(state::kAssigned)),
              2);
    EXPECT_EQ(workRows(state::kWaiting), 1);
    EXPECT_EQ(workRows(state::kVerified), 1);
    EXPECT_EQ(catalog.scalar("SELECT MAX(streamReaderID) FROM archChunkToVerify2 WHERE AdminJobId = 950 AND CopyId = 10"),
              0);
}

TEST_F(WorkRowsTest, PickOfNewBackupsTakesOnlyJobsWithoutRows) {
    ASSERT_EQ(insert(9), 3);
    // Job 1001 got a further archive file, job 1004 came since.
    archiveFile(4, 1001, 5, {{7005, 1}});
    backup(1004, 5, zk::seams::nowSeconds() - 60);
    archiveFile(5, 1004, 5, {{7006, 1}});
    exec("UPDATE JMJobDataStats SET archCheckStatus = 1 WHERE jobId = 1004");
    // Job 1004 has rows only of another verification job, and of this one on another copy.
    exec("INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
         "BackupJobId) VALUES (951, 10, 7006, 2, 5, 2, 1004), (950, 11, 7006, 2, 5, 2, 1004)");
    EXPECT_EQ(insert(9, false, false, true), 1);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkToVerify2 WHERE ArchChunkId = 7005"), 0);
    EXPECT_EQ(insert(9, false), 1);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkToVerify2 WHERE ArchChunkId = 7005"), 1);
}

TEST_F(WorkRowsTest, SkippingNewBackupsLeavesRunningAndLaterJobs) {
    // Job 1002 is still being written; job 1003 started after the verification
    // job, job 1001 in the same second, which is not after.
    exec("UPDATE JMJobDataStats SET status = 101 WHERE jobId = 1002");
    exec("UPDATE JMBkpStats SET servStartDate = (SELECT servStart FROM JMAdminJobInfoTable WHERE jobId = " +
         std::to_string(kVerifyJob) + ") WHERE jobId = 1001");
    exec("UPDATE JMBkpStats SET servStartDate = " + std::to_string(zk::seams::nowSeconds() + 60) +
         " WHERE jobId = 1003");
    // Neither a job 1001 of deployment 3 started later nor an older verification job counts.
    exec("INSERT INTO JMBkpStats (jobId, quadrelId, appId, servStartDate) VALUES (1001, 3, 5, " +
         std::to_string(zk::seams::nowSeconds() + 60) + ")");
    exec("INSERT INTO JMAdminJobInfoTable (jobId, quadrelId, opType, servStart) VALUES (940, 2, 31, " +
         std::to_string(zk::seams::nowSeconds() - 10 * kHour) + ")");
    EXPECT_EQ(insert(0, true, true), 2);
    EXPECT_EQ(jobsOf(), (std::vector<long long>{1001}));
    EXPECT_EQ(insert(0, true, false), 2);
    EXPECT_EQ(jobsOf(), (std::vector<long long>{1001, 1002, 1003}));
}

TEST_F(WorkRowsTest, SegmentsTakeTheJobsNewChunksOfTheCopyVolumeByVolume) {
    std::vector<chunkhandlertest::SegmentedRow> rows = chunkhandlertest::kSegmentedRows;
    rows.insert(rows.end(), chunkhandlertest::kSegmentedFileRows.begin(), chunkhandlertest::kSegmentedFileRows.end());
    chunkhandlertest::expectSegmentation<ArchChunkToVerify2Segment>(catalog, {"archChunkToVerify2", "CopyId", true},
                                                                    kVerifyJob, kPrimary, rows, 8);
}

}  // namespace
}  // namespace verifytest
