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
    std::vector<int64_t> chunks;
    ASSERT_NO_FATAL_FAILURE(writeChunks(chunks));
    EXPECT_EQ(std::set<int64_t>(chunks.begin(), chunks.end()).size(), chunks.size()) << "each chunk its own id";
    EXPECT_EQ(finalize(), 0);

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
    EXPECT_EQ(catalog.scalar("SELECT lastChunkNumber FROM archFileCopy WHERE archFileId = 10 AND archCopyId = 5"),
              kChunks);
    EXPECT_EQ(catalog.scalar("SELECT physicalSize FROM archFileCopy WHERE archFileId = 10 AND archCopyId = 5"),
              kChunks * kChunkBytes);
}

}  // namespace
