// The next chunks of a stream reader from scripted procedure rows: the
// reader's record, chunk entries by destination, the fields each level takes,
// data keys stored or re-wrapped once per archive file and copy, the blackout
// refusal, chunk keys for the source media agent, retries, and the job lock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "keys/wraps/AMEncryption.h"
#include "keys/wraps/EncryptionKeyRecords.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBCatalog.h"
#include "platform/db/DBResult.h"
#include "platform/mm/ErrorTrans.h"
#include "platform/seams/Seams.h"
#include "platform/sync/MDLock.h"
#include "tests/chunkhandlers/nextchunks/NextChunksKit.h"
#include "tests/keys/DataKeyTestKit.h"
#include "tests/platform/NamedMutexTestKit.h"
#include "tests/support/KeyFiles.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace nextchunkstest {
namespace {

// These tests call getNextChunks on a NextChunksHandler while a scripted body stands in for
// AMChunkReplicateGetNextChunks. The script lives in globals: g_rows is what a run yields,
// g_runResults says which of the first runs fail, and g_calls and g_timeouts record what was
// asked. The other input is handler.reader, whose destinations decide how the same rows are turned
// into chunk entries, offsets and key work. One handler serves a whole test, so its error code,
// pending reason and reader carry over from call to call unless a test sets them again.
constexpr int kJob = 900;
constexpr int kReader = 3;
constexpr int kCopy = 11;       // a destination copy with a key pair
constexpr int kOtherCopy = 12;  // a copy the reader holds no reservation on
constexpr int kDedupe = 0x40000;
constexpr int kDedupeWholeChunks = 0x100000;
// With this flag on a copy, an archive file that has no key yet gets a new one stored; without it,
// a typed source key is re-wrapped for the copy instead.
constexpr int kOwnKeys = 0x800000;
// linesWith compares this tag exactly, so it has to follow the tag under which getNextChunks logs.
constexpr const char* kTag = "AMChunkReplicateHandler::getNextChunks";

class NextChunks : public zk::test::DataKeyTest {
protected:
    void SetUp() override {
        DataKeyTest::SetUp();
        zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", "5");
        // The script is global to the test program, so rows or run results of an earlier test
        // would otherwise answer this one. TearDown clears it again for the tests that follow.
        resetScript();
        addProvider(1, 1);
        addCopy(kCopy);
        // The pair lets a key stored for this copy be opened again, which is how the data key test
        // checks the length of the key.
        giveOwnerPair(kEntityCopy, kCopy);
        handler.reader = readerOf(kReader, {destination(kCopy)});
    }
    void TearDown() override {
        zk::settings::erase("EventManager", "ARCHIVE_DEBUG_LEVEL");
        resetScript();
        DataKeyTest::TearDown();
    }

    // 6 and 7 are passed through to the procedure as its last two inputs. They differ from each
    // other so that a swap would show in g_calls.
    bool next(AMStreamReaderInfo& reader, int readerId = kReader) {
        return handler.getNextChunks(kJob, readerId, 6, 7, reader);
    }
    // Tag, job and the whole text must match. The count runs over everything logged since the log
    // was last cleared, so in a test that loops over cases it adds up across them.
    long long linesWith(const std::string& text) const {
        long long count = 0;
        for (const auto& line : log.lines())
            if (line.tag == kTag && line.jobId == kJob && line.text == text) ++count;
        return count;
    }

    zk::test::PrivateRunFolder runFolder;
    zk::test::ProcedureStandIn standIn{"AMChunkReplicateGetNextChunks", &scriptedNextChunks};
    NextChunksHandler handler;
};

TEST_F(NextChunks, TheReaderRecordComesFromTheReaderInformation) {
    // The record passed in is deliberately full of another reader's data: id 44, copy 99, chunk 1
    // and a policy name. The call must replace it all, not merge into it.
    AMStreamReaderInfo reader = readerOf(44, {destination(99)});
    reader.chunks[{0, 1}].archChunkId = 1;
    reader.storagePolicyName = "old";
    g_rows = {procedureRow(5001, 1000, kCopy)};
    ASSERT_TRUE(next(reader));
    // The reader information is asked for once, by job and reader alone: policy, copy and status
    // are 0, and the last 0 is markInitialized being false.
    EXPECT_EQ(handler.readerCalls, (std::vector<std::vector<int>>{{kJob, 0, 0, kReader, 0, 0}}));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], (zk::db::DBRowValues{900LL, 0LL, 0LL, 3LL, 0LL, 6LL, 7LL}));
    EXPECT_EQ(g_timeouts, std::vector<int>{handler.getQueryTimeout()});
    // Without this difference the check above would also pass if the handler ran the procedure
    // under the default time-out.
    EXPECT_NE(handler.getQueryTimeout(), zk::db::defaultQueryTimeout());
    EXPECT_EQ(reader.streamReaderId, kReader);
    EXPECT_EQ(reader.storagePolicyName, "");
    EXPECT_EQ(reader.destCopies.count(99), 0u);
    ASSERT_EQ(reader.chunks.size(), 1u);
    EXPECT_EQ(reader.chunks.begin()->first, (AMStreamReaderInfo::ChunkKey{0, 5001}));

    // A reader the catalogue does not know: its minimal entry, and rows without offsets.
    handler.absent = true;
    ASSERT_TRUE(next(reader));
    // The script cleared the reader map, so the entry is a default one with id 0, and the id 3
    // left by the call before must be gone.
    EXPECT_EQ(reader.streamReaderId, 0);
    EXPECT_TRUE(reader.chunks.at({0, 5001}).archFiles.at(1000).offsets.empty());
}

// The first half of a chunk key is the archive file id when the destination deduplicates, and 0
// otherwise. The three rows of chunk 5001 thus become three entries of one file each under
// kDedupe, but a single entry {0, 5001} holding three files without it, or when kDedupeWholeChunks
// is set as well.
TEST_F(NextChunks, ChunkEntriesFollowTheDestinationsDedupeFlags) {
    struct Case {
        const char* name;
        int dedupeFlags;
        std::vector<AMStreamReaderInfo::ChunkKey> keys;
    } const cases[] = {
        {"no dedup", 0, {{0, 5001}}},
        {"dedup", kDedupe, {{1000, 5001}, {1001, 5001}, {1002, 5001}}},
        {"dedup with another flag", kDedupe | 0x1, {{1000, 5001}, {1001, 5001}, {1002, 5001}}},
        {"dedup of whole chunks", kDedupe | kDedupeWholeChunks, {{0, 5001}}},
    };
    g_rows = {procedureRow(5001, 1000, kCopy), procedureRow(5001, 1001, kCopy), procedureRow(5001, 1002, kCopy)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handler.reader = readerOf(kReader, {destination(kCopy, c.dedupeFlags)});
        AMStreamReaderInfo reader;
        ASSERT_TRUE(next(reader));
        // Keys are collected in the order the chunks are walked, so a case must list its expected
        // keys in that order.
        std::vector<AMStreamReaderInfo::ChunkKey> keys;
        size_t files = 0;
        for (const auto& [key, chunk] : reader.chunks) {
            keys.push_back(key);
            files += chunk.archFiles.size();
            for (const auto& [id, file] : chunk.archFiles) EXPECT_EQ(file.offsets.size(), 1u) << id;
        }
        EXPECT_EQ(keys, c.keys);
        // However the entries are split, each of the three rows must end up as one archive file,
        // with none lost or doubled.
        EXPECT_EQ(files, 3u);
    }
}

// Two rows share chunk 5001, file 1000 and copy 11. The first fixes the chunk and file fields
// (volume 500, job 100, chunk number 2), and 777, 999 and 9 of the second are ignored. The offsets
// go the other way: 100 and 110 are overwritten by 200 and 220.
TEST_F(NextChunks, FirstRowsFillTheEntriesAndTheLastRowTheOffsets) {
    handler.reader = readerOf(kReader, {destination(kCopy, kDedupe | kDedupeWholeChunks, 0, 3, 128, 2)});
    handler.reader.srcCopy.drivePoolType = AMCopyReservationInfo::kNASDrivePool;
    g_rows = {procedureRow(5001, 1000, kCopy,
                           {{col::o_backupJobId, 100LL}, {col::o_volumeId, 500LL}, {col::o_fileType, 2LL},
                            {col::o_destAFCopyFlags, 0x8LL}, {col::o_srcEncKeyType, 5LL}, {col::o_extraFlags, 0x10LL},
                            {col::o_chunkPhysicalSize, 4000LL}, {col::o_chunkNumber, 2LL},
                            {col::o_destPhysicalSize, 100LL}, {col::o_destLogicalSize, 110LL}}),
              procedureRow(5001, 1000, kCopy,
                           {{col::o_backupJobId, 999LL}, {col::o_volumeId, 777LL}, {col::o_chunkNumber, 9LL},
                            {col::o_destPhysicalSize, 200LL}, {col::o_destLogicalSize, 220LL}}),
              procedureRow(5001, 1001, kOtherCopy, {{col::o_backupJobId, 101LL}})};
    AMStreamReaderInfo reader;
    ASSERT_TRUE(next(reader));
    ASSERT_EQ(reader.chunks.size(), 1u);
    const AMVolumeChunkInfo& chunk = reader.chunks.at({0, 5001});
    EXPECT_EQ(chunk.archChunkId, 5001);
    EXPECT_EQ(chunk.quadrelId, 2);
    EXPECT_EQ(chunk.volumeId, 500);
    EXPECT_EQ(chunk.chunkPhysicalSize, 4000);
    // 0x4 comes from flag 0x8 of the archive file's copy on the destination, 0x8 from file type 2
    // read through the source's NAS pool.
    EXPECT_EQ(chunk.flags, 0x4 | 0x8);
    const AMArchFileInfo& file = chunk.archFiles.at(1000);
    EXPECT_EQ(file.backupJobId, 100);
    EXPECT_EQ(file.chunkNumber, 2);
    // 0x10 is the row's own flag; 0x1 is added because the source key has a type (5).
    EXPECT_EQ(file.extraFlags, 0x11);
    ASSERT_EQ(file.offsets.size(), 1u);
    const AMArchFileOffset& offset = file.offsets.at(kCopy);
    EXPECT_EQ(offset.copyId, kCopy);
    EXPECT_EQ(offset.encType, 3);
    EXPECT_EQ(offset.encKeyLen, 128);
    // What the destination already holds of the file, as its physical and logical size, becomes
    // the offset at which copying goes on.
    EXPECT_EQ(offset.physicalOffset, 200);
    EXPECT_EQ(offset.logicalOffset, 220);
    EXPECT_EQ(offset.flags, 0x1 | 0x2);  // a dedup copy that multiplexes
    // A row of a copy the reader holds no reservation on: its archive file, no offset.
    EXPECT_EQ(chunk.archFiles.at(1001).backupJobId, 101);
    EXPECT_TRUE(chunk.archFiles.at(1001).offsets.empty());

    // File type 2 marks the chunk only through a NAS pool (the source's or a destination's).
    handler.reader.srcCopy.drivePoolType = 0;
    ASSERT_TRUE(next(reader));
    EXPECT_EQ(reader.chunks.at({0, 5001}).flags, 0x4);
    // The NAS pool belongs to copy 12 while the row of file type 2 is for copy 11: a NAS pool on
    // any destination of the reader is enough, not just on the row's own.
    handler.reader.destCopies[kOtherCopy] =
        destination(kOtherCopy, 0, 0, 0, 0, 0, AMCopyReservationInfo::kNASDrivePool);
    ASSERT_TRUE(next(reader));
    EXPECT_EQ(reader.chunks.at({0, 5001}).flags, 0x4 | 0x8);

    // A neighbouring flag of the archive file copy marks no chunk, and a source key of type 0 no file.
    g_rows = {procedureRow(5001, 1000, kCopy, {{col::o_destAFCopyFlags, 0x1LL}, {col::o_srcEncKeyType, 0LL}})};
    AMStreamReaderInfo plain;
    ASSERT_TRUE(next(plain));
    EXPECT_EQ(plain.chunks.at({0, 5001}).flags, 0);
    EXPECT_EQ(plain.chunks.at({0, 5001}).archFiles.at(1000).extraFlags, 0);

    // A copy that multiplexes without deduplicating marks its offset with 0x2 alone.
    handler.reader = readerOf(kReader, {destination(kCopy, 0, 0, 0, 0, 2)});
    AMStreamReaderInfo multiplexed;
    ASSERT_TRUE(next(multiplexed));
    EXPECT_EQ(multiplexed.chunks.at({0, 5001}).archFiles.at(1000).offsets.at(kCopy).flags, 0x2);
    // A dedup copy that does not multiplex marks its offset with 0x1 alone.
    handler.reader = readerOf(kReader, {destination(kCopy, kDedupe | kDedupeWholeChunks)});
    AMStreamReaderInfo single;
    ASSERT_TRUE(next(single));
    EXPECT_EQ(single.chunks.at({0, 5001}).archFiles.at(1000).offsets.at(kCopy).flags, 0x1);
}

// No archive file copy is added to the catalogue in this test, and the re-wrap cases end in error
// 30078, so that code shows that a re-wrap was tried. Stores are counted by the recorded calls of
// archSaveEncKey instead.
TEST_F(NextChunks, DataKeysAreStoredOrRewrappedOncePerArchiveFileAndCopy) {
    zk::test::ProcedureStandIn saveKey("archSaveEncKey", &zk::test::recordingBody);
    struct Case {
        const char* name;
        int copyFlags, encType, keyLen, keyCreated, srcKeyType, destKeyType, destCopyFlags;
        long long saveAnswer;
        bool result;
        size_t saves;
        int errorCode;
        int messageId;
    } const cases[] = {
        {"new key for each archive file", kOwnKeys, 3, 256, 0, 0, 0, 0, 0, true, 2, 0, 0},
        {"key already made", kOwnKeys, 3, 256, 1, 0, 0, 0, 0, true, 0, 0, 0},
        {"no encryption", kOwnKeys, 0, 0, 0, 5, 0, 0, 0, true, 0, 0, 0},
        {"192 bits give no key type: re-wrap", kOwnKeys, 3, 192, 0, 5, 5, 0, 0, false, 0, 30078, 0x3E000A28},
        {"copy without keys of its own: re-wrap", 0, 3, 256, 0, 5, 5, 0, 0, false, 0, 30078, 0x3E000A28},
        {"another copy flag: re-wrap", 0x1, 3, 256, 0, 5, 5, 0, 0, false, 0, 30078, 0x3E000A28},
        {"already re-wrapped", 0, 3, 256, 0, 5, 5, 0x1000, 0, true, 0, 0, 0},
        {"another archive file copy flag: re-wrap", 0, 3, 256, 0, 5, 5, 0x1, 0, false, 0, 30078, 0x3E000A28},
        {"source key without type", 0, 3, 256, 0, 0, 5, 0, 0, true, 0, 0, 0},
        {"store fails", kOwnKeys, 3, 256, 0, 0, 0, 0, -1, false, 1, 106, 0x3E000007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zk::test::g_recordedInputs.clear();
        zk::test::g_recordedAnswer = {c.saveAnswer};
        handler.setErrorCode(0);
        // Setting the id also drops the arguments left by the case before; otherwise the count of
        // one expected for cases without an error would grow from case to case.
        handler.setMessageId(0);
        handler.addMessageArgument(7);  // of an earlier reason
        handler.reader = readerOf(kReader, {destination(kCopy, 0, c.copyFlags, c.encType, c.keyLen)});
        const std::initializer_list<std::pair<std::size_t, zk::db::DBValue>> keyColumns = {
            {col::o_encKeyCreated, static_cast<long long>(c.keyCreated)},
            {col::o_srcEncKeyType, static_cast<long long>(c.srcKeyType)},
            {col::o_destEncKeyType, static_cast<long long>(c.destKeyType)},
            {col::o_destAFCopyFlags, static_cast<long long>(c.destCopyFlags)}};
        // Three rows hold only two archive files, as file 1000 lies in chunks 5001 and 5002. A new
        // key is therefore stored twice, not three times. When the first store fails, key work
        // stops: one call is recorded and file 1001 is not tried.
        g_rows = {procedureRow(5001, 1000, kCopy, keyColumns), procedureRow(5002, 1000, kCopy, keyColumns),
                  procedureRow(5002, 1001, kCopy, keyColumns)};
        AMStreamReaderInfo reader;
        EXPECT_EQ(next(reader), c.result);
        EXPECT_EQ(zk::test::g_recordedInputs.size(), c.saves);
        for (const zk::db::DBRowValues& inputs : zk::test::g_recordedInputs) {
            EXPECT_EQ(zk::db::asInt64(inputs[1]), 2);  // the archive file's deployment
            EXPECT_EQ(zk::db::asInt64(inputs[2]), kCopy);
            EXPECT_EQ(zk::db::asInt64(inputs[3]), kReader);
            EXPECT_EQ(zk::db::asInt64(inputs[6]), 5);  // AES 256
            // The key made is as long as the copy's keys: it opens under the copy's pair to 256 bits.
            ZkcBucket key;
            // Input 7 is the wrapped key as text, and input 5 tells the decryption how it was
            // wrapped. Opening it proves that the stored key is usable with the copy's pair, not
            // merely present.
            ASSERT_EQ(AMEncryption().getCopyRSADecryptedKey(kCopy, Zkc::unWrapKey(zk::db::asText(inputs[7])), key, kJob,
                                                            static_cast<int>(zk::db::asInt64(inputs[5]))),
                      0);
            EXPECT_EQ(key.getSize(), 32u);
        }
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        EXPECT_EQ(handler.messageId(), c.messageId);
        EXPECT_EQ(handler.messageArguments(), c.messageId ? 0u : 1u) << "a new reason keeps no argument of the old";
        // A key failure makes the call return false but does not empty the reader, so a caller has
        // to go by the result and not by whether chunks are there.
        EXPECT_FALSE(reader.chunks.empty());
    }

    // Two destinations of the same encryption each store the archive file's key.
    addCopy(kOtherCopy);
    giveOwnerPair(kEntityCopy, kOtherCopy);
    zk::test::g_recordedInputs.clear();
    // The last case left -1 as the answer, which would make the first store here fail.
    zk::test::g_recordedAnswer = {0LL};
    handler.reader = readerOf(kReader, {destination(kCopy, 0, kOwnKeys, 3, 256), destination(kOtherCopy, 0, kOwnKeys, 3, 256)});
    // The same archive file goes to both copies, so remembering finished keys by archive file
    // alone would leave copy 12 without one.
    g_rows = {procedureRow(5001, 1000, kCopy), procedureRow(5001, 1000, kOtherCopy)};
    AMStreamReaderInfo twoCopies;
    EXPECT_TRUE(next(twoCopies));
    std::vector<long long> storedFor;
    for (const zk::db::DBRowValues& inputs : zk::test::g_recordedInputs) storedFor.push_back(zk::db::asInt64(inputs[2]));
    EXPECT_EQ(storedFor, (std::vector<long long>{kCopy, kOtherCopy}));
    zk::test::g_recordedAnswer.clear();
    // Counts over the whole test: file 1001 is stored only in the first case, since the failing
    // store stops at file 1000.
    EXPECT_EQ(linesWith("Saving enc Keys to DB for archFileId [1001], quadrelId [2], copyId[11]"), 1);
    EXPECT_EQ(linesWith("Failed to save enc keys to DB for archFileId [1000], quadrelId [2], copyId[11]"), 1);
    // One line for each of the four re-wrap cases, although file 1000 has two rows in each: a
    // failed re-wrap ends the key work of the call.
    EXPECT_EQ(linesWith("Failed to adjust data keys based on copyRSA for AF[1000] QDId[2] CopyId[11]"), 4);
}

// The key-provider question of every re-wrap, passed on to the catalogue's body.
zk::db::ProcBody g_encryptionInfoBody = nullptr;
std::vector<zk::db::DBRowValues> g_encryptionInfoCalls;
// Needs g_encryptionInfoBody to be set first, as it calls through it. Passing the call on leaves
// the catalogue's answer unchanged, so recording does not alter the re-wrap.
int recordedEncryptionInfo(zk::db::ProcCall& call) {
    g_encryptionInfoCalls.push_back(call.inputs());
    return g_encryptionInfoBody(call);
}

// A destination key wrapped for the reader's source copy is opened with the
// source copy's pair and wrapped for the destination copy. A re-wrap that
// worked is not run again for its archive file and copy in the call, also
// when it found nothing to do (a client-wrapped key stays the client's).
TEST_F(NextChunks, ARewrapThatWorkedWrapsForTheDestinationOncePerArchiveFile) {
    constexpr int kSource = 10;  // the reader's source copy
    addCopy(kSource);
    giveOwnerPair(kEntityCopy, kSource);
    ZkcBucket sourceWrapped = Zkc::getRand(32);
    int encRSA = 0;
    // The random key is encrypted in place, so from here on sourceWrapped holds the key wrapped
    // under the source copy's pair.
    ASSERT_EQ(AMEncryption().getCopyRSAEncryptedKey(kSource, sourceWrapped, encRSA, kJob), 0);
    addArchFileCopy(1000, 50, kCopy, kEncRSASourceCopy, Zkc::wrapKeyToHex(sourceWrapped, false));
    addArchFileCopy(1001, 50, kCopy, kEncRSAClient, "00");
    const std::initializer_list<std::pair<std::size_t, zk::db::DBValue>> rewrap = {
        {col::o_srcEncKeyType, 5LL}, {col::o_destEncKeyType, 5LL}};
    handler.reader = readerOf(kReader, {destination(kCopy, 0, 0, 3, 256)});

    // Both rows keep o_destAFCopyFlags at 0 even after the first re-wrap has set 0x1000 in the
    // catalogue, so what spares the second row is the call's own memory of finished files.
    g_rows = {procedureRow(5001, 1000, kCopy, rewrap), procedureRow(5002, 1000, kCopy, rewrap)};
    AMStreamReaderInfo reader;
    EXPECT_TRUE(next(reader));
    EXPECT_EQ(handler.getErrorCode(), 0);
    EXPECT_EQ(catalog.scalar("SELECT flags FROM archFileCopy WHERE archFileId = 1000 AND archCopyId = 11"), 0x1000);
    // The kind of wrapping changes along with the key; were it left at the source copy's, later
    // readers would open the key with the wrong pair.
    EXPECT_EQ(catalog.scalar("SELECT encRSA FROM archFileCopy WHERE archFileId = 1000 AND archCopyId = 11"),
              kEncRSACopy);
    EXPECT_TRUE(log.contains("Retreive Source CopyRSA Decrypted Key for copy[10] AFId[1000]"));
    EXPECT_TRUE(log.contains("Retreive destination CopyRSA Encrypted Key for copy[11] AFId[1000]"));

    g_encryptionInfoBody = zk::db::findProcedure("archCopyEncryptionInfo");
    zk::test::ProcedureStandIn encryptionInfo("archCopyEncryptionInfo", &recordedEncryptionInfo);
    g_encryptionInfoCalls.clear();
    g_rows = {procedureRow(5003, 1001, kCopy, rewrap), procedureRow(5004, 1001, kCopy, rewrap)};
    EXPECT_TRUE(next(reader));
    // Rows for chunks 5003 and 5004 lead to one question about copy 11, so a re-wrap that changed
    // nothing also counts as done.
    EXPECT_EQ(g_encryptionInfoCalls, (std::vector<zk::db::DBRowValues>{{11LL, 0LL, std::string()}}));
    EXPECT_EQ(catalog.scalar("SELECT flags FROM archFileCopy WHERE archFileId = 1001"), 0);
}

// A row with chunk id 0 adds no entry and does not end the reading: the row after it still gives
// chunk 5001, and the call returns true.
TEST_F(NextChunks, ARowWithoutAChunkCarriesTheBlackoutRefusal) {
    struct Case {
        const char* name;
        long long refusal;
        int errorCode;
        int messageId;
    } const cases[] = {
        {"refusal code", 5, 5, ErrorTrans::getEvEventErrorCodeID(5)},
        {"no refusal", 0, 77, 0x77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // 77 and 0x77 are markers from before the call. With refusal 0 both must survive, which
        // shows that only a code above 0 touches the error and the pending reason.
        handler.setErrorCode(77);
        handler.setMessageId(0x77);
        g_rows = {procedureRow(0, 0, 0, {{col::o_errorCode, c.refusal}}), procedureRow(5001, 1000, kCopy)};
        AMStreamReaderInfo reader;
        ASSERT_TRUE(next(reader));
        EXPECT_EQ(reader.chunks.size(), 1u);
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        EXPECT_EQ(handler.messageId(), c.messageId);
        EXPECT_EQ(linesWith("The blackout window prevents the job from running right now."), c.refusal > 0 ? 1 : 0);
    }
}

TEST_F(NextChunks, ChunkKeysGoOutOnlyUnderTheSourceMediaAgentsPassword) {
    // Client 8 has a password in stored form, client 9 one that cannot be deciphered, and client 7
    // is left out, so each way of lacking a password has its case.
    ASSERT_EQ(catalog.exec("INSERT INTO APP_Client (id, name, client_password) VALUES (8, 'ma8', '" +
                           zk::test::KeyFiles::stored("net-secret") + "'), (9, 'ma9', 'not-stored-form')"),
              0);
    const std::string stored = Zkc::wrapKeyToHex(Zkc::getRand(32), false).substr(0, 114);
    struct Case {
        const char* name;
        int mediaAgent;
        std::string key;
        bool converted;
    } const cases[] = {
        {"no key", 8, "", false},
        {"converted", 8, stored, true},
        {"not a key", 8, "zz", false},
        {"password does not decipher", 9, stored, false},
        {"no such media agent", 7, stored, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handler.reader.srcCopy.mediaAgentId = c.mediaAgent;
        g_rows = {procedureRow(5001, 1000, kCopy, {{col::o_chunkHwEncKey, c.key}})};
        AMStreamReaderInfo reader;
        ASSERT_TRUE(next(reader));
        const std::string& sent = reader.chunks.at({0, 5001}).chunkHwEncKey;
        // A key that cannot be converted is left empty, never sent as the catalogue stores it, and
        // the chunk itself still goes out with a successful result.
        EXPECT_EQ(!sent.empty(), c.converted);
        if (!c.converted) continue;
        char back[1024] = "";
        // Converting back with media agent 8's password must give the stored text again, which
        // proves that the key was sent under that password.
        ASSERT_EQ(AMEncryption::EncryptedKeyToDbKey("net-secret", sent.c_str(), back, sizeof(back)), 0);
        EXPECT_EQ(back, c.key);
    }
}

TEST_F(NextChunks, LockTimeOutsAreRunAgainAfterAPause) {
    std::vector<uint64_t> sleeps;
    zk::seams::setSleeper([&sleeps](uint64_t ms) { sleeps.push_back(ms); });
    // The random number is fixed at 9999 so that the pause is the same each time, 14999 ms; the
    // sleeper above only notes it and the test does not wait.
    zk::seams::setRandom([] { return 4999u + 5000u; });
    struct Case {
        const char* name;
        std::vector<int> runResults;
        size_t runs;
        bool result;
    } const cases[] = {
        {"busy once", {zk::db::DB_BUSY}, 2, true},
        {"1000 on every run", {1000, 1000, 1000, 1000}, 4, false},
        {"1011 on every run", {1011, 1011, 1011, 1011}, 4, false},
        {"1012 on every run", {1012, 1012, 1012, 1012}, 4, false},
        {"busy on every run", {1025, 1025, 1025, 1025}, 4, false},
        {"not retryable", {2005}, 1, false},
    };
    g_rows = {procedureRow(5001, 1000, kCopy)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script picks a run's result by the number of calls recorded so far. Without this
        // clearing, later cases would index past their results and every run would succeed.
        g_calls.clear();
        sleeps.clear();
        g_runResults = c.runResults;
        handler.setErrorCode(0);
        AMStreamReaderInfo reader;
        EXPECT_EQ(next(reader), c.result);
        EXPECT_EQ(g_calls.size(), c.runs);
        const size_t failedRuns = c.result ? c.runs - 1 : c.runs;
        const bool retryable = c.runs > 1 || c.result;
        // Each retryable failure is followed by a pause, the last one too: four failed runs give
        // four pauses, "busy once" gives one, and code 2005 gives none.
        EXPECT_EQ(sleeps, std::vector<uint64_t>(retryable ? failedRuns : 0, 14999));
        // A later run that works does not clear the error: "busy once" returns true with 106 still
        // set, so the code alone does not mean that the call failed.
        EXPECT_EQ(handler.getErrorCode(), 106);
        EXPECT_EQ(handler.messageId(), 0x3E000007);
        EXPECT_EQ(reader.chunks.size(), c.result ? 1u : 0u);
    }
}

TEST_F(NextChunks, ReaderZeroAndAJobLockedElsewhere) {
    log.clear();
    handler.setErrorCode(77);
    AMStreamReaderInfo reader;
    // Reader 0 is turned away before anything else happens: no reader lookup, no procedure call,
    // no log line, and the earlier error code 77 stays.
    EXPECT_FALSE(next(reader, 0));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(handler.readerCalls.empty());
    EXPECT_EQ(handler.getErrorCode(), 77);
    EXPECT_TRUE(log.lines().empty());

    zk::test::FakeClock clock;
    NextChunksHandler other;
    // The callback takes the job's lock and returns the function that gives it back, or an empty
    // one if the lock was not obtained. It refers to the handler declared just above, which
    // therefore has to outlive the holder.
    zk::test::ForkedHolder holder([&other] {
        MDLock* lock = other.lockJob("child", kJob, "", 0);
        if (!lock) return std::function<void()>();
        return std::function<void()>([&other, lock] { other.unlockJob(lock, "child", 0, "", 0); });
    });
    g_rows = {procedureRow(5001, 1000, kCopy)};
    EXPECT_FALSE(next(reader));
    // The lock comes before the procedure, so a call that cannot get it has assigned no work rows
    // to the reader.
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(handler.getErrorCode(), 0x10000000);
    EXPECT_EQ(handler.messageId(), 0x10000000);
    EXPECT_EQ(linesWith("Error in requesting lock on current job"), 1);
    holder.release();
    // The same handler succeeds once the lock is free, so the refused call left nothing behind
    // that blocks the next.
    EXPECT_TRUE(next(reader));
    EXPECT_EQ(reader.chunks.size(), 1u);
}

}  // namespace
}  // namespace nextchunkstest
