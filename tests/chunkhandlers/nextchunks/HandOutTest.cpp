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

// Deployment 1 has a backup job 100 of its own and deployment 3 an archive
// file 1000 with a copy on copy 11; backup job 99 and archive file 999 on copy
// 11 are of the chunk's deployment: none of them is the chunk's.
TEST_F(HandOut, RowsCarryTheBackupTheChunkAndTheDestination) {
    exec("INSERT INTO JMBkpStats (jobId, quadrelId, appId, servStartDate, servEndDate, fullCycleNum) VALUES "
         "(100, 1, 5, 7, 8, 9), (99, 2, 5, 7, 8, 9);"
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, logicalSize) "
         "VALUES (1000, 3, 11, 0, 900, 990), (999, 2, 11, 0, 800, 880)");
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
    EXPECT_EQ(file.offsets.at(kCopyB).logicalOffset, 0);
}

// Each column of a work row reaches its own field of the chunk and of the
// archive file: values that no other column holds, a file of the network
// storage type read from a network storage pool, and no copy flag on the
// destinations (their drive pool 40 has the bit that flag would).
TEST_F(HandOut, EachColumnOfARowReachesItsOwnFieldOfTheChunkAndTheFile) {
    handler.reader.srcCopy.drivePoolType = AMCopyReservationInfo::kNASDrivePool;
    exec("UPDATE ArchChunkToReplicate SET DestStreamNum = 7, fileType = 2, archFileCopyFlags = 41, encKeyType = 42, "
         "PhysicalOffset = 21, LogicalOffset = 22, PhysicalSize = 23, LogicalSize = 24, MediaGroupId = 29, "
         "fileMarkerNo = 31, chunkCreateTime = 32, chunkVersion = 33, chunkPhysicalSize = 34, chunkLogicalSize = 35, "
         "chunkHwEncKey = 'hw36', extraFlags = 0x20 WHERE ArchChunkId = 5001");
    ASSERT_TRUE(next(1).count(5001));
    const AMVolumeChunkInfo& chunk = last.chunks.at({0, 5001});
    EXPECT_EQ(chunk.fileMarkerNo, 31);
    EXPECT_EQ(chunk.chunkCreateTime, 32);
    EXPECT_EQ(chunk.chunkVersion, 33);
    EXPECT_EQ(chunk.chunkPhysicalSize, 34);
    EXPECT_EQ(chunk.chunkLogicalSize, 35);
    EXPECT_EQ(chunk.flags, 0x8);  // the network storage file type only
    const AMArchFileInfo& file = chunk.archFiles.at(1000);
    EXPECT_EQ(file.physicalOffset, 21);
    EXPECT_EQ(file.logicalOffset, 22);
    EXPECT_EQ(file.physicalSize, 23);
    EXPECT_EQ(file.logicalSize, 24);
    EXPECT_EQ(file.archFileCopyFlags, 41);
    EXPECT_EQ(file.extraFlags, 0x20 | AMArchFileInfo::kSourceKeyTyped);
}

// A file whose subclient and backup job the catalogue no longer holds goes
// out with zeros in their place.
TEST_F(HandOut, AFileWithoutItsSubclientOrBackupJobGoesOutWithZeros) {
    exec("DELETE FROM APP_Application WHERE id = 5; DELETE FROM JMBkpStats WHERE jobId = 100");
    const std::set<long long> chunks = next(1);
    ASSERT_TRUE(chunks.count(5001));
    const AMArchFileInfo& file = last.chunks.at({0, 5001}).archFiles.at(1000);
    EXPECT_EQ(file.backupJobId, 100);
    EXPECT_EQ(file.appId, kApp);
    for (int value : {file.appType, file.clientId, file.fullCycleNum, file.backupStartTime, file.backupEndTime})
        EXPECT_EQ(value, 0);
}

// The key columns of a row come from the archive file's copy on the row's
// destination: its key type, and whether it holds a key (a key text or a key
// id), both 0 while there is no such copy. The work row's uncompressed size and
// destination store (whose key a rewrap keeps) follow, then refusal code 0.
// Backup job 99 of the same deployment gives the row nothing.
TEST_F(HandOut, RowsCarryTheKeyOfTheArchiveFilesCopyOnTheirDestination) {
    exec("INSERT INTO JMBkpStats (jobId, quadrelId, appId, servStartDate, servEndDate, fullCycleNum) VALUES "
         "(99, 2, 5, 7, 8, 9)");
    exec("UPDATE ArchChunkToReplicate SET unCompBytesSize = 25, destSIDBStoreId = 26 WHERE ArchChunkId = 5001");
    const struct {
        const char* name;
        const char* copy;  // encKey, encKeyId, encKeyType of file 1000's copy 11 (none: no copy)
        const char* row;   // "fullCycleNum:key type:holds a key/uncompressed size:store:refusal" of chunk 5001's row
                           // on copy 11
    } cases[] = {
        {"no copy there yet", nullptr, "4:0:0/25:26:0"},
        {"neither key text nor key id", "'', 0, 3", "4:3:0/25:26:0"},
        {"a key id", "'', 1, 3", "4:3:1/25:26:0"},
        {"a key text", "'key', 0, 3", "4:3:1/25:26:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("UPDATE ArchChunkToReplicate SET Status = " + std::to_string(state::kWaiting) +
             ", streamReaderID = 0; DELETE FROM archFileCopy WHERE archFileId = 1000 AND archCopyId = 11");
        if (c.copy)
            exec(std::string("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, encKey, encKeyId,"
                             " encKeyType) VALUES (1000, 2, 11, 0, ") + c.copy + ")");
        AMChunkReplicateGetNextChunks procedure(nullptr);
        procedure.setValues(kAuxCopyJob, 0, 0, 1, 0, 0, 0);
        std::string rows;
        int fetched = 0;
        while (getNextRow(procedure, &fetched, -1, 0) == zk::db::DB_OK) {
            const AMChunkReplicateGetNextChunks_t& row = *procedure.getDataPtr();
            if (row.o_archChunkId == 5001 && row.o_archCopyId == kCopyA)
                rows += (rows.empty() ? "" : ",") + std::to_string(row.o_fullCycleNum) + ":" +
                        std::to_string(row.o_destEncKeyType) + ":" + std::to_string(row.o_encKeyCreated) + "/" +
                        std::to_string(row.o_unCompBytesSize) + ":" + std::to_string(row.o_destSIDBStoreId) + ":" +
                        std::to_string(row.o_errorCode);
        }
        EXPECT_EQ(rows, c.row);
    }
}

// The chunk entry takes its destination flag from the chunk's first row: of
// its first destination copy by id, and there of its first archive file by
// id. Chunk 5001 also holds the start of archive file 1003, with no copy on
// either destination yet; file 1000's copy on copy 11 has flag 8.
TEST_F(HandOut, TheChunksFirstCopyAndArchiveFileGiveItsDestinationFlag) {
    exec("UPDATE archFileCopy SET flags = 8 WHERE archFileId = 1000 AND archCopyId = 11;"
         "INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, SrcCopyId,"
         " DestCopyId, segmentId, VolumeId, Status, streamReaderID) SELECT AdminJobId, ArchChunkId, ChunkQuadrelId,"
         " 1003, QuadrelId, SrcCopyId, DestCopyId, segmentId, VolumeId, Status, streamReaderID"
         " FROM ArchChunkToReplicate WHERE ArchChunkId = 5001");
    ASSERT_TRUE(next(1).count(5001));
    const AMVolumeChunkInfo& chunk = last.chunks.at({0, 5001});
    EXPECT_EQ(chunk.archFiles.size(), 2u);
    EXPECT_EQ(chunk.flags, 0x4);
}

// Any copy id above 0 is a destination: copy 1 takes its chunks as copy 12 would.
TEST_F(HandOut, ADestinationCopyOfIdOneTakesItsChunks) {
    exec("UPDATE ArchChunkToReplicate SET DestCopyId = 1 WHERE DestCopyId = 12;"
         "UPDATE ArchJobStreamStatus SET DestCopyId = 1 WHERE DestCopyId = 12");
    handler.reader = readerOf(1, {destination(kCopyA), destination(1)});
    EXPECT_EQ(next(1).size(), 100u);  // each chunk with an offset on both copies
    EXPECT_EQ(rows(" AND DestCopyId = 1 AND streamReaderID = 1"), 100);
}

// Reader 2 copied chunk 5002 to copy 11 and failed on copy 12: only its row
// of copy 12 goes out again.
TEST_F(HandOut, FailedRowsGoOutAgainAndOnlyOnTheirCopy) {
    while (!next(2).empty()) {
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

// Beside the job's work, rows that reader 1's first call must leave alone,
// each kept out by one condition: job 901's chunk 6000 waiting on copy 11
// ahead of every segment, its reader 3 reserved there and its reader 1;
// chunk 6000 of deployment 3 waiting after the first hundred; and rows of
// chunk 5001 already out that are not this call's (file 994 held by reader 2,
// 995 copied, 996 of job 901, 997 of deployment 3's chunk, 998 on copy 13),
// and reader 1's chunk 7000 of an earlier call. Reader 2, reserved on copy
// 11 only (its first resources, ids 1), then takes the rest (deployment 3's
// chunk with them) to copy 11 alone.
TEST_F(HandOut, TheCallKeepsToTheJobTheChunkTheReaderAndItsReservedCopies) {
    exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, SrcCopyId,"
         " DestCopyId, segmentId, VolumeId, Status, streamReaderID) VALUES (901, 6000, 2, 999, 2, 10, 11, 0, 1, 0, 0),"
         " (900, 6000, 3, 993, 3, 10, 11, 900, 1, 0, 0), (900, 5001, 2, 994, 2, 10, 11, 1, 1, 1, 2),"
         " (900, 5001, 2, 995, 2, 10, 11, 1, 1, 2, 1), (901, 5001, 2, 996, 2, 10, 11, 1, 1, 1, 1),"
         " (900, 5001, 3, 997, 3, 10, 11, 1, 1, 1, 1), (900, 5001, 2, 998, 2, 10, 13, 1, 1, 1, 1),"
         " (900, 7000, 2, 992, 2, 10, 11, 1, 1, 1, 1);"
         "INSERT INTO ArchJobStreamStatus (JobId, StreamReaderId, SrcCopyId, SrcRCId, DestCopyId, DestRCId) VALUES"
         " (901, 3, 10, 9, 11, 9), (901, 1, 10, 0, 11, 0);"
         "UPDATE ArchJobStreamStatus SET DestRCId = 0 WHERE JobId = 900 AND StreamReaderId = 2 AND DestCopyId = 12;"
         "UPDATE ArchJobStreamStatus SET SrcRCId = 1, DestRCId = 1 WHERE JobId = 900 AND StreamReaderId = 2"
         " AND DestCopyId = 11");
    EXPECT_TRUE(next(3).empty());
    const std::set<long long> chunks = next(1);
    EXPECT_EQ(chunks.size(), 100u);
    EXPECT_EQ(*chunks.rbegin(), 6097);
    EXPECT_EQ(last.chunks.at({0, 5001}).archFiles.size(), 1u);
    EXPECT_EQ(catalog.scalar("SELECT MIN(SegmentId) FROM ArchJobStreamStatus WHERE JobId = 900 AND StreamReaderId = 1"),
              catalog.scalar("SELECT segmentId FROM ArchChunkToReplicate WHERE ArchFileId = 1000 AND ArchChunkId = 5001"
                             " AND DestCopyId = 11"));
    EXPECT_EQ(catalog.text("SELECT group_concat(ArchFileId || ':' || Status || ':' || streamReaderID) FROM (SELECT *"
                           " FROM ArchChunkToReplicate WHERE ArchFileId BETWEEN 990 AND 999 ORDER BY ArchFileId)"),
              "992:1:1,993:0:0,994:1:2,995:2:1,996:1:1,997:1:1,998:1:1,999:0:0");
    EXPECT_EQ(catalog.text("SELECT group_concat(COALESCE(SegmentId, 0)) FROM ArchJobStreamStatus WHERE JobId = 901"),
              "0,0");

    AMStreamReaderInfo reader;
    ASSERT_TRUE(handler.getNextChunks(kAuxCopyJob, 2, 0, 0, reader));
    EXPECT_EQ(rows(" AND streamReaderID = 2 AND DestCopyId = 11 AND ArchFileId <> 994"), 53);
    EXPECT_EQ(rows(" AND streamReaderID = 2 AND DestCopyId = 12"), 0);
}

}  // namespace
}  // namespace nextchunkstest
