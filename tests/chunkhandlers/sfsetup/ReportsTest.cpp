// Status reports of synthetic-full readers: failures recorded once per
// destination concerned and answered with what the catalogue names,
// incomplete entries, failed records, the job lock and the report flavours
// that are not this handler's.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "platform/sync/MDLock.h"
#include "tests/chunkhandlers/ChunkReportRequest.h"
#include "tests/chunkhandlers/sfsetup/SFSetupKit.h"
#include "tests/platform/NamedMutexTestKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace sftest {
namespace {

constexpr const char* kFailureProcedure = "archChunkToSFHandleFailedReportStatus";
constexpr int kReader = 3;

using CopyReport = AM_ChunkHandler_CopyStreamReport110Msg;

// One side of a request entry; failure words not 0 mark a failure there.
CopyReport side(uint64_t copyId, uint64_t skippedReason = 0, uint64_t errorCode = 0) {
    CopyReport report;
    report.copyId = copyId;
    report.streamNum = copyId + 1;
    report.fifthNumber = copyId + 3;
    report.failureValue1 = skippedReason;
    report.failureValue2 = errorCode;
    report.mediaTypeId = static_cast<uint32_t>(copyId + 4);
    std::strcpy(report.errorString, "the reader's text");
    return report;
}

struct Report : chunkreporttest::ChunkReportRequest {
    AM_ChunkHandler_ReportStatus110Req* make() { return ChunkReportRequest::make(kSFJob, 14, kReader, 0); }
};

class ReportsTest : public SFSetupTest {
protected:
    ReportsTest() {
        copy(20, kSyncCopy);
        copy(21, kSyncCopy);
        exec("INSERT INTO APP_Client (id, name) VALUES (8, 'ma-src'), (9, 'ma-dest')");
        exec("INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId) VALUES (60, 'BC60', 5)");
        exec("UPDATE MMVolume SET MediaId = 60 WHERE VolumeId = 500");
        for (int dest : {20, 21}) {
            exec(
                "INSERT INTO ArchJobStreamStatus (JobId, StreamReaderId, SrcCopyId, DestCopyId, SrcMAId, DestMAId) "
                "VALUES (960, 3, 11, " +
                std::to_string(dest) + ", 8, 9)");
            // Chunk 102 holds file 1002 of backup 502; reader 3 holds it for both destinations.
            exec(
                "INSERT INTO ArchChunkToReplicate (AdminJobId, BackupJobId, ArchFileId, ArchChunkId, QuadrelId, "
                "ChunkQuadrelId, ArchGroupId, SrcCopyId, DestCopyId, Status, streamReaderID) VALUES (960, 502, "
                "1002, 102, 2, 2, 1, 11, " +
                std::to_string(dest) + ", 1, 3)");
        }
    }
    // "status/error code" of the chunk's work row for a destination copy.
    std::string rowOf(int dest) const {
        const std::string where =
            " FROM ArchChunkToReplicate WHERE ArchChunkId = 102 AND DestCopyId = " + std::to_string(dest);
        return std::to_string(catalog.scalar("SELECT Status" + where)) + "/" +
               std::to_string(catalog.scalar("SELECT ErrorCode" + where));
    }
    void resetRows() { exec("UPDATE ArchChunkToReplicate SET Status = 1, ErrorCode = 0, streamReaderID = 3"); }
};

TEST_F(ReportsTest, FailuresAreRecordedForEachDestinationConcerned) {
    Report report;
    report.entry(102, 8, {side(11), side(20)})
        .entry(102, 2, {side(11), side(20), side(21, 0, 55)})
        .entry(102, 6, {side(11, 9), side(20, 5, 6), side(21)});
    report.response.error = 7;
    ASSERT_TRUE(sf.reportStatus(report.make(), &report.response));
    EXPECT_EQ(report.response.jobId, 960u);
    EXPECT_EQ(report.response.streamReaderId, 3u);
    ASSERT_EQ(report.response.entryCount, 3u);
    EXPECT_EQ(report.response.error, 7u);

    // An update entry is unexpected: its ids and a zeroed report.
    EXPECT_TRUE(logged("Unexpected type [8] in REPORT STATUS message for readerId [3]."));
    EXPECT_EQ(report.answer(0).reportType, 8u);
    ASSERT_EQ(report.answer(0).copyReportCount, 1u);
    EXPECT_EQ(report.answer(0, 0).copyId, 0u);

    // Destination 21 alone failed; destination 20 is answered with its own values.
    const CopyReport& unharmed = report.answer(1, 0);
    EXPECT_EQ(unharmed.copyId, 20u);
    EXPECT_EQ(unharmed.streamNum, 21u);
    EXPECT_EQ(unharmed.fifthNumber, 23u);
    EXPECT_EQ(unharmed.mediaTypeId, 0u);
    const CopyReport& recorded = report.answer(1, 1);
    EXPECT_EQ(recorded.status, 0u);
    EXPECT_EQ(recorded.copyId, 21u);
    EXPECT_EQ(recorded.streamNum, 22u);
    EXPECT_EQ(recorded.fifthNumber, 24u);
    EXPECT_EQ(recorded.failureValue2, 55u);
    EXPECT_EQ(recorded.mediaTypeId, 25u);    // the request's, not the procedure's
    EXPECT_STREQ(recorded.errorString, "");  // the procedure's text
    EXPECT_STREQ(recorded.copyName, "copy21");
    EXPECT_STREQ(recorded.mediaAgentName, "ma-dest");
    EXPECT_STREQ(recorded.jobIdString, "502");

    // The source failed: both destinations recorded, with the source's names
    // and the destination's own words.
    const uint64_t words[][2] = {{5, 6}, {0, 0}};
    for (size_t d = 0; d < 2; ++d) {
        EXPECT_EQ(report.answer(2, d).copyId, 20u + d);
        EXPECT_EQ(report.answer(2, d).failureValue1, words[d][0]);
        EXPECT_EQ(report.answer(2, d).failureValue2, words[d][1]);
        EXPECT_STREQ(report.answer(2, d).barcode, "BC60");
        EXPECT_STREQ(report.answer(2, d).copyName, "copy11");
        EXPECT_STREQ(report.answer(2, d).mediaAgentName, "ma-src");
    }
    EXPECT_EQ(rowOf(20), "3/9");
    EXPECT_EQ(rowOf(21), "3/55");  // failed already: no longer the reader's
    EXPECT_FALSE(sf.isJobLocked(kSFJob));
}

TEST_F(ReportsTest, TheProcedureHearsTheFailedSideAndItsWords) {
    zk::test::g_recordedInputs.clear();
    // Each text of the procedure's row told apart.
    using Text = std::string;
    zk::test::g_recordedAnswer = {0LL, Text("words"), Text("BC"),   Text("lib"), 7LL,
                                  Text("/mnt"), Text("SP"), Text("copy"), Text("ma"), Text("1,2")};
    zk::test::ProcedureStandIn standIn(kFailureProcedure, &zk::test::recordingBody);
    Report report;
    report.entry(102, 2, {side(11), side(20), side(21, 55, 56)}).entry(102, 6, {side(11, 0, 66), side(20), side(21)});
    ASSERT_TRUE(sf.reportStatus(report.make(), &report.response));
    zk::test::g_recordedAnswer.clear();
    using Inputs = zk::db::DBRowValues;
    const std::vector<Inputs> expected = {
        {960LL, 102LL, 2LL, 11LL, 12LL, 21LL, 22LL, 3LL, 0LL, 55LL, 56LL, 2LL},
        {960LL, 102LL, 2LL, 11LL, 12LL, 20LL, 21LL, 3LL, 1LL, 0LL, 66LL, 6LL},
        {960LL, 102LL, 2LL, 11LL, 12LL, 21LL, 22LL, 3LL, 1LL, 0LL, 66LL, 6LL},
    };
    EXPECT_EQ(zk::test::g_recordedInputs, expected);
    const CopyReport& answer = report.answer(0, 1);
    EXPECT_STREQ(answer.errorString, "words");
    EXPECT_STREQ(answer.barcode, "BC");
    EXPECT_STREQ(answer.libraryName, "lib");
    EXPECT_EQ(answer.mediaTypeId, 25u);  // the request's
    EXPECT_STREQ(answer.mountPathName, "/mnt");
    EXPECT_STREQ(answer.policyName, "SP");
    EXPECT_STREQ(answer.copyName, "copy");
    EXPECT_STREQ(answer.mediaAgentName, "ma");
    EXPECT_STREQ(answer.jobIdString, "1,2");
}

// Ids too wide for their columns name no chunk to record: the work row of
// chunk 102 of deployment 2 from copy 11 to copy 21 for reader 3 of job 960
// is neither failed nor answered.
TEST_F(ReportsTest, IdsTooWideForTheirColumnsRecordNothing) {
    constexpr uint64_t kHigh = 1ull << 32;
    const struct {
        const char* what;
        uint64_t job, reader, chunkQuadrel, source, destination;
    } cases[] = {
        {"job", kSFJob + kHigh, kReader, 2, 11, 21},
        {"reader", kSFJob, kReader + kHigh, 2, 11, 21},
        {"chunk's deployment", kSFJob, kReader, 2 + kHigh, 11, 21},
        {"source copy", kSFJob, kReader, 2, 11 + kHigh, 21},
        {"destination copy", kSFJob, kReader, 2, 11, 21 + kHigh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Report report;
        report.entry(102, 2, {side(c.source), side(c.destination, 0, 55)});
        report.entries.back().chunkQuadrelId = c.chunkQuadrel;
        sf.reportStatus(report.ChunkReportRequest::make(c.job, 14, c.reader, 0), &report.response);
        EXPECT_EQ(rowOf(21), "1/0");
        if (report.response.entryCount == 1) {
            EXPECT_STREQ(report.answer(0, 0).copyName, "");
        }
    }
    EXPECT_TRUE(logged("An id of the failure report of chunk [102] does not fit its column"));
}

// A failure entry without a destination stops the report; later entries stay as made.
TEST_F(ReportsTest, AFailureWithoutSourceAndDestinationStopsTheReport) {
    Report report;
    report.entry(102, 6, {side(11)}).entry(102, 2, {side(11), side(20, 9)});
    EXPECT_FALSE(sf.reportStatus(report.make(), &report.response));
    ASSERT_EQ(report.response.entryCount, 2u);
    EXPECT_EQ(report.response.error, 1u);
    EXPECT_EQ(report.answer(0).status, static_cast<uint32_t>(kDatabaseFailureCode));
    EXPECT_EQ(report.answer(0).copyReports, nullptr);
    EXPECT_EQ(report.answer(1).chunkId, 0u);
    EXPECT_EQ(rowOf(20), "1/0");
    EXPECT_TRUE(
        logged("Need at least one source and destination copy and stream information to process failure "
               "report message. readerId [3]."));
    EXPECT_FALSE(sf.isJobLocked(kSFJob));
}

// A failed record marks its destination, the entry and the response, and the
// next destination is handled all the same; nothing is retried.
TEST_F(ReportsTest, AFailedRecordOfOneDestinationLeavesTheOthersHandled) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, kFailureProcedure);
    Report report;
    report.entry(102, 2, {side(11, 4), side(20), side(21)});
    EXPECT_TRUE(sf.reportStatus(report.make(), &report.response));
    const CopyReport& failed = report.answer(0, 0);
    EXPECT_EQ(failed.status, static_cast<uint64_t>(kDatabaseFailureCode));
    EXPECT_EQ(failed.copyId, 0u);
    EXPECT_STREQ(failed.errorString, "");
    EXPECT_EQ(report.answer(0, 1).status, 0u);
    EXPECT_EQ(report.answer(0, 1).copyId, 21u);
    EXPECT_EQ(report.answer(0).status, static_cast<uint32_t>(kDatabaseFailureCode));
    EXPECT_EQ(report.response.error, static_cast<uint64_t>(kDatabaseFailureCode));
    EXPECT_EQ(sf.pendingReason(), kDatabaseFailureReason);
    EXPECT_EQ(sf.getErrorCode(), 0);
    EXPECT_TRUE(logged("Error in stored procedure ArchChunkToSFHandleFailedReportStatus: "));
    EXPECT_EQ(rowOf(20), "1/0");
    EXPECT_EQ(rowOf(21), "3/4");
}

// While another process holds the job's lock the report waits its 300 s and fails.
TEST_F(ReportsTest, AReportWhileAnotherProcessHoldsTheJobLockFails) {
    zk::test::ForkedHolder holder([this] {
        MDLock* lock = sf.lockJob("child", kSFJob, "", 0);
        if (!lock) return std::function<void()>();
        return std::function<void()>([this, lock] { sf.unlockJob(lock, "child", 0, "", 0); });
    });
    zk::test::FakeClock clock;
    Report report;
    report.entry(102, 2, {side(11), side(20, 9)});
    EXPECT_FALSE(sf.reportStatus(report.make(), &report.response));
    EXPECT_EQ(clock.sleptMillis(), 300000u);
    EXPECT_EQ(report.response.entries, nullptr);
    EXPECT_EQ(rowOf(20), "1/0");
    EXPECT_EQ(sf.pendingReason(), 0x10000000);
    EXPECT_EQ(sf.getErrorCode(), 0x10000000);
    EXPECT_TRUE(logged("Error in requesting lock on current job"));
}

TEST_F(ReportsTest, VolumeReportsAreAcceptedAndPerReaderReportsRefusedUntouched) {
    AM_ChunkHandler_VolReportStatusReq volumes;
    AM_ChunkHandler_VolReportStatusResp volumesAnswer;
    EXPECT_TRUE(sf.reportStatus(&volumes, &volumesAnswer));
    AM_ChunkHandler_ChunkReportPerReaderStatusReq readers;
    AM_ChunkHandler_ChunkReportPerReaderStatusResp readersAnswer;
    EXPECT_FALSE(sf.reportStatus(&readers, &readersAnswer));
    EXPECT_EQ(volumesAnswer.entries, nullptr);
    EXPECT_EQ(readersAnswer.entries, nullptr);
    EXPECT_EQ(sf.pendingReason(), 0);
}

}  // namespace
}  // namespace sftest
