// The next chunks of a synthetic-full reader: the catalogue hands the reader
// the work rows of the source copy it reads; each archive file in a chunk
// becomes an entry of its own, with the subclient's name and where the
// archive file continues on the destination copy, keyed by the source copy.
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Db/Proc/AMChunkSynFullGetNextChunks.h"
#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/sfreaders/SFReadersKit.h"
#include "tests/support/ProcedureStandIn.h"

namespace sftest {
namespace {

using zk::db::DBRowValues;
using zk::db::DBValue;
using zk::db::faults::Point;
using Keys = std::vector<AMStreamReaderInfo::ChunkKey>;
namespace col = zkfam::AMChunkSynFullGetNextChunks_col;

// Follows getNextChunks from the reader look-up through the procedure's rows to the entries in
// reader.chunks. NextChunks fills the tables and checks both the returned record and the rows left
// behind; ScriptedNextChunks replaces the look-up and the procedure, so that readers and rows can
// be chosen freely. FailuresAndTheirErrorCodes mixes the two, with a look-up on the tables and
// scripted rows. The look-up comes first, and when it fails the procedure isn't called. The
// scripted tests share g_rows and g_calls, which must be reset before use.
constexpr int kReader = 3;

// Lists the keys in the order the container iterates them. A key is archive file first, then
// chunk, so expected lists are sorted that way: {1000, 5001}, {1001, 5001}, {1001, 5002}.
Keys keysOf(const AMStreamReaderInfo& reader) {
    Keys keys;
    for (const auto& [key, chunk] : reader.chunks) keys.push_back(key);
    return keys;
}

// Fixture for tests on real tables. Its handler lives for the whole test, so error codes and
// messages carry over from one call to the next.
class NextChunks : public SFReadersTest {
protected:
    // The 7 comes back as the reader's opType, which the first test checks. A true result only
    // means that nothing failed; the reader's chunks may still be empty.
    bool next(AMStreamReaderInfo& reader, int readerId = kReader) {
        return handler.getNextChunks(kSFJob, readerId, 6, 7, reader);
    }
    // A work row of the job with its backup, volume and offsets.
    void work(long long chunk, int afile, int srcCopy, int segment, int status, long long offset) {
        // The logical offset is stored as the physical one plus 1, so an offset of 1000 gives 1000
        // and 1001 and a swap of the two fields would show. Every row goes to destination copy 20
        // and lies on volume 500 with a chunk size of 4000.
        exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
             "BackupJobId, appId, SrcCopyId, DestCopyId, segmentId, Status, VolumeId, PhysicalOffset, LogicalOffset, "
             "PhysicalSize, chunkPhysicalSize) VALUES (960, " + std::to_string(chunk) + ", 2, " +
             std::to_string(afile) + ", 2, 100, 70, " + std::to_string(srcCopy) + ", 20, " + std::to_string(segment) +
             ", " + std::to_string(status) + ", 500, " + std::to_string(offset) + ", " + std::to_string(offset + 1) +
             ", 1000, 4000)");
    }

    ReaderHandler handler;
};

// Goes through a reader's life in order: no reservation, a first call that gets work, a second
// that gets nothing, then the reader of the other source copy. Each step relies on the table state
// the previous one left.
TEST_F(NextChunks, TheCatalogueHandsOutTheSourceCopysWorkOnceWithAnEntryPerArchiveFile) {
    backup(100, kSFApp, localTime(2026, 3, 1, 10));
    // The name is expected back in chunkHwEncKey, the field that carries the subclient name here.
    exec("UPDATE APP_Application SET subclientName = 'nightly' WHERE id = 70");
    // 262144 is 0x40000; set on the source copy, it is what turns into kDedupCopy in the flags of
    // the file's offset.
    exec("UPDATE archGroupCopy SET dedupeFlags = 262144 WHERE id = 10");
    // Only file 1001 has a copy on the destination. Its sizes 300 and 400 become the offsets at
    // which it continues, while file 1000 starts at 0.
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, physicalSize, logicalSize) VALUES "
         "(1001, 2, 20, 300, 400)");
    // Chunk 5001 holds two archive files and therefore produces two entries, one per file.
    work(5001, 1000, kPrimary, 1, 0, 0);
    work(5001, 1001, kPrimary, 1, 0, 1000);
    // Status 3 counts as work left, just like 0, and file 1001 appears in a second chunk, so the
    // file alone would not be a unique key.
    work(5002, 1001, kPrimary, 2, 3, 2000);
    work(5003, 1002, kPrimary, 1, 2, 0);         // copied already
    work(6001, 1003, kSecondSource, 1, 0, 0);    // read by the other source's reader
    // Ahead of them in segment 0: a copied row, and another job's row waiting.
    work(5000, 999, kPrimary, 0, 2, 0);
    exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, SrcCopyId, "
         "DestCopyId, segmentId, Status, VolumeId) VALUES (961, 4999, 2, 999, 2, 10, 20, 0, 0, 500)");
    // And the job's row waiting for a copy that is not its destination.
    exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, SrcCopyId, "
         "DestCopyId, segmentId, Status, VolumeId) VALUES (960, 4998, 2, 998, 2, 10, 21, 0, 0, 500)");
    readerRow(kReader);
    readerRow(4, kSecondSource);
    // Only reader 4 has a reservation at first, which leaves reader 3 without one for the first
    // call.
    reserve(4, 71, 81);

    AMStreamReaderInfo reader;
    ASSERT_TRUE(next(reader));
    EXPECT_TRUE(reader.chunks.empty()) << "a reader without a reservation gets nothing";

    // The reservation is the only thing that changes between the two calls, so it alone decides
    // whether chunks are handed out.
    reserve(kReader, 70, 80);
    ASSERT_TRUE(next(reader));
    EXPECT_EQ(reader.streamReaderId, kReader);
    EXPECT_EQ(reader.opType, 7);
    EXPECT_EQ(keysOf(reader), (Keys{{1000, 5001}, {1001, 5001}, {1001, 5002}}));
    const AMVolumeChunkInfo& chunk = reader.chunks.at({1001, 5001});
    EXPECT_EQ(chunk.archChunkId, 5001);
    EXPECT_EQ(chunk.volumeId, 500);
    EXPECT_EQ(chunk.chunkPhysicalSize, 4000);
    EXPECT_EQ(chunk.chunkHwEncKey, "nightly");
    // Chunk 5001 contains files 1000 and 1001, but this entry lists only the file named in its
    // key.
    ASSERT_EQ(chunk.archFiles.size(), 1u);
    const AMArchFileInfo& file = chunk.archFiles.at(1001);
    EXPECT_EQ(file.backupJobId, 100);
    EXPECT_EQ(file.appId, kSFApp);
    EXPECT_EQ(file.clientId, 2);
    EXPECT_EQ(file.physicalOffset, 1000);
    EXPECT_EQ(file.logicalOffset, 1001);
    ASSERT_EQ(file.offsets.size(), 1u);
    // Keyed by the source copy, although the numbers in it were read from the file's copy on
    // destination 20.
    const AMArchFileOffset& offset = file.offsets.at(kPrimary);
    EXPECT_EQ(offset.physicalOffset, 300);
    EXPECT_EQ(offset.logicalOffset, 400);
    EXPECT_EQ(offset.flags, AMArchFileOffset::kDedupCopy);
    EXPECT_EQ(reader.chunks.at({1000, 5001}).archFiles.at(1000).offsets.at(kPrimary).physicalOffset, 0);
    // Reads as chunk, status and reader. The three assigned rows moved to status 1 and reader 3,
    // including the one that had status 3; the others kept their values. The inner query sorts
    // because group_concat alone promises no order.
    EXPECT_EQ(catalog.text("SELECT group_concat(ArchChunkId || ':' || Status || ':' || streamReaderID) FROM (SELECT * "
                           "FROM ArchChunkToReplicate ORDER BY ArchChunkId, ArchFileId)"),
              "4998:0:0,4999:0:0,5000:2:0,5001:1:3,5001:1:3,5002:1:3,5003:2:0,6001:0:0");
    // The reader is recorded in segment 1, the first it took work from, although chunk 5002 of
    // segment 2 was handed out in the same call.
    EXPECT_EQ(catalog.scalar("SELECT SegmentId FROM ArchJobStreamStatus WHERE StreamReaderId = 3"), 1);

    ASSERT_TRUE(next(reader));
    EXPECT_TRUE(reader.chunks.empty()) << "handed out once";
    // Passes the record already used for reader 3; the key list below shows that its content is
    // replaced and not added to.
    ASSERT_TRUE(handler.getNextChunks(kSFJob, 4, 0, 0, reader));
    EXPECT_EQ(keysOf(reader), (Keys{{1003, 6001}}));
    EXPECT_EQ(catalog.text("SELECT group_concat(DISTINCT Status) FROM ArchJobStreamStatus WHERE JobId = 960"), "1")
        << "handing out chunks never marks a reader initialised";
}

// The rows a call yields are those it assigned: rows already assigned that
// differ from them in one column alone (the job, chunk, chunk deployment,
// destination copy, status or reader) stay out. A file whose subclient and
// backup job the catalogue no longer holds, and without a copy on the
// destination yet, goes out with zeros in their place: the backup job 100 of
// deployment 1, job 99, and the file's copies in deployment 1 and on copy 11
// are not its own.
TEST_F(NextChunks, ACallYieldsTheRowsItAssignedAndZerosForWhatIsGone) {
    // The one row waiting for work, and so the only one the call may assign and return.
    work(5001, 1000, kPrimary, 1, 0, 0);
    exec("DELETE FROM APP_Application WHERE id = " + std::to_string(kSFApp));
    exec("INSERT INTO JMBkpStats (jobId, quadrelId, appId, servStartDate, servEndDate, fullCycleNum) VALUES "
         "(100, 1, 70, 7, 8, 9), (99, 2, 70, 7, 8, 9)");
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, physicalSize, logicalSize) VALUES "
         "(1000, 1, 20, 300, 400), (1000, 2, 11, 500, 600)");
    // Compare each line with job 960, deployment 2, the destination copy, status 1, kReader and
    // chunk 5001, the values the assigned row ends up with. Exactly one of them differs per line,
    // so a dropped condition lets exactly one decoy through.
    const struct {
        int job, chunkQuadrel, destCopy, status, reader;
        long long chunk;
    } decoys[] = {
        {961, 2, kDestination, 1, kReader, 5001}, {960, 2, kDestination, 1, kReader, 4000},
        {960, 3, kDestination, 1, kReader, 5001}, {960, 2, 21, 1, kReader, 5001},
        {960, 2, kDestination, 2, kReader, 5001}, {960, 2, kDestination, 1, 4, 5001},
    };
    // The decoys get files 991 to 996. None equals 1000, so a decoy that slipped in would appear
    // as a key of its own instead of merging with the real entry.
    int file = 990;
    for (const auto& d : decoys)
        exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
             "BackupJobId, appId, SrcCopyId, DestCopyId, segmentId, Status, streamReaderID, VolumeId) VALUES (" +
             std::to_string(d.job) + ", " + std::to_string(d.chunk) + ", " + std::to_string(d.chunkQuadrel) + ", " +
             std::to_string(++file) + ", 2, 100, 70, " + std::to_string(kPrimary) + ", " +
             std::to_string(d.destCopy) + ", 1, " + std::to_string(d.status) + ", " + std::to_string(d.reader) +
             ", 500)");
    readerRow(kReader);
    reserve(kReader, 70, 80);

    AMStreamReaderInfo reader;
    ASSERT_TRUE(next(reader));
    EXPECT_EQ(keysOf(reader), (Keys{{1000, 5001}}));
    const AMArchFileInfo& entry = reader.chunks.at({1000, 5001}).archFiles.at(1000);
    // The backup job id survives because the work row itself carries it; the values checked next
    // come from the subclient and backup job records.
    EXPECT_EQ(entry.backupJobId, 100);
    for (int value : {entry.appType, entry.clientId, entry.fullCycleNum, entry.backupStartTime, entry.backupEndTime})
        EXPECT_EQ(value, 0);
    EXPECT_EQ(entry.offsets.at(kPrimary).physicalOffset, 0);
    EXPECT_EQ(entry.offsets.at(kPrimary).logicalOffset, 0);
}

// Each column of a work row, of its subclient, backup job and copy on the
// destination holds a value of its own and reaches the field of the reader's
// entry that it fills. The reader reads through network-attached storage, so
// the file's type 2 marks the chunk, as do the destination copy's flags.
TEST_F(NextChunks, EachColumnOfAWorkRowReachesItsOwnField) {
    exec("UPDATE APP_Application SET subclientName = 'nightly', appTypeId = 34 WHERE id = 70");
    exec("INSERT INTO JMBkpStats (jobId, quadrelId, appId, servStartDate, servEndDate, fullCycleNum) VALUES "
         "(100, 2, 70, 31, 32, 33)");
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, physicalSize, logicalSize, flags, encKeyType) "
         "VALUES (1000, 2, 20, 300, 400, 24, 3)");
    // The numbers differ so that a column read into the wrong field shows up in the table below.
    // When adding a column, give it a value not used for a neighbouring one.
    exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
         "BackupJobId, appId, SrcCopyId, DestCopyId, DestStreamNum, segmentId, Status, fileType, archFileCopyFlags, "
         "encKeyType, lastChunkNumber, ChunkNumber, PhysicalOffset, LogicalOffset, PhysicalSize, LogicalSize, "
         "VolumeId, MediaId, MediaGroupId, fileMarkerNo, chunkCreateTime, chunkVersion, chunkPhysicalSize, "
         "chunkLogicalSize, extraFlags, unCompBytesSize) VALUES (960, 5001, 2, 1000, 2, 100, 70, 10, 20, 6, 1, 0, 2, "
         "8, 9, 11, 12, 13, 14, 15, 16, 500, 17, 18, 19, 26, 21, 22, 23, 64, 25)");
    // Pool type 3 is network storage, here on the source side; the destination's type 1 is not.
    exec("INSERT INTO MMDrivePool (DrivePoolId, DrivePoolType) VALUES (80, 3), (81, 1)");
    readerRow(kReader);
    exec("UPDATE ArchJobStreamStatus SET SrcDrivePoolId = 80, DestDrivePoolId = 81 WHERE StreamReaderId = 3");
    reserve(kReader, 70, 80);

    AMStreamReaderInfo reader;
    ASSERT_TRUE(next(reader));
    // Stops the test if the entry is missing, since the at() calls that follow would throw.
    ASSERT_EQ(keysOf(reader), (Keys{{1000, 5001}}));
    const AMVolumeChunkInfo& chunk = reader.chunks.at({1000, 5001});
    EXPECT_EQ(chunk.chunkHwEncKey, "nightly");
    ASSERT_EQ(chunk.archFiles.count(1000), 1u);
    const AMArchFileInfo& file = chunk.archFiles.at(1000);
    ASSERT_EQ(file.offsets.count(kPrimary), 1u);
    const AMArchFileOffset& offset = file.offsets.at(kPrimary);
    // Values are widened to long long so that fields of different integer types fit one table. Two
    // rows are derived: destination flags 24 contain 0x8, which becomes 0x4 in the chunk's flags,
    // and extraFlags 64 gains kSourceKeyTyped because the work row has a source key type, 9.
    const struct {
        const char* name;
        long long value, expected;
    } fields[] = {
        {"deployment", chunk.quadrelId, 2},
        {"volume", chunk.volumeId, 500},
        {"file marker", chunk.fileMarkerNo, 19},
        {"chunk created", chunk.chunkCreateTime, 26},
        {"chunk version", chunk.chunkVersion, 21},
        {"chunk physical size", chunk.chunkPhysicalSize, 22},
        {"chunk logical size", chunk.chunkLogicalSize, 23},
        {"chunk flags: destination flag and file type 2 on network storage", chunk.flags, 0x4 | 0x8},
        {"backup job", file.backupJobId, 100},
        {"backup start", file.backupStartTime, 31},
        {"backup end", file.backupEndTime, 32},
        {"subclient", file.appId, kSFApp},
        {"subclient type", file.appType, 34},
        {"client", file.clientId, 2},
        {"full cycle", file.fullCycleNum, 33},
        {"last chunk number", file.lastChunkNumber, 11},
        {"chunk number", file.chunkNumber, 12},
        {"physical offset", file.physicalOffset, 13},
        {"logical offset", file.logicalOffset, 14},
        {"physical size", file.physicalSize, 15},
        {"logical size", file.logicalSize, 16},
        {"archive file copy flags", file.archFileCopyFlags, 8},
        {"extra flags with the source key typed", file.extraFlags, 64 | AMArchFileInfo::kSourceKeyTyped},
        {"bytes on the destination", offset.physicalOffset, 300},
        {"logical bytes on the destination", offset.logicalOffset, 400},
    };
    for (const auto& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
}

// A call hands out at most a hundred chunks, the first in segment, volume and
// chunk order: here segment 1's chunk 500, then segment 2's chunks 1 to 50 on
// volume 500 and 51 to 99 on volume 501; chunk 100 waits for the next call.
TEST_F(NextChunks, ACallTakesTheFirstHundredChunksInSegmentVolumeAndChunkOrder) {
    readerRow(kReader);
    reserve(kReader, 70, 80);
    // Segment 1 puts this chunk first although its number is higher than those of the other
    // hundred.
    work(500, 1000, kPrimary, 1, 0, 0);
    // Brings the total to 101 chunks, one more than a call hands out.
    for (long long chunk = 1; chunk <= 100; ++chunk) work(chunk, 1000, kPrimary, 2, 0, 0);
    exec("UPDATE ArchChunkToReplicate SET VolumeId = 501 WHERE ArchChunkId BETWEEN 51 AND 100");
    AMStreamReaderInfo reader;
    ASSERT_TRUE(next(reader));
    EXPECT_EQ(reader.chunks.size(), 100u);
    // Just one row is still waiting, and it is the last in the order: segment 2, volume 501, chunk
    // 100.
    EXPECT_EQ(catalog.text("SELECT group_concat(ArchChunkId) FROM ArchChunkToReplicate WHERE Status = 0"), "100");
}

// A handler whose reader look-up is scripted: the reader it gives, or a bare record.
class ScriptedReaderHandler : public ReaderHandler {
public:
    // Returned as it stands by each look-up, so a test can change its copies between calls.
    AMStreamReaderInfo reader;
    // When set, the look-up still succeeds but gives a record without copies.
    bool absent = false;

    // Overrides the look-up that getNextChunks makes, so no reader rows or reservations are
    // needed. It puts one record under the requested id and returns true in both modes; a failing
    // look-up is tested through NextChunks instead.
    bool getStreamReaderInfo(int jobId, int, int, int streamReaderId, int, bool,
                             std::map<int, AMStreamReaderInfo>& readers) override {
        readers.clear();
        if (absent) {
            AMStreamReaderInfo& bare = readers[streamReaderId];
            // The source copy is left unset, so its id stays 0 and the offsets of the entries end
            // up under key 0.
            bare.streamReaderId = streamReaderId, bare.jobId = jobId, bare.opType = kSyntheticFullReaderKind;
        } else {
            readers[streamReaderId] = reader;
        }
        return true;
    }
};

// The rows the scripted procedure gives and the inputs of its calls.
std::vector<DBRowValues> g_rows;
// Grows by one record per procedure call. A test that counts calls has to clear it first, as it is
// a global that outlasts the test.
std::vector<DBRowValues> g_calls;

// Records the inputs, then yields all of g_rows. The rows aren't consumed, so a second call yields
// the same ones again unless the test replaces them.
int scriptedNextChunks(zk::db::ProcCall& call) {
    g_calls.push_back(call.inputs());
    for (const DBRowValues& row : g_rows) call.yield(row);
    return 0;
}

// One procedure row: chunk and archive file, the other columns as given (0 otherwise).
DBRowValues procedureRow(long long chunkId, int archFileId, std::initializer_list<std::pair<int, DBValue>> columns = {}) {
    // Starts with a numeric zero in every column, so a test names only the columns it cares about.
    DBRowValues row(zkfam::AMChunkSynFullGetNextChunks_columnCount, DBValue(0LL));
    // The subclient name is a text column, so the numeric default has to be replaced by an empty
    // string.
    row[col::o_subClientName] = std::string();
    row[col::o_archChunkId] = chunkId;
    row[col::o_archFileId] = static_cast<long long>(archFileId);
    // Applied last, so a caller's value wins over the defaults, the empty name included.
    for (const auto& [column, value] : columns) row[column] = value;
    return row;
}

// Sets up a reader 3 that copies from kPrimary to kDestination and clears the shared rows and
// calls for each test. The scripted body is a member, so it is in place for as long as the test
// runs.
class ScriptedNextChunks : public SFReadersTest {
protected:
    ScriptedNextChunks() {
        g_rows.clear();
        g_calls.clear();
        handler.reader.streamReaderId = kReader;
        handler.reader.jobId = kSFJob;
        handler.reader.opType = AMChunkSFHandler::kSyntheticFullReaderKind;
        handler.reader.srcCopy.copyId = kPrimary;
        // The map key and the record's own copyId have to agree, as they would for a reader that
        // was really looked up.
        handler.reader.destCopies[kDestination].copyId = kDestination;
    }
    bool next(AMStreamReaderInfo& reader, int readerId = kReader) {
        return handler.getNextChunks(kSFJob, readerId, 6, 7, reader);
    }

    zk::test::ProcedureStandIn standIn{"AMChunkSynFullGetNextChunks", &scriptedNextChunks};
    ScriptedReaderHandler handler;
};

// Covers how rows merge. A row with chunk 0 gives no entry, a repeated file and chunk changes
// nothing, and the same chunk with another file gets an entry of its own.
TEST_F(ScriptedNextChunks, FirstRowsFillTheEntriesAndFileType2MarksNetworkStorage) {
    handler.reader.srcCopy.dedupeFlags = 0x40000;
    // The third row repeats chunk 5001 and file 1000 with other values. The first one wins: the
    // checks below find volume 500, job 100 and offset 13, not 777, 999 and 99.
    g_rows = {procedureRow(0, 999),
              procedureRow(5001, 1000,
                           {{col::o_backupJobId, 100LL}, {col::o_volumeId, 500LL}, {col::o_fileType, 2LL},
                            {col::o_destAFCopyFlags, 0x8LL}, {col::o_srcEncKeyType, 5LL}, {col::o_extraFlags, 0x10LL},
                            {col::o_physicalOffset, 10LL}, {col::o_logicalOffset, 11LL}, {col::o_unCompBytesSize, 12LL},
                            {col::o_destPhysicalSize, 13LL}, {col::o_destLogicalSize, 14LL},
                            {col::o_subClientName, std::string("nightly")}}),
              procedureRow(5001, 1000,
                           {{col::o_backupJobId, 999LL}, {col::o_volumeId, 777LL}, {col::o_destPhysicalSize, 99LL}}),
              procedureRow(5001, 1001, {{col::o_backupJobId, 101LL}})};
    AMStreamReaderInfo reader;
    // A chunk from earlier use of the record; the key list below shows that it is gone after the
    // call.
    reader.chunks[{1, 1}].archChunkId = 1;
    ASSERT_TRUE(next(reader));
    // One call was made, naming job 960 and reader 3; the 6 and 7 given to getNextChunks do not
    // reach the procedure.
    ASSERT_EQ(g_calls, (std::vector<DBRowValues>{{960LL, 0LL, 0LL, 3LL, 0LL}}));
    ASSERT_EQ(keysOf(reader), (Keys{{1000, 5001}, {1001, 5001}}));
    const AMVolumeChunkInfo& chunk = reader.chunks.at({1000, 5001});
    EXPECT_EQ(chunk.volumeId, 500);
    // The 0x4 comes from the destination flag 0x8. File type 2 adds nothing here, since neither
    // pool was given a network type.
    EXPECT_EQ(chunk.flags, 0x4) << "file type 2 off network-attached storage";
    EXPECT_EQ(chunk.chunkHwEncKey, "nightly");
    const AMArchFileInfo& file = chunk.archFiles.at(1000);
    EXPECT_EQ(file.backupJobId, 100);
    // The row's 0x10 plus 0x1, which is added because the source key type, 5, is not zero.
    EXPECT_EQ(file.extraFlags, 0x11);
    EXPECT_EQ(file.physicalOffset, 10);
    EXPECT_EQ(file.logicalOffset, 11);
    const AMArchFileOffset& offset = file.offsets.at(kPrimary);
    EXPECT_EQ(offset.copyId, kPrimary);
    // Derived from the 0x40000 in the source copy's dedupeFlags, set at the top of the test.
    EXPECT_EQ(offset.flags, 0x1);
    EXPECT_EQ(offset.physicalOffset, 13);
    EXPECT_EQ(offset.logicalOffset, 14);
    EXPECT_EQ(reader.chunks.at({1001, 5001}).archFiles.at(1001).backupJobId, 101);

    // Network storage on either side is enough for file type 2 to mark the chunk with 0x8. The row
    // has no destination flags, so 0x4 is absent.
    const struct {
        const char* name;
        int sourcePoolType, destinationPoolType;
        int flags;
    } pools[] = {{"a source on network storage", 3, 1, 0x8}, {"a destination on network storage", 1, 3, 0x8}};
    for (const auto& p : pools) {
        SCOPED_TRACE(p.name);
        handler.reader.srcCopy.drivePoolType = p.sourcePoolType;
        handler.reader.destCopies[kDestination].drivePoolType = p.destinationPoolType;
        g_rows = {procedureRow(5002, 1001, {{col::o_fileType, 2LL}})};
        ASSERT_TRUE(next(reader));
        EXPECT_EQ(reader.chunks.at({1001, 5002}).flags, p.flags);
    }
}

// Without a source copy the rule that the first row wins does not hold for the offsets: both rows
// write to copy 0, and the second one's 20 replaces the 10.
TEST_F(ScriptedNextChunks, AReaderTheLookUpDoesNotFindKeepsItsBareRecord) {
    handler.absent = true;
    g_rows = {procedureRow(5001, 1000, {{col::o_destPhysicalSize, 10LL}}),
              procedureRow(5001, 1000, {{col::o_destPhysicalSize, 20LL}})};
    AMStreamReaderInfo reader;
    ASSERT_TRUE(next(reader));
    EXPECT_EQ(reader.streamReaderId, kReader);
    EXPECT_EQ(reader.chunks.at({1000, 5001}).archFiles.at(1000).offsets.at(0).physicalOffset, 20)
        << "each row refills copy 0";
}

// Runs through the failures in the order a call can meet them: a refused reader id, the look-up,
// the fetching of rows, and finally the job lock.
TEST_F(NextChunks, FailuresAndTheirErrorCodes) {
    // Only the procedure for the chunks is scripted; the look-up still reads the tables, which is
    // why the reader and its reservation are created below.
    zk::test::ProcedureStandIn standIn("AMChunkSynFullGetNextChunks", &scriptedNextChunks);
    // This fixture does not reset the scripted globals, so calls left by an earlier test would
    // spoil the counts below.
    g_calls.clear();
    g_rows = {procedureRow(5001, 1000), procedureRow(5002, 1000), procedureRow(5003, 1000)};
    readerRow(kReader);
    reserve(kReader, 70, 80);

    AMStreamReaderInfo untouched;
    untouched.storagePolicyName = "kept";
    // Reader id 0 is refused before anything happens: the record keeps its content and the
    // procedure is not called.
    EXPECT_FALSE(next(untouched, 0));
    EXPECT_EQ(untouched.storagePolicyName, "kept");
    EXPECT_TRUE(g_calls.empty());

    // A look-up that fails hands nothing out on an empty record.
    zk::db::faults::injectNext(Point::Call, kHardError, "AMChunkSynFullGetReaders");
    AMStreamReaderInfo reader;
    EXPECT_FALSE(next(reader));
    EXPECT_EQ(handler.getErrorCode(), 106);
    EXPECT_EQ(handler.messageId(), 0x3E000007);
    EXPECT_TRUE(capture.contains("Error in stored procedure AMChunkSynFullGetReaders: "));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(reader.chunks.empty());

    // Two fetches go to the look-up and two to the rows of chunks 5001 and 5002, so the one for
    // chunk 5003 fails. If the look-up came to need more fetches, this number would have to grow
    // with it.
    zk::db::faults::injectAfter(Point::Fetch, 4, kHardError);  // the look-up takes two fetches
    EXPECT_FALSE(next(reader));
    EXPECT_EQ(handler.getErrorCode(), 106);
    EXPECT_EQ(handler.messageId(), 0x3E000007);
    EXPECT_TRUE(capture.contains("Error in stored procedure AMChunkSynFullGetNextChunks: "));
    // The look-up had finished, so the reader's own data is filled in although the call returns
    // false.
    EXPECT_EQ(reader.srcCopy.copyId, kPrimary);
    EXPECT_EQ(reader.chunks.size(), 2u) << "the chunks read before the error stay";

    // The lock was released: another process takes it, and then this call waits in vain.
    handler.setErrorCode(0);
    zk::test::ForkedHolder holder(jobLockTaker(handler, kSFJob));
    zk::test::FakeClock clock;
    EXPECT_FALSE(next(reader));
    EXPECT_EQ(handler.getErrorCode(), 102);
    EXPECT_EQ(handler.messageId(), 0x3E000003);
    EXPECT_EQ(clock.sleptMillis(), 300000u);
    EXPECT_TRUE(capture.contains("Error in requesting lock on current job"));
    // The single call is the one whose fetch failed; the call refused by the lock never got as far
    // as the procedure.
    EXPECT_EQ(g_calls.size(), 1u);
}

}  // namespace
}  // namespace sftest
