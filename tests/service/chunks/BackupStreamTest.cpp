// One backup stream's requests through the dispatcher, in the order a media
// agent sends them, on a fresh catalogue: a new chunk id, its registration on
// the volume, its close and commit (asking for the next id), for several
// chunks, then the finalisation of the archive file on the copy.
#include <set>
#include <string>
#include <vector>

#include "tests/service/chunks/BackupStreamFixture.h"

namespace {

using chunktest::BackupStreamTest;

TEST_F(BackupStreamTest, ChunksAreDrawnRegisteredCommittedInOrderAndTheFileIsFinalised) {
    // Neighbours that the stream leaves as they are: archive file 11 on the copy, the file on copy 6 and
    // archive file 10 of deployment 3, each with its seventh chunk mapped.
    sql("INSERT INTO archFile (id, quadrelId, archGroupId, jobId) VALUES (11, 2, 4, 31), (10, 3, 4, 31);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (11, 2, 5), (10, 2, 6), (10, 3, 5);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
        " VALUES (900, 11, 2, 5, 7, 2), (901, 10, 2, 6, 7, 2), (902, 10, 3, 5, 7, 3)");
    std::vector<int64_t> chunks;
    ASSERT_NO_FATAL_FAILURE(writeChunks(chunks));
    EXPECT_EQ(std::set<int64_t>(chunks.begin(), chunks.end()).size(), chunks.size()) << "each chunk its own id";
    EXPECT_EQ(finalize(0x4), 0);

    // Every chunk committed on the volume with its piece, numbered in order.
    for (int n = 0; n < kChunks; ++n) {
        const std::string chunk = std::to_string(chunks[n]);
        EXPECT_EQ(catalog.scalar("SELECT physicalSize FROM archChunk WHERE id = " + chunk + " AND volumeId = 70"),
                  kChunkBytes);
        EXPECT_EQ(catalog.scalar("SELECT chunkNumber FROM archChunkMapping WHERE archChunkId = " + chunk +
                                 " AND archFileId = 10 AND archCopyId = 5"),
                  n + 1);
        EXPECT_EQ(catalog.scalar("SELECT physicalOffset FROM archChunkMapping WHERE archChunkId = " + chunk),
                  n * kChunkBytes);
    }
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunk"), kChunks);
    const std::string fileCopy = " FROM archFileCopy WHERE archFileId = 10 AND quadrelId = 2 AND archCopyId = 5";
    EXPECT_EQ(catalog.scalar("SELECT lastChunkNumber" + fileCopy), kChunks);
    EXPECT_EQ(catalog.scalar("SELECT physicalSize" + fileCopy), kChunks * kChunkBytes);
    EXPECT_EQ(catalog.scalar("SELECT flags" + fileCopy), 0x4);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archFileCopy WHERE flags = 0 AND lastChunkNumber = 0 AND "
                             "physicalSize = 0 AND unCompSize = 0"),
              3)
        << "the neighbours untouched";
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkMapping WHERE archChunkId >= 900"), 3);
}

}  // namespace
