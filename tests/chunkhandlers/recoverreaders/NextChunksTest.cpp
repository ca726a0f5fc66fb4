// The next volume range of a recovery reader: the catalogue hands the reader
// the chunks of one volume of one segment of the copy it reads; each row
// becomes a chunk of the reader's volume entry keyed by (volume, lowest
// chunk), so one volume in two ranges gives two entries and a repeated chunk
// is kept once. A reader look-up that fails hands nothing out.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/recoverreaders/RecoverReadersKit.h"
#include "tests/support/ProcedureStandIn.h"

namespace recovertest {
namespace {

using zk::db::DBRowValues;
using zk::db::faults::Point;

constexpr int kReader = 3;
constexpr const char* kNextChunksProc = "AMChunkRecoverDDBGetNextChunks";

// One procedure row: volume, range, chunk and its sizes (from the chunk id), block size 512.
DBRowValues chunkRow(long long volume, long long minChunk, long long maxChunk, long long chunk,
                     long long mountPath = 44, long long sizeBase = 0) {
    const long long size = sizeBase ? sizeBase : chunk;
    return {volume, minChunk, maxChunk, minChunk, mountPath, 45LL, chunk, 2LL, size, size * 2, size * 3, 512LL};
}

std::vector<std::pair<uint32_t, uint64_t>> keysOf(const AMStreamReaderInfo& reader) {
    std::vector<std::pair<uint32_t, uint64_t>> keys;
    for (const auto& [key, volume] : reader.volumes) keys.push_back(key);
    return keys;
}

std::vector<uint64_t> chunksOf(const AMVolumeInfo& volume) {
    std::vector<uint64_t> ids;
    for (const auto& [id, chunk] : volume.chunks) ids.push_back(id);
    return ids;
}

class NextChunks : public RecoverReadersTest {
protected:
    NextChunks() { readerRow(kReader); }
    bool next(AMStreamReaderInfo& reader, int readerId = kReader) {
        return handler.getNextChunks(kRecoverJob, readerId, 6, 7, reader);
    }
    ReaderHandler handler;
};

// Only the job's own waiting rows of the copy read are handed out, and the
// range lists only what this call gave the reader: rows of another recovery
// job (ahead in segment 0, one waiting in the range and one held by reader 3
// there), the job's row of another copy in segment 0, and rows of the range
// that another reader holds, that reader 3 finished, holds in segment 2 or
// holds in deployment 3 stay as they are and out of the list.
TEST_F(NextChunks, OnlyTheJobsRowsOfTheCopyGoOutAndTheRangeListsWhatTheCallGave) {
    workRow(5, 500, 1);
    exec("INSERT INTO archChunkToRecoverDDB (AdminJobId, CopyId, VolumeId, ArchChunkId, ChunkQuadrelId, segmentId, "
         "streamReaderID, Status) VALUES (971, 20, 499, 1, 2, 0, 0, 0), (971, 20, 500, 6, 2, 1, 3, 1), "
         "(971, 20, 500, 12, 2, 1, 0, 0)");
    workRow(11, 498, 0, 0, 0, kPrimary);
    workRow(7, 500, 1, 1, 4);
    workRow(8, 500, 1, 2, 3);
    workRow(9, 500, 2, 1, 3);
    workRow(10, 500, 1, 1, 3, kDedupCopy, 3);
    reserve(kReader, 70, 21);
    AMStreamReaderInfo reader;
    ASSERT_TRUE(next(reader));
    ASSERT_EQ(keysOf(reader), (std::vector<std::pair<uint32_t, uint64_t>>{{500, 5}}));
    const AMVolumeInfo& volume = reader.volumes.begin()->second;
    EXPECT_EQ(volume.minChunkId, 5);
    EXPECT_EQ(volume.maxChunkId, 5);
    EXPECT_EQ(chunksOf(volume), (std::vector<uint64_t>{5}));
    EXPECT_EQ(catalog.text("SELECT group_concat(AdminJobId || ':' || ArchChunkId || ':' || Status || ':' || "
                           "streamReaderID) FROM (SELECT * FROM archChunkToRecoverDDB WHERE AdminJobId = 971 "
                           "ORDER BY ArchChunkId)"),
              "971:1:0:0,971:6:1:3,971:12:0:0");
    // The hand-out leaves the reader reserved: only the media agents' look-up marks it initialized.
    EXPECT_EQ(catalog.scalar("SELECT Status FROM ArchJobStreamStatus WHERE JobId = 970 AND StreamReaderId = 3"), 1);
}

// A range is the waiting and failed chunks of one volume in one segment. A
// reader keeps to its segment, then takes one no other reader is in, then helps.
TEST_F(NextChunks, TheCatalogueHandsOutOneVolumeRangeOfTheCopyReadPerCall) {
    workRow(1, 500, 1);
    workRow(2, 500, 1, 3);
    workRow(5, 500, 1, 2);  // done already
    workRow(3, 500, 2);
    workRow(4, 501, 1);
    workRow(6, 500, 1, 0, 0, kPrimary);  // another copy
    workRow(1, 500, 1, 0, 0, kDedupCopy, 3);  // another deployment: a range of its own
    exec("UPDATE archChunkToRecoverDDB SET MountPathId = 46 WHERE ArchChunkId = 2");  // the volume's from chunk 1
    AMStreamReaderInfo reader;
    ASSERT_TRUE(next(reader));
    EXPECT_TRUE(reader.volumes.empty()) << "a reader without a reservation gets nothing";

    reserve(kReader, 70, 21);
    ASSERT_TRUE(next(reader));
    EXPECT_EQ(reader.streamReaderId, kReader);
    EXPECT_EQ(reader.opType, 26);
    EXPECT_EQ(reader.srcCopy.copyId, kDedupCopy);
    ASSERT_EQ(keysOf(reader), (std::vector<std::pair<uint32_t, uint64_t>>{{500, 1}}));
    const AMVolumeInfo& volume = reader.volumes.begin()->second;
    EXPECT_EQ(volume.volumeId, 500);
    EXPECT_EQ(volume.minChunkId, 1);
    EXPECT_EQ(volume.maxChunkId, 2);
    EXPECT_EQ(volume.curChunkId, 1);
    EXPECT_EQ(volume.chunkQuadrelId, 2);
    EXPECT_EQ(volume.mountPathId, 44);
    EXPECT_EQ(volume.cacheMountPathId, 45);
    EXPECT_EQ(volume.volBlockSize, 65536);
    EXPECT_EQ(chunksOf(volume), (std::vector<uint64_t>{1, 2}));
    const AMChunkInfo& chunk = volume.chunks.at(2);
    EXPECT_EQ(chunk.chunkId, 2);
    EXPECT_EQ(chunk.chunkQuadrelId, 2);
    EXPECT_EQ(chunk.physicalSize, 20);
    EXPECT_EQ(chunk.logicalSize, 40);
    EXPECT_EQ(chunk.applicationSize, 60);
    EXPECT_EQ(work(), "1:1:3,1:0:0,2:1:3,3:0:0,4:0:0,5:2:0,6:0:0");

    readerRow(4);
    reserve(4, 71, 21);
    AMStreamReaderInfo second;
    ASSERT_TRUE(next(second, 4));
    EXPECT_EQ(keysOf(second), (std::vector<std::pair<uint32_t, uint64_t>>{{500, 3}})) << "a segment of its own";
    ASSERT_TRUE(next(second, 4));
    ASSERT_EQ(keysOf(second), (std::vector<std::pair<uint32_t, uint64_t>>{{500, 1}})) << "helping in segment 1";
    EXPECT_EQ(second.volumes.begin()->second.chunkQuadrelId, 3);
    EXPECT_EQ(catalog.text("SELECT SegmentId || ':' || FirstVolumeId FROM ArchJobStreamStatus WHERE StreamReaderId = 4"),
              "1:500")
        << "the reader's segment and volume are its range's";
    ASSERT_TRUE(next(reader));
    EXPECT_EQ(keysOf(reader), (std::vector<std::pair<uint32_t, uint64_t>>{{501, 4}}));
    ASSERT_TRUE(next(reader));
    EXPECT_TRUE(reader.volumes.empty());
    EXPECT_EQ(work(), "1:1:3,1:1:4,2:1:3,3:1:4,4:1:3,5:2:0,6:0:0");
}

// Ahead of the reader's row lie the next job's reader 3 and a row of reader 3
// naming a destination, both reserved on the primary copy; the reader is in
// segment 2, segment 1 has work on a lower volume. In segment 2 the first
// chunk with work is chunk 2 of volume 501 in deployment 2: ahead of volume
// 502, of its volume's chunk 6 in deployment 3, and of the next job's row on
// volume 400.
TEST_F(NextChunks, TheReaderReadsTheCopyOfItsOwnRowAndKeepsToItsSegment) {
    exec("DELETE FROM ArchJobStreamStatus");
    exec("INSERT INTO ArchJobStreamStatus (JobId, SrcCopyId, DestCopyId, StreamReaderId, QuadrelId, SrcRCId) VALUES "
         "(971, 10, 0, 3, 2, 60), (970, 10, 21, 3, 2, 61)");
    readerRow(kReader);
    reserve(kReader, 70);
    exec("UPDATE ArchJobStreamStatus SET SegmentId = 2 WHERE JobId = 970");
    workRow(1, 500, 1);
    workRow(2, 501, 2);
    workRow(3, 499, 2, 0, 0, kPrimary);
    workRow(4, 502, 2);
    workRow(6, 501, 2, 0, 0, kDedupCopy, 3);
    exec("INSERT INTO archChunkToRecoverDDB (AdminJobId, CopyId, VolumeId, ArchChunkId, ChunkQuadrelId, segmentId, "
         "streamReaderID, Status) VALUES (971, 20, 400, 9, 2, 2, 0, 0)");
    AMStreamReaderInfo reader;
    ASSERT_TRUE(next(reader));
    ASSERT_EQ(keysOf(reader), (std::vector<std::pair<uint32_t, uint64_t>>{{501, 2}}));
    EXPECT_EQ(chunksOf(reader.volumes.begin()->second), (std::vector<uint64_t>{2}));
    EXPECT_EQ(catalog.scalar("SELECT COALESCE(SegmentId, 0) FROM ArchJobStreamStatus WHERE JobId = 971"), 0);
}

// Segment 1 holds the next job's reader 4 and a row of reader 5 naming a
// destination: neither is a reader of the job in it. Once reader 3 is in
// segment 1 and reader 7 in segment 2, reader 6 helps in segment 1, past the
// next job's work in segment 0.
TEST_F(NextChunks, AReaderWithoutASegmentTakesTheFirstThatNoReaderOfTheJobIsIn) {
    exec("INSERT INTO ArchJobStreamStatus (JobId, SrcCopyId, DestCopyId, StreamReaderId, QuadrelId, SegmentId) VALUES "
         "(971, 20, 0, 4, 2, 1), (970, 20, 21, 5, 2, 1);"
         "INSERT INTO archChunkToRecoverDDB (AdminJobId, CopyId, VolumeId, ArchChunkId, ChunkQuadrelId, segmentId, "
         "streamReaderID, Status) VALUES (971, 20, 400, 9, 2, 0, 0, 0)");
    reserve(kReader, 70);
    workRow(1, 500, 1);
    workRow(2, 501, 2);
    workRow(3, 502, 1);
    AMStreamReaderInfo reader;
    ASSERT_TRUE(next(reader));
    EXPECT_EQ(keysOf(reader), (std::vector<std::pair<uint32_t, uint64_t>>{{500, 1}}));
    exec("INSERT INTO ArchJobStreamStatus (JobId, SrcCopyId, DestCopyId, StreamReaderId, QuadrelId, SegmentId) VALUES "
         "(970, 20, 0, 7, 2, 2)");
    readerRow(6);
    reserve(6, 1);  // the lowest reservation id there is
    workRow(5, 502, 1, 0, 0, kDedupCopy, 3);
    ASSERT_TRUE(next(reader, 6));
    EXPECT_EQ(keysOf(reader), (std::vector<std::pair<uint32_t, uint64_t>>{{502, 3}}))
        << "volume 502's chunk 3 in deployment 2, ahead of its chunk 5 in deployment 3";
}

// A reader starts in segment 0, which is free to it though it is in it. A
// reader of the job whose segment is unknown counts as in segment 0, and so
// keeps no one out of segment 1.
TEST_F(NextChunks, AReaderStartsInSegmentZeroAndMayTakeIt) {
    reserve(kReader, 70);
    workRow(1, 500, 1);
    workRow(2, 400, 0);
    workRow(5, 400, 0, 0, 0, kDedupCopy, 3);  // the volume's later chunk, of deployment 3
    AMStreamReaderInfo reader;
    ASSERT_TRUE(next(reader));
    EXPECT_EQ(keysOf(reader), (std::vector<std::pair<uint32_t, uint64_t>>{{400, 2}}));
    workRow(3, 401, 0);
    readerRow(4);
    reserve(4, 71);
    exec("UPDATE ArchJobStreamStatus SET SegmentId = NULL WHERE StreamReaderId = 4");
    readerRow(6);
    reserve(6, 72);
    ASSERT_TRUE(next(reader, 6));
    EXPECT_EQ(keysOf(reader), (std::vector<std::pair<uint32_t, uint64_t>>{{500, 1}}));
}

TEST_F(NextChunks, RangesAreKeyedByVolumeAndLowestChunkAndRepeatsKeepTheirFirstRow) {
    zk::test::ProcedureStandIn standIn(kNextChunksProc, &scriptedBody);
    g_answers = {{
        chunkRow(500, 10, 12, 10),
        chunkRow(500, 10, 99, 11, 77),  // the range's values come from its first row
        chunkRow(500, 10, 12, 10, 44, 5000),  // a repeat keeps the first sizes
        chunkRow(0, 1, 1, 1),  // no volume
        chunkRow(500, 20, 21, 20),
        chunkRow(400, 5, 5, 5),
    }};
    reserve(kReader, 70);
    AMStreamReaderInfo reader;
    reader.volumes[{9, 9}].volumeId = 9;  // what the record held before is dropped
    ASSERT_TRUE(next(reader));
    EXPECT_EQ(g_inputs, (std::vector<DBRowValues>{{970LL, 3LL}}));
    EXPECT_EQ(keysOf(reader), (std::vector<std::pair<uint32_t, uint64_t>>{{400, 5}, {500, 10}, {500, 20}}));
    const AMVolumeInfo& first = reader.volumes.at({500, 10});
    EXPECT_EQ(first.maxChunkId, 12);
    EXPECT_EQ(first.mountPathId, 44);
    EXPECT_EQ(chunksOf(first), (std::vector<uint64_t>{10, 11}));
    EXPECT_EQ(first.chunks.at(10).physicalSize, 10);
    EXPECT_EQ(reader.volumes.at({500, 20}).minChunkId, 20);
}

TEST_F(NextChunks, AReaderOfZeroIsRefusedAtOnceAndAnUnknownReaderKeepsItsBareRecord) {
    zk::test::ProcedureStandIn standIn(kNextChunksProc, &scriptedBody);
    g_answers = {{chunkRow(500, 1, 1, 1)}};
    AMStreamReaderInfo reader;
    reader.storagePolicyName = "kept";
    handler.setErrorCode(9);
    capture.clear();
    EXPECT_FALSE(next(reader, 0));
    EXPECT_EQ(reader.storagePolicyName, "kept");
    EXPECT_EQ(handler.getErrorCode(), 9);
    EXPECT_TRUE(g_inputs.empty());
    EXPECT_TRUE(capture.lines().empty());

    ASSERT_TRUE(next(reader, 8));
    EXPECT_EQ(reader.streamReaderId, 8);
    EXPECT_EQ(reader.jobId, kRecoverJob);
    EXPECT_EQ(reader.opType, 26);
    EXPECT_EQ(reader.quadrelId, 2);
    EXPECT_EQ(reader.srcCopy.copyId, 0);
    EXPECT_EQ(keysOf(reader), (std::vector<std::pair<uint32_t, uint64_t>>{{500, 1}}));
}

// A failed reader look-up hands nothing out on an empty record: the call
// fails as a procedure failure, with the job lock released.
TEST_F(NextChunks, AFailedLookUpOrProcedureFailsTheHandOutAndAHeldLockRefusesIt) {
    workRow(1, 500, 1);
    reserve(kReader, 70);
    AMStreamReaderInfo reader;
    zk::db::faults::injectNext(Point::Call, kHardError, "AMChunkRecoverDDBGetReaders");
    EXPECT_FALSE(next(reader));
    EXPECT_EQ(handler.getErrorCode(), 106);
    EXPECT_EQ(handler.messageId(), 0x3E000007);
    EXPECT_EQ(work(), "1:0:0") << "nothing was handed out";

    handler.setMessageId(0);
    zk::db::faults::injectNext(Point::Call, kHardError, kNextChunksProc);
    EXPECT_FALSE(next(reader));
    EXPECT_EQ(handler.getErrorCode(), 106);
    EXPECT_EQ(handler.messageId(), 0x3E000007);
    EXPECT_TRUE(capture.contains("Error in stored procedure AMChunkRecoverDDBHandler: "));
    EXPECT_EQ(reader.streamReaderId, kReader);

    zk::test::ForkedHolder holder(jobLockTaker(handler));
    zk::test::FakeClock clock;
    EXPECT_FALSE(next(reader));
    EXPECT_EQ(handler.getErrorCode(), 102);
    EXPECT_EQ(handler.messageId(), 0x3E000003);
    EXPECT_EQ(work(), "1:0:0");
}

}  // namespace
}  // namespace recovertest
