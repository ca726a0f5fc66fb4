// The media refresh job's work rows: one waiting row per chunk of the files
// added to the transitive copy, read from the source copy, in the shared work
// table whose job status the replication procedures give.
#include <gtest/gtest.h>

#include "Db/Proc/archChunkToReplicateGetJobStatus.h"
#include "tests/chunkhandlers/refreshbodies/RefreshCalls.h"

namespace refreshtest {
namespace {

class RefreshWorkRowsTest : public AddedMediaTest {
protected:
    int jobStatus() {
        ArchChunkToReplicateGetJobStatus procedure(nullptr);
        procedure.setValues(kRefreshJob, 1);
        EXPECT_EQ(getOneRow(procedure, false, -1, 0), 0);
        return procedure.getDataPtr()->jobStatus;
    }

    // A file's copy on the transitive copy, as adding its medium makes it.
    void addedToTransitiveCopy(int archFileId, int quadrelId = 2) {
        exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (" +
             std::to_string(archFileId) + ", " + std::to_string(quadrelId) + ", " + std::to_string(kTransitiveCopy) +
             ", 1)");
    }

    // The job's work rows of the transitive copy by chunk, each the text of columns.
    std::string workRowTexts(const std::string& columns = "ArchChunkId") {
        return catalog.text("SELECT group_concat(r, ',') FROM (SELECT " + columns +
                            " AS r FROM ArchChunkToReplicate WHERE AdminJobId = " + std::to_string(kRefreshJob) +
                            " AND DestCopyId = " + std::to_string(kTransitiveCopy) + " ORDER BY ArchChunkId)");
    }
};

TEST_F(RefreshWorkRowsTest, EveryChunkOfTheAddedFilesWaitsOnce) {
    EXPECT_EQ(insertWork(), "0:0:4");
    EXPECT_EQ(workRows(workstate::kWaiting, kTransitiveCopy), 4);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE SrcCopyId = 11 AND VolumeId = 602 "
                             "AND ArchChunkId = 70004 AND BackupJobId = 870 AND MediaId = 602"),
              1);
    EXPECT_EQ(jobStatus(), 3);  // work remains
    EXPECT_EQ(insertWork(), "0:0:0");
    exec("UPDATE ArchChunkToReplicate SET Status = " + std::to_string(workstate::kCopied));
    EXPECT_EQ(jobStatus(), 4);  // done
}

TEST_F(RefreshWorkRowsTest, ANewAttemptPutsAssignedRowsBackAndFilesWithoutSourceDataAreSkipped) {
    insertWork();
    exec("UPDATE ArchChunkToReplicate SET Status = " + std::to_string(workstate::kAssigned) +
         ", streamReaderID = 3 WHERE ArchChunkId = 70001");
    EXPECT_EQ(insertWork(kRefreshJob, kTransitiveCopy, kSourceCopy, 1, 0), "0:0:0");
    EXPECT_EQ(workRows(workstate::kAssigned), 1);
    exec("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 7002 AND archCopyId = 11");
    EXPECT_EQ(insertWork(), "0:1:0");
    EXPECT_EQ(workRows(workstate::kAssigned), 0);
}

// A file is left out unless its own copy on the source copy is valid and has
// chunks there: its chunks on another copy, those of its twin in another
// deployment and those of other files on the source count for nothing.
TEST_F(RefreshWorkRowsTest, AFileWhoseSourceCopyHoldsNoChunksOfItsOwnIsSkipped) {
    fileOnMedia(7004, {{70006, 1, 601}}, 100, kPrimary);
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (7004, 2, 11, 1)");
    exec("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) "
         "VALUES (7004, 'twin', 3, 1, 7, 1, 870, 1)");
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (7004, 3, 11, 1)");
    exec("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (70007, 3, 601)");
    exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId) "
         "VALUES (70007, 7004, 3, 11, 1, 3)");
    addedToTransitiveCopy(7004);
    EXPECT_EQ(insertWork(), "0:1:4");
    EXPECT_EQ(workRowTexts(), "70001,70002,70003,70004");
}

// Each row takes its columns from its own file, file copy, chunk and medium,
// whatever else the catalogue holds: the file and its chunk in another
// deployment, the file on another copy, a file whose source copy is no longer
// valid, a chunk on a volume that the media manager does not know (no medium:
// zeros).
TEST_F(RefreshWorkRowsTest, EachRowTakesItsColumnsFromItsOwnFileCopyChunkAndMedium) {
    exec("UPDATE archFile SET jobId = 871, fileType = 2 WHERE id = 7002");
    distinctValues(70001, 7001, kSourceCopy);
    exec("UPDATE archFileCopy SET streamNum = 1, flags = 4 WHERE archFileId = 7001 AND archCopyId = 11");
    exec("UPDATE archFileCopy SET streamNum = 2, flags = 8 WHERE archFileId = 7002 AND archCopyId = 11");
    exec("INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (81, 91), (82, 92)");
    exec("UPDATE MMVolume SET MediaGroupId = VolumeId - 520");
    exec("UPDATE MMMedia SET MediaTypeId = MediaId - 590");
    exec("UPDATE archGroupCopy SET SIDBStoreId = 40 WHERE id = " + std::to_string(kTransitiveCopy));
    exec("UPDATE archChunk SET volumeId = 609 WHERE id = 70004");
    exec("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) "
         "VALUES (7001, 'elsewhere', 1, 1, 99, 9, 999, 1)");
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, lastChunkNumber) "
         "VALUES (7001, 1, 11, 1, 9)");
    exec("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (70001, 1, 699), (70009, 2, 601)");
    exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId) "
         "VALUES (70009, 7001, 1, 11, 1, 2)");
    fileOnMedia(7001, {{70101, 1, 601}}, 100, kPrimary);
    fileOnMedia(7003, {{70005, 1, 601}});
    exec("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 7003");
    addedToTransitiveCopy(7003);

    EXPECT_EQ(insertWork(), "0:1:4");
    EXPECT_EQ(workRowTexts("printf('%d:%d:%d:%d:%d/%d:%d:%d:%d:%d/%d:%d:%d:%d:%d:%d', ArchChunkId, BackupJobId, "
                           "ArchFileId, SrcCopyId, SrcStreamNum, lastChunkNumber, archFileCopyFlags, appId, fileType, "
                           "ChunkNumber, VolumeId, MediaId, MediaGroupId, MediaType, SrcDrivePoolId, destSIDBStoreId)"),
              "70001:870:7001:11:1/2:4:7:1:1/601:601:81:11:91:40,"
              "70002:870:7001:11:1/2:4:7:1:2/601:601:81:11:91:40,"
              "70003:871:7002:11:2/2:8:7:2:1/601:601:81:11:91:40,"
              "70004:871:7002:11:2/2:8:7:2:2/609:0:0:0:0:40");
    EXPECT_EQ(copiedColumns("ArchChunkId = 70001"), "21:22:23:24:25/4:42/31:32:33:34:35:hw36/1:2:1:0:key43");

    // A destination copy without a dedup store: 0.
    exec("UPDATE archGroupCopy SET SIDBStoreId = NULL WHERE id = " + std::to_string(kTransitiveCopy));
    exec("DELETE FROM ArchChunkToReplicate");
    EXPECT_EQ(insertWork(), "0:1:4");
    EXPECT_EQ(workRowTexts("destSIDBStoreId"), "0,0,0,0");
}

// The source stream (0: every stream) and the local deployment only (order 3)
// choose the files whose chunks wait.
TEST_F(RefreshWorkRowsTest, TheSourceStreamAndTheLocalDeploymentChooseTheFiles) {
    exec("UPDATE archFileCopy SET streamNum = 1 WHERE archFileId = 7001 AND archCopyId = 11");
    exec("UPDATE archFileCopy SET streamNum = 2 WHERE archFileId = 7002 AND archCopyId = 11");
    exec("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) "
         "VALUES (7005, 'afile7005', 3, 1, 7, 1, 870, 1)");
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum, lastChunkNumber) "
         "VALUES (7005, 3, 11, 1, 1, 1)");
    exec("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (70007, 3, 601)");
    exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId) "
         "VALUES (70007, 7005, 3, 11, 1, 3)");
    addedToTransitiveCopy(7005, 3);
    const struct {
        int srcStream, order;
        const char* answer;
        const char* chunks;
    } cases[] = {
        {0, 1, "0:0:5", "70001,70002,70003,70004,70007"},
        {1, 1, "0:0:3", "70001,70002,70007"},
        {0, 3, "0:1:4", "70001,70002,70003,70004"},
        {2, 3, "0:1:2", "70003,70004"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.srcStream) + " order " + std::to_string(c.order));
        exec("DELETE FROM ArchChunkToReplicate");
        EXPECT_EQ(insertWork(kRefreshJob, kTransitiveCopy, kSourceCopy, c.order, 1, c.srcStream), c.answer);
        EXPECT_EQ(workRowTexts(), c.chunks);
    }
}

// With the second flag, only backup jobs that have no row of this job and copy
// yet get rows: rows of the backup job for another job or another copy do not
// count.
TEST_F(RefreshWorkRowsTest, NewBackupJobsOnlyLeavesOutTheJobsThatHaveRowsOfThisJobAndCopy) {
    EXPECT_EQ(insertWork(), "0:0:4");
    fileOnMedia(7006, {{70006, 1, 601}});
    fileOnMedia(7007, {{70007, 1, 601}}, 100, kSourceCopy, 872);
    addedToTransitiveCopy(7006);
    addedToTransitiveCopy(7007);
    exec("INSERT INTO ArchChunkToReplicate (AdminJobId, BackupJobId, ArchFileId, QuadrelId, ArchChunkId, "
         "ChunkQuadrelId, DestCopyId) VALUES (951, 872, 7007, 2, 70007, 2, 12), (950, 872, 7007, 2, 70007, 2, 13)");
    EXPECT_EQ(insertWork(kRefreshJob, kTransitiveCopy, kSourceCopy, 1, 1, 0, 1), "0:0:1");
    EXPECT_EQ(workRowTexts(), "70001,70002,70003,70004,70007");
    EXPECT_EQ(insertWork(), "0:0:1");
    EXPECT_EQ(workRowTexts(), "70001,70002,70003,70004,70006,70007");
}

}  // namespace
}  // namespace refreshtest
