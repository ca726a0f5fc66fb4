// A data verification end to end on the fixture's catalogue, the test playing
// the job-side controller and the job's resource manager: initialize of a
// new attempt for the jobs on a medium, a trial and a real reader, its
// reservation on a media agent, the reader's chunks with a hardware key that
// the agent unwraps, a chunk report and per-reader reports (one chunk failing
// once), the periodic pick of a new backup once the populate interval has
// passed on the clock, the completion checks and the attempt end. And a
// dedup-database run, which verifies its store's copy and marks the store.
#include <map>
#include <string>
#include <vector>

#include "catalog/access/IDXSIDBStoreDB.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/crypto/Zkc.h"
#include "tests/chunkhandlers/verifyreports/VerifyReportsKit.h"
#include "tests/chunkhandlers/verifysetup/SetupHandler.h"
#include "tests/support/KeyFiles.h"

namespace verifytest {
namespace {

using verifyreportstest::ChunkReportMsg;
using verifyreportstest::chunkEntry;
using verifyreportstest::ReaderReportMsg;

constexpr int kVerifySelectionOption = 0x4d476cf6;
constexpr int kMediaListOption = 0x10ca0dbc;
constexpr int kMedium = 60;
constexpr int kMediaAgent = 8;
constexpr const char* kPassword = "net-secret";
constexpr long long kDay = 86400;
// Job statuses of the completion check.
constexpr int kRunning = 3, kComplete = 4;
// A read error whose event names the media.
constexpr int kReadError = 30017, kReadErrorEvent = 0x0D0000B6;

using ChunkKey = AMStreamReaderInfo::ChunkKey;

class VerificationRoad : public VerifyTest {
protected:
    VerificationRoad() {
        zk::settings::set("Platform", "HOST_NAME", "cs1");
        ZKArchCheckClient::reset();
        subclient(5);
        backup(1001, 5, now() - 2 * kDay);
        archiveFile(1, 1001, 5, {{7001, 1}, {7002, 2}});
        exec("UPDATE archChunk SET hwEncKey = '" + storedKey + "' WHERE id = 7001");
        exec("UPDATE MMVolume SET MediaId = " + std::to_string(kMedium) + " WHERE VolumeId = 500");
        exec("INSERT INTO APP_Client (id, name, client_password) VALUES (8, 'ma8', '" +
             zk::test::KeyFiles::stored(kPassword) + "')");
        verifyJob();
    }
    ~VerificationRoad() override {
        zk::settings::erase("Platform", "HOST_NAME");
        ZKArchCheckClient::reset();
    }
    static long long now() { return zk::seams::nowSeconds(); }

    std::vector<ChunkKey> nextChunks(int readerId, AMStreamReaderInfo& reader) {
        reader = AMStreamReaderInfo();
        EXPECT_TRUE(handler.getNextChunks(kVerifyJob, readerId, 0, 0, reader));
        std::vector<ChunkKey> keys;
        for (const auto& [key, chunk] : reader.chunks) keys.push_back(key);
        return keys;
    }
    void expectProgress(long long total, long long processed) {
        long long t = -1, p = -1, left = -1;
        EXPECT_TRUE(handler.getJobProgress(kVerifyJob, 0, t, p, left));
        EXPECT_EQ(t, total);
        EXPECT_EQ(p, processed);
        EXPECT_EQ(left, total - processed);
    }
    int completion(bool repopulate = false) {
        int status = 0;
        EXPECT_TRUE(handler.checkForJobCompletion(status, false, repopulate));
        return status;
    }
    long long archiveCheckStatus() const {
        return catalog.scalar("SELECT status FROM archCheckJobStatus WHERE verifyJobId = 950 AND archGrpCopyId = 10");
    }
    // A per-reader report of one chunk.
    bool readerReport(int readerId, long long chunkId, long long errorCode = 0, const char* text = "") {
        ReaderReportMsg report;
        report.reader(static_cast<uint64_t>(readerId), {chunkEntry(chunkId, errorCode, 0, text)});
        const bool done = handler.reportStatus(report.make(), &report.response);
        EXPECT_EQ(report.response.entries[0].status, 0);
        return done;
    }

    zk::test::KeyFiles keyFiles{catalog};
    const std::string storedKey = Zkc::wrapKeyToHex(Zkc::getRand(32), false).substr(0, 114);
};

TEST_F(VerificationRoad, TheJobsOnAMediumAreVerifiedAndANewBackupIsTakenIn) {
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kVerifySelectionOption, 0));
    ASSERT_TRUE(EvTask::seedTaskOptionTexts(kVerifyJob, kMediaListOption, {mediaText(kMedium)}));
    ASSERT_TRUE(handler.initialize(kVerifyJob, AMChunkVerifyHandler::kDataVerification, 0, kVerifyOpType, true));
    EXPECT_EQ(handler.mediaIdList(), (std::vector<uint64_t>{kMedium}));
    EXPECT_EQ(workRows(0), 2);
    expectProgress(2000, 0);

    // A trial leaves no reader behind; then one reader, reserved on the media agent.
    EXPECT_TRUE(handler.isNewStreamReaderPossible(kVerifyJob));
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchJobStreamStatus WHERE JobId = 950"), 0);
    ASSERT_TRUE(handler.createNewReaders(kVerifyJob, 1, false));
    const int readerId = static_cast<int>(
        catalog.scalar("SELECT MIN(StreamReaderId) FROM ArchJobStreamStatus WHERE JobId = 950 AND DestCopyId = 0"));
    ASSERT_GT(readerId, 0);
    reserveReader(readerId, 70, 0, 0, kMediaAgent, 0, kVerifyJob);
    std::map<int, AMStreamReaderInfo> readers;
    ASSERT_TRUE(handler.getAllocatedResources(kVerifyJob, readers));
    ASSERT_EQ(readers.count(readerId), 1u);
    EXPECT_EQ(readers[readerId].srcCopy.copyId, kPrimary);
    EXPECT_EQ(readers[readerId].srcCopy.mediaAgentId, kMediaAgent);
    std::map<int, std::string> agents;
    EXPECT_TRUE(handler.getSourceMediaAgentListByJob(kVerifyJob, 0, agents));
    EXPECT_EQ(agents, (std::map<int, std::string>{{kMediaAgent, "ma8"}}));
    EXPECT_TRUE(handler.getDestinationMediaAgentListByJob(kVerifyJob, 0, agents));
    EXPECT_TRUE(agents.empty());

    // The reader's chunks: the encrypted one's key opens under the agent's password.
    AMStreamReaderInfo reader;
    ASSERT_EQ(nextChunks(readerId, reader), (std::vector<ChunkKey>{{0, 7001}, {0, 7002}}));
    const std::string& sent = reader.chunks.at({0, 7001}).chunkHwEncKey;
    EXPECT_NE(sent, storedKey);
    char unwrapped[1024] = "";
    ASSERT_EQ(AMEncryption::EncryptedKeyToDbKey(kPassword, sent.c_str(), unwrapped, sizeof unwrapped), 0);
    EXPECT_EQ(unwrapped, storedKey);
    EXPECT_EQ(reader.chunks.at({0, 7002}).chunkHwEncKey, "");

    // Chunk 7001 is verified through a chunk report, 7002 fails through a per-reader report.
    ChunkReportMsg verified;
    verified.entry(7001, AM_ChunkHandler_ChunkReportStatus::kSuccess);
    verified.make()->streamReaderId = static_cast<uint64_t>(readerId);
    ASSERT_TRUE(handler.reportStatus(&verified.request, &verified.response));
    EXPECT_EQ(verified.answer(0).status, 0u);
    capture.clear();
    ASSERT_TRUE(readerReport(readerId, 7002, kReadError, "read error"));
    const auto events = capture.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].messageId, kReadErrorEvent);
    EXPECT_EQ(workRows(2), 1);
    EXPECT_EQ(workRows(3), 1);
    expectProgress(2000, 1000);

    // The failed chunk is still to be verified: the job runs on, and the
    // completion check of a job of given media populates nothing.
    EXPECT_EQ(completion(true), kRunning);
    EXPECT_EQ(archiveCheckStatus(), 12);
    EXPECT_EQ(workRows(), 2);
    ASSERT_EQ(nextChunks(readerId, reader), (std::vector<ChunkKey>{{0, 7002}}));
    ASSERT_TRUE(readerReport(readerId, 7002));
    EXPECT_EQ(workRows(2), 2);
    EXPECT_EQ(completion(), kComplete);

    // A backup marked to be verified after the job began is taken in once the
    // populate interval has passed.
    backup(1002, 5, now() - 600);
    archiveFile(2, 1002, 5, {{7003, 1}});
    exec("UPDATE JMJobDataStats SET archCheckStatus = 1 WHERE jobId = 1002");
    // Nothing is left to read, and no new reader is possible: the job's
    // reader limit is reached and its one reader takes the new chunk.
    EXPECT_FALSE(handler.isNewStreamReaderPossible(kVerifyJob));
    EXPECT_EQ(workRows(), 2) << "not before the interval";
    time.setNow(now() + 46 * 60);
    EXPECT_FALSE(handler.isNewStreamReaderPossible(kVerifyJob));
    EXPECT_TRUE(capture.contains("repopulating archChunkToVerify2 table with new backup Jobs data."));
    EXPECT_EQ(workRows(0), 1);
    ASSERT_EQ(nextChunks(readerId, reader), (std::vector<ChunkKey>{{0, 7003}}));
    ASSERT_TRUE(readerReport(readerId, 7003));
    expectProgress(3000, 3000);
    EXPECT_EQ(completion(), kComplete);
    EXPECT_EQ(handler.getJobStatus(), kComplete);

    handler.updateOnAttemptEnd(ZKJobStatus{1}, 0);
    EXPECT_EQ(archiveCheckStatus(), 106);
}

// A dedup-database run: the store's copy is verified whole, the catalogue
// chooses the media agents and the store is marked as under verification.
TEST_F(VerificationRoad, ADedupDatabaseRunMarksItsStore) {
    constexpr int kStore = 7, kSourceStoreOption = 0x0daef5d7, kDdbKindOption = 0x605fd9ed;
    exec("INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId) VALUES (10, 7, 2)");
    exec("INSERT INTO IdxSIDBStore (SIDBStoreId) VALUES (7)");
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kSourceStoreOption, kStore));
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kDdbKindOption, 2));
    ASSERT_TRUE(handler.initialize(kVerifyJob, AMChunkVerifyHandler::kDedupDatabaseRun, 0, kVerifyOpType, true));
    EXPECT_EQ(handler.sourceStoreId(), kStore);
    EXPECT_EQ(workRows(0), 2);
    expectProgress(2000, 0);
    EXPECT_EQ(catalog.scalar("SELECT ExtendedFlags FROM IdxSIDBStore WHERE SIDBStoreId = 7"),
              IDXSIDBStoreDB::kDDBVerificationInProgress);
    // A dedup-database run records no archive-check status.
    EXPECT_EQ(completion(), kRunning);
    handler.updateOnAttemptEnd(ZKJobStatus{1}, 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archCheckJobStatus"), 0);
}

}  // namespace
}  // namespace verifytest
