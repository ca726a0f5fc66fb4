// The refreshed data handed back to the copy: the chunks that the job wrote
// to the transitive copy take the place of the copy's chunks on the old
// media, file by file once all of a file is copied, and each old medium is
// named with its barcode.
#include <gtest/gtest.h>

#include <string>

#include "tests/chunkhandlers/refreshbodies/RefreshCalls.h"

namespace refreshtest {
namespace {

class MoveRefreshedChunksTest : public AddedMediaTest {
protected:
    MoveRefreshedChunksTest() {
        medium(801, "NEW801");  // written by the job
        insertWork();
    }
    // "chunk@volume" of the file's chunks on a copy, in chunk order.
    std::string chunksOf(int archFileId, int copyId = kSourceCopy) {
        std::string chunks;
        for (int number = 1; number <= 3; ++number) {
            const long long chunk = catalog.scalar(
                "SELECT COALESCE(MAX(archChunkId), 0) FROM archChunkMapping WHERE archFileId = " +
                std::to_string(archFileId) + " AND archCopyId = " + std::to_string(copyId) +
                " AND chunkNumber = " + std::to_string(number));
            if (chunk == 0) break;
            chunks += (chunks.empty() ? "" : ",") + std::to_string(chunk) + "@" +
                      std::to_string(catalog.scalar("SELECT volumeId FROM archChunk WHERE id = " +
                                                    std::to_string(chunk)));
        }
        return chunks;
    }
};

// Chunk 70001's id also names a chunk of deployment 3 on medium BC603, which
// deployment 3's file 7001 has on the copy: not a medium of the file, nor
// data left on BC601. Nor is a chunk of the primary copy on BC601.
TEST_F(MoveRefreshedChunksTest, CopiedFilesMoveAndEmptiedMediaAreRefreshed) {
    medium(603, "BC603");
    exec("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (70001, 3, 603)");
    exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId) "
         "VALUES (70001, 7001, 3, 11, 1, 3)");
    fileOnMedia(7005, {{70009, 1, 601}}, 100, kPrimary);
    chunkRefreshed(7001, 80001, 801, 0);
    chunkRefreshed(7001, 80002, 801, 1000);
    chunkRefreshed(7002, 80003, 801, 0, 2000);
    // The new chunk holds more data than it takes on the medium.
    exec("UPDATE archChunkMapping SET logicalSize = 2500 WHERE archChunkId = 80003");
    // The move comes an hour after the media were added.
    const int64_t moved = zk::seams::nowSeconds() + 3600;
    zk::seams::setWallClock([moved] { return moved; });
    EXPECT_EQ(moveChunks(), "0:BC601,0:BC602");
    EXPECT_EQ(chunksOf(7001), "80001@801,80002@801");
    EXPECT_EQ(chunksOf(7002), "80003@801");
    EXPECT_EQ(chunksOf(7001, kTransitiveCopy), "");
    EXPECT_EQ(catalog.text("SELECT lastChunkNumber || ':' || physicalSize || ':' || logicalSize FROM archFileCopy "
                           "WHERE archFileId = 7002 AND archCopyId = 11"),
              "1:2000:2500");
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archFileCopy WHERE archCopyId = 12"), 0);
    EXPECT_EQ(refreshState(601), refreshstate::kRefreshed);
    EXPECT_EQ(refreshState(602), refreshstate::kRefreshed);
    EXPECT_EQ(catalog.scalar("SELECT MIN(StatusTime) FROM archMediaRefreshVolume WHERE VolumeId IN (601, 602)"), moved);
    EXPECT_EQ(moveChunks(), "");  // nothing left to move
}

// File 7002 empties volume 602 and leaves volume 601 to file 7001.
TEST_F(MoveRefreshedChunksTest, OnlyAVolumeTheMoveEmptiedIsRefreshed) {
    chunkRefreshed(7002, 80003, 801, 0, 2000);
    EXPECT_EQ(moveChunks(), "1:BC601,0:BC602");
    EXPECT_EQ(refreshState(601), refreshstate::kAdded);
    EXPECT_EQ(refreshState(602), refreshstate::kRefreshed);
}

TEST_F(MoveRefreshedChunksTest, DataNotRefreshedYetStaysOnItsMedia) {
    struct Case {
        const char* name;
        long long newChunk;     // refreshed chunk of file 7001 (0: none)
        long long offset;       // its logical offset
        bool rowsMarkedCopied;  // the rows of file 7001 marked copied without a chunk
        const char* rows;
        const char* file7001;
    };
    // Each case goes on from the one before. File 7001 of deployment 3 has a
    // large piece on the transitive copy throughout.
    exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, logicalSize,"
         " chunkQuadrelId) VALUES (90001, 7001, 3, " + std::to_string(kTransitiveCopy) + ", 1, 100000, 3)");
    const Case cases[] = {
        {"a file not wholly copied", 80001, 0, false, "", "70001@601,70002@601"},
        {"rows copied without the chunks on the transitive copy", 0, 0, true, "1:BC601", "70001@601,70002@601"},
        {"one file of a medium moved, another not", 80002, 1000, false, "1:BC601", "80001@801,80002@801"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.newChunk != 0) chunkRefreshed(7001, c.newChunk, 801, c.offset);
        if (c.rowsMarkedCopied)
            exec("UPDATE ArchChunkToReplicate SET Status = " + std::to_string(workstate::kCopied) +
                 " WHERE ArchFileId = 7001");
        EXPECT_EQ(moveChunks(), c.rows);
        EXPECT_EQ(chunksOf(7001), c.file7001);
        EXPECT_EQ(chunksOf(7002), "70003@601,70004@602");
        EXPECT_EQ(refreshState(601), refreshstate::kAdded);
    }
    EXPECT_EQ(moveChunks(kSourceCopy, kPrimary), "");  // the source copy in the job's copy map
}

// File 7003 is refreshed, but its copied rows are another job's, another
// destination's or another source copy's; file 7006's rows are copied, but
// only deployment 3 has a file 7006 on the transitive copy (so its medium
// BC605 is no medium of a moved file); file 7002 has a
// row copied and one failed; file 7007's rows are copied, but its only piece
// on the source copy is empty and the transitive copy holds none of it.
// Deployment 3's own file 7001 lies on volume 604 and on the transitive copy,
// and file 7001 has a piece on the primary copy too.
TEST_F(MoveRefreshedChunksTest, OnlyTheJobsCopiedFilesOfItsCopiesAndDeploymentMove) {
    medium(603, "BC603");
    medium(604, "BC604");
    medium(605, "BC605");
    fileOnMedia(7003, {{70005, 1, 603}});
    fileOnMedia(7006, {{70006, 1, 605}});
    fileOnMedia(7007, {{70007, 1, 603, 0}});
    chunkRefreshed(7003, 80005, 801);
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (7003, 2, 12, 1), "
         "(7006, 3, 12, 1), (7007, 2, 12, 1), (7001, 3, 11, 1), (7001, 3, 12, 1)");
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, lastChunkNumber, physicalSize) "
         "VALUES (7001, 2, 10, 1, 5, 5)");
    exec("INSERT INTO archChunk (id, quadrelId, volumeId, physicalSize, logicalSize) VALUES (70101, 2, 601, 5, 5)");
    exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalSize, "
         "logicalSize, chunkQuadrelId) VALUES (70101, 7001, 2, 10, 1, 5, 5, 2)");
    exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchFileId, QuadrelId, ArchChunkId, ChunkQuadrelId, SrcCopyId, "
         "DestCopyId, Status) VALUES (951, 7003, 2, 70005, 2, 11, 12, 2), (950, 7003, 2, 70005, 2, 11, 13, 2), "
         "(950, 7003, 2, 70005, 2, 10, 12, 2), (950, 7006, 2, 70006, 2, 11, 12, 2), "
         "(950, 7007, 2, 70007, 2, 11, 12, 2)");
    exec("INSERT INTO archChunk (id, quadrelId, volumeId, physicalSize, logicalSize) VALUES (60001, 3, 604, 1000, "
         "1000), (60002, 3, 801, 1000, 1000)");
    exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalSize, "
         "logicalSize, chunkQuadrelId) VALUES (60001, 7001, 3, 11, 1, 1000, 1000, 3), "
         "(60002, 7001, 3, 12, 1, 1000, 1000, 3)");
    exec("UPDATE ArchChunkToReplicate SET Status = 2 + (ArchChunkId = 70004) WHERE ArchFileId = 7002");
    chunkRefreshed(7001, 80001, 801, 0);
    chunkRefreshed(7001, 80002, 801, 1000);
    EXPECT_EQ(moveChunks(), "1:BC601,1:BC603");
    EXPECT_EQ(chunksOf(7001), "80001@801,80002@801");
    EXPECT_EQ(chunksOf(7007), "70007@603");
    EXPECT_EQ(chunksOf(7001, kPrimary), "70101@601");
    EXPECT_EQ(catalog.scalar("SELECT lastChunkNumber * 10000 + physicalSize FROM archFileCopy WHERE archFileId = 7001 "
                             "AND quadrelId = 2 AND archCopyId = 11"),
              22000);
    EXPECT_EQ(chunksOf(7003), "70005@603");
    EXPECT_EQ(chunksOf(7006), "70006@605");
    EXPECT_EQ(catalog.text("SELECT group_concat(archChunkId || '@' || archCopyId) FROM (SELECT * FROM "
                           "archChunkMapping WHERE quadrelId = 3 ORDER BY archChunkId)"),
              "60001@11,60002@12");
    EXPECT_EQ(catalog.text("SELECT group_concat(archFileId || '@' || archCopyId) FROM (SELECT * FROM archFileCopy "
                           "WHERE quadrelId = 3 ORDER BY archFileId, archCopyId)"),
              "7001@11,7001@12,7006@12");
    // Every other file copy (file 7001's on the primary copy among them) keeps its row and sizes.
    EXPECT_EQ(catalog.text("SELECT group_concat(r, ' ') FROM (SELECT archFileId || '/' || quadrelId || '@' || "
                           "archCopyId || ':' || COALESCE(lastChunkNumber, '') || ':' || COALESCE(physicalSize, '') "
                           "AS r FROM archFileCopy WHERE NOT (archFileId = 7001 AND quadrelId = 2 AND archCopyId = 11) "
                           "ORDER BY archFileId, quadrelId, archCopyId)"),
              "7001/2@10:5:5 7001/3@11:0:0 7001/3@12:0:0 7002/2@11:2:2000 7002/2@12:0:0 7003/2@11:1:1000 "
              "7003/2@12:0:0 7006/2@11:1:1000 7006/3@12:0:0 7007/2@11:1:0 7007/2@12:0:0");
}

}  // namespace
}  // namespace refreshtest
