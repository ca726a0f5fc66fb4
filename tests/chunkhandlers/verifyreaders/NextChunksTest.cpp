// The next chunks of a verification reader: the catalogue hands the reader
// the work rows of the copy it reads; each chunk becomes one entry with its
// archive files and their offsets on that copy, and a chunk's hardware key
// goes out only re-encrypted under the reading media agent's own password.
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Db/Proc/AMChunkVerifyGetNextChunks.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/verifyreaders/VerifyReadersKit.h"
#include "tests/support/KeyFiles.h"
#include "tests/support/ProcedureStandIn.h"

namespace verifytest {
namespace {

using zk::db::DBRowValues;
using zk::db::DBValue;
using zk::db::faults::Point;
namespace col = zkfam::AMChunkVerifyGetNextChunks_col;

constexpr int kReader = 3;
constexpr int kMediaAgent = 8;
constexpr const char* kPassword = "net-secret";

// A handler whose reader look-up is scripted: the reader it gives, a bare
// record when absent, or a failed look-up.
class ScriptedReaderHandler : public ReaderHandler {
public:
    AMStreamReaderInfo reader;
    bool absent = false;
    bool lookUpFails = false;

    bool getStreamReaderInfo(int jobId, int, int, int streamReaderId, int, bool,
                             std::map<int, AMStreamReaderInfo>& readers) override {
        readers.clear();
        if (lookUpFails) return false;
        if (absent) {
            AMStreamReaderInfo& bare = readers[streamReaderId];
            bare.streamReaderId = streamReaderId, bare.jobId = jobId, bare.opType = kVerifyReaderKind;
        } else {
            readers[streamReaderId] = reader;
        }
        return true;
    }
};

// The rows the scripted procedure gives and the inputs of its calls.
std::vector<DBRowValues> g_rows;
std::vector<DBRowValues> g_calls;

int scriptedNextChunks(zk::db::ProcCall& call) {
    g_calls.push_back(call.inputs());
    for (const DBRowValues& row : g_rows) call.yield(row);
    return 0;
}

// One procedure row: chunk and archive file, the other columns as given (0 otherwise).
DBRowValues procedureRow(long long chunkId, int archFileId, std::initializer_list<std::pair<int, DBValue>> columns = {}) {
    DBRowValues row(zkfam::AMChunkVerifyGetNextChunks_columnCount, DBValue(0LL));
    row[col::o_chunkHwEncKey] = std::string();
    row[col::o_archChunkId] = chunkId;
    row[col::o_archFileId] = static_cast<long long>(archFileId);
    row[col::o_quadrelId] = 2LL;
    for (const auto& [column, value] : columns) row[column] = value;
    return row;
}

class NextChunks : public VerifyReadersTest {
protected:
    NextChunks() {
        verifyJob();
        g_rows.clear();
        g_calls.clear();
        exec("INSERT INTO APP_Client (id, name, client_password) VALUES (8, 'ma8', '" +
             zk::test::KeyFiles::stored(kPassword) + "'), (9, 'ma9', 'not-stored-form')");
        handler.reader.streamReaderId = kReader;
        handler.reader.jobId = kVerifyJob;
        handler.reader.opType = AMChunkVerifyHandler::kVerifyReaderKind;
        handler.reader.srcCopy.copyId = kPrimary;
        handler.reader.srcCopy.mediaAgentId = kMediaAgent;
    }

    bool next(AMStreamReaderInfo& reader, int readerId = kReader) {
        return handler.getNextChunks(kVerifyJob, readerId, 6, 7, reader);
    }
    // The stored key decrypted back under the media agent's password.
    static std::string unwrapped(const std::string& sent) {
        char back[1024] = "";
        EXPECT_EQ(AMEncryption::EncryptedKeyToDbKey(kPassword, sent.c_str(), back, sizeof(back)), 0);
        return back;
    }

    zk::test::KeyFiles keyFiles{catalog};
    ScriptedReaderHandler handler;
};

using ScriptedNextChunks = NextChunks;

TEST_F(NextChunks, TheCatalogueHandsOutTheWorkOfTheCopyReadWithTheKeyForItsMediaAgent) {
    const std::string storedKey = Zkc::wrapKeyToHex(Zkc::getRand(32), false).substr(0, 114);
    subclient(3);
    backup(100, 3, localTime(2026, 3, 1, 10));
    exec("UPDATE archGroupCopy SET dedupeFlags = 262144 WHERE id = 10");
    const auto work = [this](long long chunk, int afile, int segment, int status, long long offset,
                             const std::string& key) {
        exec("INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
             "BackupJobId, appId, segmentId, Status, VolumeId, PhysicalOffset, LogicalOffset, PhysicalSize, "
             "unCompBytesSize, chunkPhysicalSize, chunkHwEncKey) VALUES (950, 10, " + std::to_string(chunk) + ", 2, " +
             std::to_string(afile) + ", 2, 100, 3, " + std::to_string(segment) + ", " + std::to_string(status) +
             ", 500, " + std::to_string(offset) + ", " + std::to_string(offset + 1) + ", 1000, 1500, 4000, '" + key +
             "')");
    };
    work(5001, 1000, 1, 0, 0, storedKey);
    work(5001, 1001, 1, 0, 1000, storedKey);
    work(5002, 1001, 2, 3, 2000, "");
    work(5003, 1002, 0, 2, 0, "");  // verified already, in segment 0 ahead of the work
    exec("INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
         "segmentId) VALUES (950, 11, 6001, 2, 1003, 2, 1)");
    // Rows of chunk 5001 not for this reader now: another job's (with its chunk
    // 5004 in segment 0), the job's on copy 11 (in segment 0), one another
    // reader holds, one this reader verified in an earlier call.
    exec("INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
         "segmentId, Status, streamReaderID) VALUES (951, 10, 5001, 2, 1000, 2, 1, 0, 0), "
         "(951, 10, 5004, 2, 1004, 2, 0, 0, 0), (950, 11, 5001, 2, 1000, 2, 0, 0, 0), "
         "(950, 10, 5001, 2, 1008, 2, 1, 1, 7), (950, 10, 5001, 2, 1009, 2, 1, 2, 3)");
    // Ahead of the reader's row: the next job's reader 3 and a row of reader 3
    // naming a destination, both reserved on the other copy.
    exec("INSERT INTO ArchJobStreamStatus (JobId, SrcCopyId, DestCopyId, StreamReaderId, QuadrelId, SrcRCId) VALUES "
         "(951, 11, 0, 3, 2, 60), (950, 11, 21, 3, 2, 61)");
    readerRow(2, kOtherCopy);  // reserved on the other copy, ahead of the reader
    readerRow(kReader);
    readerRow(4, kOtherCopy);
    reserve(2, 71);

    ReaderHandler realHandler;
    AMStreamReaderInfo reader;
    ASSERT_TRUE(realHandler.getNextChunks(kVerifyJob, kReader, 0, 0, reader));
    EXPECT_TRUE(reader.chunks.empty()) << "a reader without a reservation gets nothing";

    reserve(kReader, 1, kMediaAgent);  // the lowest reservation id there is
    ASSERT_TRUE(realHandler.getNextChunks(kVerifyJob, kReader, 0, 0, reader));
    EXPECT_EQ(reader.streamReaderId, kReader);
    EXPECT_EQ(reader.opType, 12);
    std::vector<AMStreamReaderInfo::ChunkKey> keys;
    for (const auto& [key, chunk] : reader.chunks) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<AMStreamReaderInfo::ChunkKey>{{0, 5001}, {0, 5002}}));
    const AMVolumeChunkInfo& first = reader.chunks.at({0, 5001});
    EXPECT_EQ(first.volumeId, 500);
    EXPECT_EQ(first.chunkPhysicalSize, 4000);
    ASSERT_EQ(first.archFiles.size(), 2u);
    const AMArchFileInfo& file = first.archFiles.at(1001);
    EXPECT_EQ(file.backupJobId, 100);
    EXPECT_EQ(file.appId, 3);
    EXPECT_EQ(file.clientId, 2);
    EXPECT_EQ(file.physicalOffset, 1000);
    EXPECT_EQ(file.logicalOffset, 1500);
    const AMArchFileOffset& offset = file.offsets.at(kPrimary);
    EXPECT_EQ(offset.physicalOffset, 1000);
    EXPECT_EQ(offset.logicalOffset, 1001);
    EXPECT_EQ(offset.flags, AMArchFileOffset::kDedupCopy);
    EXPECT_NE(first.chunkHwEncKey, storedKey);
    EXPECT_EQ(unwrapped(first.chunkHwEncKey), storedKey);
    EXPECT_EQ(reader.chunks.at({0, 5002}).chunkHwEncKey, "");
    EXPECT_EQ(catalog.text("SELECT group_concat(ArchChunkId || ':' || Status || ':' || streamReaderID) FROM (SELECT * "
                           "FROM archChunkToVerify2 WHERE AdminJobId = 950 AND CopyId = 10 ORDER BY ArchChunkId, "
                           "ArchFileId)"),
              "5001:1:3,5001:1:3,5001:1:7,5001:2:3,5002:1:3,5003:2:0");
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkToVerify2 WHERE Status = 0 AND (AdminJobId = 951 OR "
                             "CopyId = 11)"),
              4);
    EXPECT_EQ(catalog.scalar("SELECT SegmentId FROM ArchJobStreamStatus WHERE JobId = 950 AND StreamReaderId = 3"
                             " AND DestCopyId = 0"),
              1);

    ASSERT_TRUE(realHandler.getNextChunks(kVerifyJob, kReader, 0, 0, reader));
    EXPECT_TRUE(reader.chunks.empty()) << "handed out once";
    EXPECT_EQ(catalog.scalar("SELECT Status FROM ArchJobStreamStatus WHERE JobId = 950 AND StreamReaderId = 3"
                             " AND DestCopyId = 0"),
              1)
        << "handing out chunks never marks the reader initialised";
}

// The rows a call yields are those it assigned: rows this reader holds from
// before that differ from them in one column alone (the job, copy, chunk or
// chunk deployment) stay out. A file whose subclient and backup job the
// catalogue no longer holds goes out with zeros in their place: the backup
// job 100 of deployment 1 and job 99 are not its own.
TEST_F(NextChunks, ACallYieldsTheRowsItAssignedAndZerosForWhatIsGone) {
    workRow(5001, 1, 0, 0, kPrimary, 1000);
    exec("UPDATE archChunkToVerify2 SET BackupJobId = 100, appId = 3");
    exec("INSERT INTO JMBkpStats (jobId, quadrelId, appId, servStartDate, servEndDate, fullCycleNum) VALUES "
         "(100, 1, 3, 7, 8, 9), (99, 2, 3, 7, 8, 9)");
    exec("INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
         "segmentId, Status, streamReaderID) VALUES (951, 10, 5001, 2, 1001, 2, 1, 1, 3), "
         "(950, 11, 5001, 2, 1002, 2, 1, 1, 3), (950, 10, 4000, 2, 1003, 2, 1, 1, 3), "
         "(950, 10, 5001, 3, 1004, 2, 1, 1, 3)");
    readerRow(kReader);
    reserve(kReader, 70, kMediaAgent);

    ReaderHandler realHandler;
    AMStreamReaderInfo reader;
    ASSERT_TRUE(realHandler.getNextChunks(kVerifyJob, kReader, 0, 0, reader));
    ASSERT_EQ(reader.chunks.size(), 1u);
    const AMVolumeChunkInfo& chunk = reader.chunks.at({0, 5001});
    ASSERT_EQ(chunk.archFiles.size(), 1u);
    const AMArchFileInfo& file = chunk.archFiles.at(1000);
    EXPECT_EQ(file.backupJobId, 100);
    for (int value : {file.appType, file.clientId, file.fullCycleNum, file.backupStartTime, file.backupEndTime})
        EXPECT_EQ(value, 0);
}

// Each column of a work row, of its subclient and of its backup job holds a
// value of its own and reaches the field of the reader's entry that it fills.
TEST_F(NextChunks, EachColumnOfAWorkRowReachesItsOwnField) {
    subclient(3);
    exec("UPDATE APP_Application SET appTypeId = 34 WHERE id = 3");
    exec("INSERT INTO JMBkpStats (jobId, quadrelId, appId, servStartDate, servEndDate, fullCycleNum) VALUES "
         "(100, 2, 3, 31, 32, 33)");
    exec("INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
         "BackupJobId, appId, segmentId, Status, StreamNum, fileType, archFileCopyFlags, encKeyType, lastChunkNumber, "
         "ChunkNumber, PhysicalOffset, LogicalOffset, PhysicalSize, LogicalSize, VolumeId, MediaId, MediaGroupId, "
         "fileMarkerNo, chunkCreateTime, chunkVersion, chunkPhysicalSize, chunkLogicalSize, extraFlags, "
         "unCompBytesSize) VALUES (950, 10, 5001, 2, 1000, 2, 100, 3, 1, 0, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 500, "
         "17, 18, 19, 20, 21, 22, 23, 64, 25)");
    readerRow(kReader);
    reserve(kReader, 70, kMediaAgent);

    ReaderHandler realHandler;
    AMStreamReaderInfo reader;
    ASSERT_TRUE(realHandler.getNextChunks(kVerifyJob, kReader, 0, 0, reader));
    ASSERT_EQ(reader.chunks.count({0, 5001}), 1u);
    const AMVolumeChunkInfo& chunk = reader.chunks.at({0, 5001});
    ASSERT_EQ(chunk.archFiles.count(1000), 1u);
    const AMArchFileInfo& file = chunk.archFiles.at(1000);
    ASSERT_EQ(file.offsets.count(kPrimary), 1u);
    const AMArchFileOffset& offset = file.offsets.at(kPrimary);
    const struct {
        const char* name;
        long long value, expected;
    } fields[] = {
        {"deployment", chunk.quadrelId, 2},
        {"volume", chunk.volumeId, 500},
        {"file marker", chunk.fileMarkerNo, 19},
        {"chunk created", chunk.chunkCreateTime, 20},
        {"chunk version", chunk.chunkVersion, 21},
        {"chunk physical size", chunk.chunkPhysicalSize, 22},
        {"chunk logical size", chunk.chunkLogicalSize, 23},
        {"chunk flags", chunk.flags, 0},
        {"backup job", file.backupJobId, 100},
        {"backup start", file.backupStartTime, 31},
        {"backup end", file.backupEndTime, 32},
        {"subclient", file.appId, 3},
        {"subclient type", file.appType, 34},
        {"client", file.clientId, 2},
        {"full cycle", file.fullCycleNum, 33},
        {"last chunk number", file.lastChunkNumber, 11},
        {"chunk number", file.chunkNumber, 12},
        {"physical offset", file.physicalOffset, 13},
        {"uncompressed bytes", file.logicalOffset, 25},
        {"physical size", file.physicalSize, 15},
        {"logical size", file.logicalSize, 16},
        {"archive file copy flags", file.archFileCopyFlags, 8},
        {"extra flags with the source key typed", file.extraFlags, 64 | AMArchFileInfo::kSourceKeyTyped},
        {"offset on the copy read", offset.physicalOffset, 13},
        {"logical offset on the copy read", offset.logicalOffset, 14},
    };
    for (const auto& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
}

// A chunk's entry takes its fields from its first archive file by id: read
// through network-attached storage, it is marked for file type 2 only when
// that first file is of type 2.
TEST_F(NextChunks, AChunkTakesItsFieldsFromItsFirstArchiveFile) {
    workRow(5001, 1, 0, 0, kPrimary, 1000);
    workRow(5001, 1, 0, 0, kPrimary, 1001);
    readerRow(kReader);
    reserve(kReader, 70, kMediaAgent);
    exec("INSERT INTO MMDrivePool (DrivePoolId, DrivePoolType) VALUES (80, 3)");
    exec("UPDATE ArchJobStreamStatus SET SrcDrivePoolId = 80");
    for (const auto& [typeTwo, flags] : {std::pair{1000, 0x8}, std::pair{1001, 0}}) {
        SCOPED_TRACE(typeTwo);
        exec("UPDATE archChunkToVerify2 SET Status = 0, streamReaderID = 0, fileType = CASE ArchFileId WHEN " +
             std::to_string(typeTwo) + " THEN 2 ELSE 1 END");
        ReaderHandler realHandler;
        AMStreamReaderInfo reader;
        ASSERT_TRUE(realHandler.getNextChunks(kVerifyJob, kReader, 0, 0, reader));
        ASSERT_EQ(reader.chunks.count({0, 5001}), 1u);
        EXPECT_EQ(reader.chunks.at({0, 5001}).archFiles.size(), 2u);
        EXPECT_EQ(reader.chunks.at({0, 5001}).flags, flags);
    }
}

// A call hands out the first hundred chunks by segment, then volume, then
// chunk id: chunk 5001, first by id, waits when its segment or volume comes
// later.
TEST_F(NextChunks, ALaterSegmentOrVolumeWaitsWhateverTheChunkId) {
    for (long long chunk = 7000; chunk < 7100; ++chunk) workRow(chunk, 1);
    workRow(5001, 1);
    exec("UPDATE archChunkToVerify2 SET VolumeId = 500");
    readerRow(kReader);
    reserve(kReader, 70, kMediaAgent);
    for (const char* column : {"segmentId", "VolumeId"}) {
        SCOPED_TRACE(column);
        exec("UPDATE archChunkToVerify2 SET segmentId = 1, VolumeId = 500, Status = 0, streamReaderID = 0");
        exec(std::string("UPDATE archChunkToVerify2 SET ") + column + " = 900 WHERE ArchChunkId = 5001");
        ReaderHandler realHandler;
        AMStreamReaderInfo reader;
        ASSERT_TRUE(realHandler.getNextChunks(kVerifyJob, kReader, 0, 0, reader));
        EXPECT_EQ(reader.chunks.size(), 100u);
        EXPECT_EQ(reader.chunks.count({0, 5001}), 0u);
    }
    // In one segment and volume the lowest chunk ids go first: chunk 7099 waits.
    exec("UPDATE archChunkToVerify2 SET segmentId = 1, VolumeId = 500, Status = 0, streamReaderID = 0");
    ReaderHandler realHandler;
    AMStreamReaderInfo reader;
    ASSERT_TRUE(realHandler.getNextChunks(kVerifyJob, kReader, 0, 0, reader));
    EXPECT_EQ(reader.chunks.count({0, 5001}), 1u);
    EXPECT_EQ(reader.chunks.count({0, 7099}), 0u);
}

// Chunk 5001 of deployment 2 waits and the chunk of the same id of deployment
// 3 failed before: two chunks, both handed out. With them 102 chunks wait or
// failed: the call takes the first hundred by segment, volume, chunk id and
// deployment, and chunk 4901, first by id but on a later volume, waits, as
// does chunk 5002 of deployment 3 there while that of deployment 2 goes out.
TEST_F(NextChunks, ChunksOfOneIdInTwoDeploymentsAreTwoChunks) {
    for (long long chunk = 4901; chunk < 4999; ++chunk) workRow(chunk, 1);
    workRow(5001, 1);
    exec("INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId,"
         " segmentId, Status) VALUES (950, 10, 5001, 3, 1, 2, 1, 3), (950, 10, 5002, 3, 1, 2, 1, 0)");
    workRow(5002, 1);
    exec("UPDATE archChunkToVerify2 SET VolumeId = CASE WHEN ArchChunkId = 4901 OR (ArchChunkId = 5002 AND"
         " ChunkQuadrelId = 3) THEN 501 ELSE 500 END");
    readerRow(kReader);
    reserve(kReader, 70, kMediaAgent);
    ReaderHandler realHandler;
    AMStreamReaderInfo reader;
    ASSERT_TRUE(realHandler.getNextChunks(kVerifyJob, kReader, 0, 0, reader));
    EXPECT_EQ(catalog.text("SELECT group_concat(ArchChunkId || ':' || ChunkQuadrelId || ':' || Status || ':' ||"
                           " streamReaderID) FROM (SELECT * FROM archChunkToVerify2 WHERE ArchChunkId IN (4901, 5001,"
                           " 5002) ORDER BY ArchChunkId, ChunkQuadrelId)"),
              "4901:2:0:0,5001:2:1:3,5001:3:1:3,5002:2:1:3,5002:3:0:0");
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkToVerify2 WHERE Status = 1"), 100);
}

// A failed look-up of the copy's next rows fails the call: the reader is not
// told that nothing is left.
TEST_F(NextChunks, AFailedLookUpOfTheNextRowsIsAFailure) {
    workRow(5001, 1);
    readerRow(kReader);
    reserve(kReader, 70, kMediaAgent);
    exec("ALTER TABLE archChunkToVerify2 RENAME TO archChunkToVerify2Away");
    ReaderHandler realHandler;
    AMStreamReaderInfo reader;
    EXPECT_FALSE(realHandler.getNextChunks(kVerifyJob, kReader, 0, 0, reader));
    EXPECT_EQ(realHandler.getErrorCode(), 106);
    EXPECT_TRUE(reader.chunks.empty());
}

TEST_F(ScriptedNextChunks, FirstRowsFillTheEntries) {
    zk::test::ProcedureStandIn standIn("AMChunkVerifyGetNextChunks", &scriptedNextChunks);
    handler.reader.srcCopy.drivePoolType = AMCopyReservationInfo::kNASDrivePool;
    handler.reader.srcCopy.dedupeFlags = 0x40000;
    g_rows = {procedureRow(0, 999),
              procedureRow(5001, 1000,
                           {{col::o_backupJobId, 100LL}, {col::o_volumeId, 500LL}, {col::o_fileType, 2LL},
                            {col::o_destAFCopyFlags, 0x8LL}, {col::o_srcEncKeyType, 5LL}, {col::o_extraFlags, 0x10LL},
                            {col::o_physicalOffset, 10LL}, {col::o_logicalOffset, 11LL}, {col::o_unCompBytesSize, 12LL},
                            {col::o_destPhysicalSize, 13LL}, {col::o_destLogicalSize, 14LL}}),
              procedureRow(5001, 1000,
                           {{col::o_backupJobId, 999LL}, {col::o_volumeId, 777LL}, {col::o_physicalOffset, 99LL}}),
              procedureRow(5001, 1001, {{col::o_backupJobId, 101LL}}),
              procedureRow(5002, 1001, {{col::o_fileType, 2LL}})};
    AMStreamReaderInfo reader;
    reader.chunks[{0, 1}].archChunkId = 1;
    ASSERT_TRUE(next(reader));
    ASSERT_EQ(g_calls, (std::vector<DBRowValues>{{950LL, 0LL, 0LL, 3LL, 0LL}}));
    ASSERT_EQ(reader.chunks.size(), 2u);
    const AMVolumeChunkInfo& chunk = reader.chunks.at({0, 5001});
    EXPECT_EQ(chunk.volumeId, 500);
    EXPECT_EQ(chunk.flags, 0x4 | 0x8);
    ASSERT_EQ(chunk.archFiles.size(), 2u);
    const AMArchFileInfo& file = chunk.archFiles.at(1000);
    EXPECT_EQ(file.backupJobId, 100);
    EXPECT_EQ(file.extraFlags, 0x11);
    EXPECT_EQ(file.physicalOffset, 10);
    EXPECT_EQ(file.logicalOffset, 12);
    ASSERT_EQ(file.offsets.size(), 1u);
    const AMArchFileOffset& offset = file.offsets.at(kPrimary);
    EXPECT_EQ(offset.copyId, kPrimary);
    EXPECT_EQ(offset.flags, 0x1);
    EXPECT_EQ(offset.physicalOffset, 10);
    EXPECT_EQ(offset.logicalOffset, 11);
    EXPECT_EQ(chunk.archFiles.at(1001).backupJobId, 101);

    handler.reader.srcCopy.drivePoolType = 1;
    ASSERT_TRUE(next(reader));
    EXPECT_EQ(reader.chunks.at({0, 5002}).flags, 0) << "file type 2 off network-attached storage";
}

TEST_F(ScriptedNextChunks, AReaderTheLookUpDoesNotFindKeepsItsBareRecord) {
    zk::test::ProcedureStandIn standIn("AMChunkVerifyGetNextChunks", &scriptedNextChunks);
    const std::string storedKey = Zkc::wrapKeyToHex(Zkc::getRand(32), false).substr(0, 114);
    handler.absent = true;
    g_rows = {procedureRow(5001, 1000, {{col::o_physicalOffset, 10LL}, {col::o_chunkHwEncKey, storedKey}}),
              procedureRow(5001, 1000, {{col::o_physicalOffset, 20LL}})};
    AMStreamReaderInfo reader;
    ASSERT_TRUE(next(reader));
    EXPECT_EQ(reader.streamReaderId, kReader);
    const AMVolumeChunkInfo& chunk = reader.chunks.at({0, 5001});
    EXPECT_EQ(chunk.chunkHwEncKey, "") << "no media agent, no password, no key";
    EXPECT_EQ(chunk.archFiles.at(1000).offsets.at(0).physicalOffset, 20) << "each row refills copy 0";
}

TEST_F(ScriptedNextChunks, KeysGoOutOnlyUnderTheMediaAgentsOwnPassword) {
    zk::test::ProcedureStandIn standIn("AMChunkVerifyGetNextChunks", &scriptedNextChunks);
    const std::string stored = Zkc::wrapKeyToHex(Zkc::getRand(32), false).substr(0, 114);
    const struct {
        const char* name;
        int mediaAgent;
        std::string key;
        bool converted;
    } cases[] = {
        {"no key", kMediaAgent, "", false},
        {"converted", kMediaAgent, stored, true},
        {"not a key", kMediaAgent, "zz", false},
        {"password does not decipher", 9, stored, false},
        {"no such media agent", 7, stored, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handler.reader.srcCopy.mediaAgentId = c.mediaAgent;
        g_rows = {procedureRow(5001, 1000, {{col::o_chunkHwEncKey, c.key}})};
        AMStreamReaderInfo reader;
        ASSERT_TRUE(next(reader));
        const std::string& sent = reader.chunks.at({0, 5001}).chunkHwEncKey;
        EXPECT_EQ(!sent.empty(), c.converted);
        if (c.converted) {
            EXPECT_EQ(unwrapped(sent), c.key);
        }
    }
}

TEST_F(ScriptedNextChunks, FailuresAndTheirErrorCodes) {
    zk::test::ProcedureStandIn standIn("AMChunkVerifyGetNextChunks", &scriptedNextChunks);
    g_rows = {procedureRow(5001, 1000), procedureRow(5002, 1000), procedureRow(5003, 1000)};

    AMStreamReaderInfo untouched;
    untouched.storagePolicyName = "kept";
    EXPECT_FALSE(next(untouched, 0));
    EXPECT_EQ(untouched.storagePolicyName, "kept");
    EXPECT_TRUE(g_calls.empty());

    // A look-up that fails hands nothing out on an empty record.
    handler.lookUpFails = true;
    AMStreamReaderInfo reader;
    EXPECT_FALSE(next(reader));
    EXPECT_EQ(handler.getErrorCode(), 106);
    EXPECT_EQ(handler.messageId(), 0x3E000007);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(reader.chunks.empty());
    handler.lookUpFails = false;

    zk::db::faults::injectAfter(Point::Fetch, 2, kHardError);
    EXPECT_FALSE(next(reader));
    EXPECT_EQ(handler.getErrorCode(), 106);
    EXPECT_EQ(handler.messageId(), 0x3E000007);
    EXPECT_TRUE(capture.contains("Error in stored procedure AMChunkVerifyGetNextChunks: "));
    EXPECT_EQ(reader.chunks.size(), 2u) << "the chunks read before the error stay";

    // The lock was released: another process takes it, and then this call waits in vain.
    handler.setErrorCode(0);
    zk::test::ForkedHolder holder(jobLockTaker(handler));
    zk::test::FakeClock clock;
    EXPECT_FALSE(next(reader));
    EXPECT_EQ(handler.getErrorCode(), 102);
    EXPECT_EQ(handler.messageId(), 0x3E000003);
    EXPECT_EQ(clock.sleptMillis(), 300000u);
    EXPECT_TRUE(capture.contains("Error in requesting lock on current job"));
    EXPECT_EQ(g_calls.size(), 1u);
}

}  // namespace
}  // namespace verifytest
