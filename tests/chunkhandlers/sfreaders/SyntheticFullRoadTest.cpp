// A synthetic full end to end on the fixture's catalogue, the test playing the
// job-side controller and the job's resource manager: a full and an
// incremental backup of the subclient, the full on the primary copy and the
// incremental only on a second copy, are read for the job's target copy.
// initialize of a new attempt takes the destination from the target copy list
// and populates each source copy (the second one's status update failing
// once, which a later population retries); a trial and a real reader, its
// reservation with two destination copies, the reader's chunks (one chunk
// holding two archive files), a report of failed chunks (the source failing,
// one destination failing, a procedure failure on one destination), the
// completion checks, the progress and the media agents of the job, and the
// reader operations of another process's turn.
#include <map>
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/ChunkReportRequest.h"
#include "tests/chunkhandlers/sfreaders/SFReadersKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace sftest {
namespace {

using chunkreporttest::ChunkReportRequest;
using zk::db::faults::Point;
using ChunkKey = AMStreamReaderInfo::ChunkKey;
using Report = AM_ChunkHandler_CopyStreamReport110Msg;

constexpr int kTarget = 7, kSecondTarget = 9;
constexpr long long kDay = 86400;
constexpr int kFull = 1, kIncremental = 2;
constexpr int kSourceAgent = 21, kTargetAgent = 22, kSecondTargetAgent = 23;
constexpr int kReadError = 30017;
constexpr int kStatusUpdateRetried = 132, kStatusUpdateRetriedMessage = 0x50000094;
constexpr int kAgedDataSkipped = 0x0D0000B1;
// Job statuses of the completion check.
constexpr int kWorkRemains = 3, kJobDone = 4;

class RoadHandler : public ReaderHandler {
public:
    int destinationCopy() const { return m_archCopyId; }
};

// The insert of the second source copy cannot update its chunks' status once;
// every other insert is the catalogue's own.
zk::db::ProcBody g_realInsert = nullptr;
bool g_secondSourceRefused = false;

int insertRefusingTheSecondSourceOnce(zk::db::ProcCall& call) {
    if (call.intInput(2) == kSecondSource && !g_secondSourceRefused) {
        g_secondSourceRefused = true;
        call.yield({static_cast<long long>(kStatusUpdateRetried), 0LL});
        return 0;
    }
    return g_realInsert(call);
}

class SyntheticFullRoad : public SFTest {
protected:
    SyntheticFullRoad() {
        copy(kSecondSource, kSyncCopy, kPrimary);
        copy(kTarget, kSyncCopy, kPrimary);
        copy(kSecondTarget, kSyncCopy, kPrimary);
        syntheticFullJob("7:9");
        backup(1001, kSFApp, now() - 2 * kDay, kFull);
        archiveFile(1, 1001, kSFApp, {{7001, 1}, {7002, 2}});
        archiveFile(3, 1001, kSFApp, {{7001, 1}});
        backup(1002, kSFApp, now() - kDay, kIncremental);
        archiveFile(2, 1002, kSFApp, {{8001, 1}}, kSecondSource);
        exec("UPDATE APP_Application SET subclientName = 'nightly' WHERE id = 70");
        exec("INSERT INTO APP_Client (id, name) VALUES (21, 'ma21'), (22, 'ma22'), (23, 'ma23')");
        exec("INSERT INTO MMResourceToJob (JobId_l) VALUES (960)");
        g_secondSourceRefused = false;
        g_realInsert = zk::db::replaceProcedure("archChunkToSFInsert", &insertRefusingTheSecondSourceOnce);
    }
    ~SyntheticFullRoad() override {
        zk::db::replaceProcedure("archChunkToSFInsert", g_realInsert);
        zk::test::g_recordedAnswer.clear();
        zk::test::g_recordedInputs.clear();
    }

    static long long now() { return zk::seams::nowSeconds(); }
    // The job's work rows ("archive file:chunk:source copy:status").
    std::string work() const {
        return catalog.text("SELECT group_concat(ArchFileId || ':' || ArchChunkId || ':' || SrcCopyId || ':' || Status)"
                            " FROM (SELECT * FROM ArchChunkToReplicate WHERE AdminJobId = 960 AND DestCopyId = 7"
                            " ORDER BY ArchFileId, ArchChunkId)");
    }
    std::vector<ChunkKey> nextChunks(int readerId, AMStreamReaderInfo& reader) {
        reader = AMStreamReaderInfo();
        EXPECT_TRUE(handler.getNextChunks(kSFJob, readerId, 0, 0, reader));
        std::vector<ChunkKey> keys;
        for (const auto& [key, chunk] : reader.chunks) keys.push_back(key);
        return keys;
    }
    int newReader(int readersBefore) {
        EXPECT_TRUE(handler.isNewStreamReaderPossible(kSFJob));
        EXPECT_TRUE(handler.createNewReaders(kSFJob, 1, false));
        return readersBefore + 1;
    }
    int completion(bool repopulate = false) {
        int status = 0;
        EXPECT_TRUE(handler.checkForJobCompletion(status, false, repopulate));
        return status;
    }
    void expectProgress(long long total, long long processed) {
        long long t = -1, p = -1, left = -1;
        EXPECT_TRUE(handler.getJobProgress(kSFJob, 0, t, p, left));
        EXPECT_EQ(t, total);
        EXPECT_EQ(p, processed);
        EXPECT_EQ(left, total - processed);
    }
    static Report side(uint64_t copyId, uint64_t stream, uint64_t errorCode = 0) {
        Report report;
        report.copyId = copyId;
        report.streamNum = stream;
        report.failureValue2 = errorCode;
        return report;
    }

    RoadHandler handler;
};

TEST_F(SyntheticFullRoad, TheSubclientsBackupsAreReadFromTwoSourceCopiesForTheTargetCopy) {
    ASSERT_TRUE(handler.initialize(kSFJob, 0, 0, kBackupOpType, true));
    EXPECT_EQ(handler.destinationCopy(), kTarget);
    EXPECT_TRUE(handler.isInitialized());
    std::vector<int> sources;
    for (const auto& [copyId, info] : handler.copyInfoMap()) sources.push_back(copyId);
    EXPECT_EQ(sources, (std::vector<int>{kPrimary, kSecondSource}));
    EXPECT_EQ(handler.messageId(), kStatusUpdateRetriedMessage);
    EXPECT_TRUE(capture.contains("will be retried soon"));
    EXPECT_EQ(work(), "1:7001:10:0,1:7002:10:0,3:7001:10:0") << "the second source copy waits for a later population";

    // A trial leaves no reader behind; then a reader of the primary copy,
    // which the resource manager reserves for the target copies.
    const int reader = newReader(0);
    exec("INSERT INTO ArchJobStreamStatus (JobId, SrcCopyId, DestCopyId, StreamReaderId, QuadrelId) VALUES "
         "(960, 10, 9, " + std::to_string(reader) + ", 2)");
    reserveReader(reader, 70, 80, kTarget, kSourceAgent, kTargetAgent, kSFJob);
    reserveReader(reader, 70, 81, kSecondTarget, kSourceAgent, kSecondTargetAgent, kSFJob);
    std::map<int, AMStreamReaderInfo> readers;
    ASSERT_TRUE(handler.getAllocatedResources(kSFJob, readers));
    ASSERT_EQ(readers.count(reader), 1u);
    EXPECT_EQ(readers[reader].opType, 7);
    EXPECT_EQ(readers[reader].srcCopy.copyId, kPrimary);
    ASSERT_EQ(readers[reader].destCopies.size(), 2u);
    EXPECT_EQ(readers[reader].destCopies.at(kSecondTarget).srcRCId, 70);
    EXPECT_FALSE(handler.isReaderAvailableForReservation(kSFJob));

    // The media agents of the job's readers, by side.
    std::map<int, std::string> agents;
    EXPECT_TRUE(handler.getSourceMediaAgentListByJob(kSFJob, 0, agents));
    EXPECT_EQ(agents, (std::map<int, std::string>{{kSourceAgent, "ma21"}}));
    EXPECT_TRUE(handler.getDestinationMediaAgentListByJob(kSFJob, kPrimary, agents));
    EXPECT_EQ(agents, (std::map<int, std::string>{{kTargetAgent, "ma22"}, {kSecondTargetAgent, "ma23"}}));

    // The reader's chunks: chunk 7001 holds archive files 1 and 3.
    AMStreamReaderInfo next;
    ASSERT_EQ(nextChunks(reader, next), (std::vector<ChunkKey>{{1, 7001}, {1, 7002}, {3, 7001}}));
    EXPECT_EQ(next.chunks.at({3, 7001}).archFiles.size(), 1u);
    EXPECT_EQ(next.chunks.at({3, 7001}).chunkHwEncKey, "nightly");
    EXPECT_EQ(next.chunks.at({1, 7002}).archFiles.at(1).offsets.count(kPrimary), 1u);

    // Failed chunks: 7002's source failed for both targets; 7001's second
    // target alone failed (copy 9 has no work rows of the job to fail).
    ChunkReportRequest failed;
    failed.entry(7002, AM_ChunkHandler_ChunkReportStatus::kFailure,
                 {side(kPrimary, 1, kReadError), side(kTarget, 1), side(kSecondTarget, 2)});
    failed.entry(7001, AM_ChunkHandler_ChunkReportStatus::kFailureOther,
                 {side(kPrimary, 1), side(kTarget, 1), side(kSecondTarget, 2, kReadError)});
    failed.make(kSFJob, 14, static_cast<uint64_t>(reader), 0);
    ASSERT_TRUE(handler.reportStatus(&failed.request, &failed.response));
    EXPECT_EQ(failed.response.error, 0u);
    EXPECT_EQ(failed.answer(0).status, 0u);
    EXPECT_EQ(failed.answer(0, 1).copyId, static_cast<uint64_t>(kSecondTarget));
    EXPECT_STREQ(failed.answer(0, 0).policyName, "SP1");
    EXPECT_STREQ(failed.answer(0, 0).copyName, "copy10") << "the failed side";
    EXPECT_STREQ(failed.answer(1, 1).copyName, "copy9");
    EXPECT_EQ(failed.answer(1, 0).status, 0u) << "the first target of 7001 succeeded";
    EXPECT_EQ(work(), "1:7001:10:1,1:7002:10:3,3:7001:10:1");

    // Both targets of 7001 failed; the call for the second target fails, the first is recorded.
    ChunkReportRequest refused;
    refused.entry(7001, AM_ChunkHandler_ChunkReportStatus::kFailure,
                  {side(kPrimary, 1), side(kSecondTarget, 2, kReadError), side(kTarget, 1, kReadError)});
    refused.make(kSFJob, 14, static_cast<uint64_t>(reader), 0);
    zk::db::faults::injectNext(Point::Call, 2001, "archChunkToSFHandleFailedReportStatus");
    ASSERT_TRUE(handler.reportStatus(&refused.request, &refused.response));
    EXPECT_EQ(refused.response.error, 0x10000002u);
    EXPECT_EQ(refused.answer(0).status, 0x10000002);
    EXPECT_EQ(refused.answer(0, 0).status, 0x10000002u);
    EXPECT_EQ(refused.answer(0, 0).copyId, 0u);
    EXPECT_EQ(refused.answer(0, 1).status, 0u) << "the other target is still handled";
    EXPECT_EQ(refused.answer(0, 1).copyId, static_cast<uint64_t>(kTarget));
    EXPECT_EQ(work(), "1:7001:10:3,1:7002:10:3,3:7001:10:3");

    // The completion check repopulates: the second source copy's incremental
    // comes in, and a reader of that copy reads it.
    EXPECT_EQ(completion(true), kWorkRemains);
    EXPECT_EQ(work(), "1:7001:10:3,1:7002:10:3,2:8001:11:0,3:7001:10:3");
    expectProgress(4000, 0);
    const int secondReader = newReader(reader);
    reserveReader(secondReader, 71, 82, kTarget, kSourceAgent, kTargetAgent, kSFJob);
    ASSERT_EQ(nextChunks(secondReader, next), (std::vector<ChunkKey>{{2, 8001}}));
    EXPECT_EQ(next.srcCopy.copyId, kSecondSource);
    EXPECT_EQ(next.chunks.at({2, 8001}).archFiles.at(2).offsets.count(kSecondSource), 1u);
    ASSERT_EQ(nextChunks(reader, next), (std::vector<ChunkKey>{{1, 7001}, {1, 7002}, {3, 7001}}))
        << "the failed chunks come back to the first reader";

    // While another process serves the job, its reader operations wait for the lock in vain.
    {
        zk::test::ForkedHolder holder(jobLockTaker(handler, kSFJob));
        zk::test::FakeClock clock;
        ChunkReportRequest blocked;
        blocked.entry(8001, AM_ChunkHandler_ChunkReportStatus::kFailure, {side(kSecondSource, 1, kReadError)});
        EXPECT_FALSE(handler.reportStatus(blocked.make(kSFJob, 14, static_cast<uint64_t>(secondReader), 0),
                                          &blocked.response));
        EXPECT_EQ(handler.getErrorCode(), kLockRefused);
        EXPECT_FALSE(handler.getNextChunks(kSFJob, secondReader, 0, 0, next));
        EXPECT_EQ(handler.getErrorCode(), 102);
        EXPECT_EQ(handler.messageId(), 0x3E000003);
        EXPECT_EQ(clock.sleptMillis(), 600000u);
    }

    // Everything copied: the job completes; a job that skipped aged data completes with errors.
    exec("UPDATE ArchChunkToReplicate SET Status = 2 WHERE AdminJobId = 960");
    EXPECT_EQ(completion(), kJobDone);
    EXPECT_EQ(handler.getJobStatus(), kJobDone);
    expectProgress(4000, 4000);
    EXPECT_TRUE(capture.events().empty());
    int status = 0;
    zk::test::ProcedureStandIn aged("archChunkToSFGetJobStatus", &zk::test::recordingBody);
    for (int skippedStatus : {6, 9}) {
        SCOPED_TRACE(skippedStatus);
        capture.clear();
        zk::test::g_recordedAnswer = {0LL, static_cast<long long>(skippedStatus), 3LL};
        ASSERT_TRUE(handler.checkForJobCompletion(status, false, false));
        EXPECT_EQ(status, skippedStatus);
        ASSERT_EQ(capture.events().size(), 1u);
        EXPECT_EQ(capture.events()[0].messageId, kAgedDataSkipped);
        EXPECT_EQ(handler.messageId(), kAgedDataSkipped);
    }
}

}  // namespace
}  // namespace sftest
