// The catalogue's hand-out of next chunks (AMChunkReplicateGetNextChunks) to
// the readers of a job: the work rows of two destination copies populated by
// the handler, readers recorded with their reservations as the job's resource
// manager records them, and next chunks asked until none remain.
#include <set>
#include <string>
#include <vector>

#include "catalog/values/ChunkToReplicateStates.h"
#include "tests/chunkhandlers/ReplicateFixture.h"
#include "tests/chunkhandlers/nextchunks/NextChunksKit.h"

namespace nextchunkstest {
namespace {

using namespace replicatetest;
namespace state = archmgr::catalog::chunktoreplicate;

constexpr int kCopyA = 11, kCopyB = 12, kApp = 5, kClient = 2;
constexpr int kBigFileChunks = 150;  // more than one call hands out

class HandOut : public ReplicateTest {
protected:
    HandOut() {
        copy(kCopyA, kSyncCopy, kPrimary);
        copy(kCopyB, kSyncCopy, kPrimary);
        subclient(kApp, kClient);
        exec("UPDATE APP_Application SET appTypeId = 33 WHERE id = 5");
        backup(100, kApp, localTime(2026, 3, 1, 10));
        exec("UPDATE JMBkpStats SET servEndDate = servStartDate + 600, fullCycleNum = 4 WHERE jobId = 100");
        archiveFile(1000, 100, kApp, {{5001, 1}, {5002, 2}});
        std::vector<ChunkRow> big;
        for (int i = 0; i < kBigFileChunks; ++i) big.push_back({6000 + i, i + 1});
        archiveFile(1001, 100, kApp, big);
        for (int copyId : {kCopyA, kCopyB}) onCopy(100, kApp, copyId, 101);
        auxCopyJob();
        populate();
        // Copying the archive file to copy 11 has begun: 300 bytes are there.
        exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, logicalSize) "
             "VALUES (1000, 2, 11, 0, 300, 330)");
        // Readers 1 and 2 write both copies; reader 3 holds no source reservation yet.
        for (int readerId : {1, 2, 3})
            for (int copyId : {kCopyA, kCopyB})
                exec("INSERT INTO ArchJobStreamStatus (JobId, StreamReaderId, SrcCopyId, SrcRCId, DestCopyId, DestRCId,"
                     " DestDrivePoolId) VALUES (900, " + std::to_string(readerId) + ", 10, " +
                     std::to_string(readerId == 3 ? 0 : readerId) + ", " + std::to_string(copyId) + ", " +
                     std::to_string(readerId * 100 + copyId) + ", 40)");
        handler.reader = readerOf(1, {destination(kCopyA), destination(kCopyB)});
    }

    void populate() {
        ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
        AMChunkReplicateHandler::CopyList copies{kCopyA, kCopyB};
        ASSERT_TRUE(handler.populateToBeReplicatedArchFiles(copies, false, false));
        ASSERT_TRUE(handler.setChunksToReplicate(copies, false, false));
        ASSERT_EQ(rows(""), 2 * (2 + kBigFileChunks));
    }
    long long rows(const std::string& condition) const {
        return catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE AdminJobId = 900" + condition);
    }
    // The chunk ids handed to a reader, each chunk with an offset on both copies.
    std::set<long long> next(int readerId) {
        handler.reader.streamReaderId = readerId;
        AMStreamReaderInfo reader;
        EXPECT_TRUE(handler.getNextChunks(kAuxCopyJob, readerId, 0, 0, reader));
        std::set<long long> chunks;
        for (const auto& [key, chunk] : reader.chunks) {
            chunks.insert(chunk.archChunkId);
            for (const auto& [id, file] : chunk.archFiles) EXPECT_EQ(file.offsets.size(), 2u) << key.second;
        }
        last = reader;
        return chunks;
    }

    NextChunksHandler handler;
    AMStreamReaderInfo last;
};

TEST_F(HandOut, EveryChunkGoesOutOnceForAllTheReadersCopies) {
    EXPECT_TRUE(next(3).empty());
    std::set<long long> all;
    size_t calls = 0;
    for (bool more = true; more; ++calls) {
        more = false;
        for (int readerId : {1, 2}) {
            const std::set<long long> chunks = next(readerId);
            EXPECT_LE(chunks.size(), 100u);
            for (long long chunk : chunks) EXPECT_TRUE(all.insert(chunk).second) << chunk;
            more = more || !chunks.empty();
        }
    }
    EXPECT_EQ(all.size(), 2u + kBigFileChunks);
    EXPECT_EQ(calls, 2u);
    EXPECT_EQ(rows(" AND Status = " + std::to_string(state::kAssigned) + " AND streamReaderID IN (1, 2)"),
              rows(""));
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchJobStreamStatus WHERE JobId = 900 AND SegmentId > 0"), 4);
}

// A call hands out the first hundred chunks by segment, then volume, then
// chunk id: chunks 5001 and 5002, first by id, wait when their segment or
// volume comes later.
TEST_F(HandOut, ALaterSegmentOrVolumeWaitsWhateverTheChunkId) {
    for (const char* column : {"segmentId", "VolumeId"}) {
        SCOPED_TRACE(column);
        exec("UPDATE ArchChunkToReplicate SET segmentId = 1, VolumeId = 500, Status = " +
             std::to_string(state::kWaiting) + ", streamReaderID = 0");
        exec(std::string("UPDATE ArchChunkToReplicate SET ") + column + " = 900 WHERE ArchChunkId IN (5001, 5002)");
        const std::set<long long> chunks = next(1);
        EXPECT_EQ(chunks.size(), 100u);
        EXPECT_EQ(chunks.count(5001), 0u);
        EXPECT_EQ(*chunks.rbegin(), 6099);
    }
}

TEST_F(HandOut, RowsCarryTheBackupTheChunkAndTheDestination) {
    const std::set<long long> chunks = next(1);
    ASSERT_TRUE(chunks.count(5001));
    const AMVolumeChunkInfo& chunk = last.chunks.at({0, 5001});
    EXPECT_EQ(chunk.volumeId, kVolume);
    EXPECT_EQ(chunk.chunkPhysicalSize, 1000);
    const AMArchFileInfo& file = chunk.archFiles.at(1000);
    EXPECT_EQ(file.backupJobId, 100);
    EXPECT_EQ(file.backupStartTime, localTime(2026, 3, 1, 10));
    EXPECT_EQ(file.backupEndTime, localTime(2026, 3, 1, 10) + 600);
    EXPECT_EQ(file.fullCycleNum, 4);
    EXPECT_EQ(file.appId, kApp);
    EXPECT_EQ(file.appType, 33);
    EXPECT_EQ(file.clientId, kClient);
    EXPECT_EQ(file.lastChunkNumber, 2);
    EXPECT_EQ(file.chunkNumber, 1);
    EXPECT_EQ(file.physicalSize, 1000);
    EXPECT_EQ(file.offsets.at(kCopyA).physicalOffset, 300);
    EXPECT_EQ(file.offsets.at(kCopyA).logicalOffset, 330);
    EXPECT_EQ(file.offsets.at(kCopyB).physicalOffset, 0);
}

TEST_F(HandOut, FailedRowsGoOutAgainAndOnlyOnTheirCopy) {
    while (!next(1).empty()) {
    }
    exec("UPDATE ArchChunkToReplicate SET Status = " + std::to_string(state::kFailed) +
         " WHERE AdminJobId = 900 AND ArchChunkId = 5002 AND DestCopyId = 12");
    AMStreamReaderInfo reader;
    ASSERT_TRUE(handler.getNextChunks(kAuxCopyJob, 2, 0, 0, reader));
    ASSERT_EQ(reader.chunks.size(), 1u);
    const AMArchFileInfo& file = reader.chunks.at({0, 5002}).archFiles.at(1000);
    EXPECT_EQ(file.offsets.count(kCopyB), 1u);
    EXPECT_EQ(file.offsets.count(kCopyA), 0u);
    EXPECT_EQ(rows(" AND ArchChunkId = 5002 AND DestCopyId = 12 AND streamReaderID = 2 AND Status = " +
                   std::to_string(state::kAssigned)),
              1);
    EXPECT_TRUE(next(2).empty());
}

}  // namespace
}  // namespace nextchunkstest
