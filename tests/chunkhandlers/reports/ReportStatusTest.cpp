// Status reports of stream readers: failures recorded per destination and
// answered with the names of the failed side, incomplete entries, the retry
// of the failure procedure, the job lock, and the two refused flavours.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "platform/sync/MDLock.h"
#include "tests/chunkhandlers/ChunkReportRequest.h"
#include "tests/chunkhandlers/reports/ReportsKit.h"
#include "tests/platform/NamedMutexTestKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace reportstest {
namespace {

constexpr const char* kFailureProcedure = "archChunkToReplicateHandleFailedReportStatus";
constexpr int kReader = 3;
constexpr uint32_t kDatabaseError = 0x10000002;

using CopyReport = AM_ChunkHandler_CopyStreamReport110Msg;
using ChunkReport = AM_ChunkHandler_ChunkReportStatus;

// One copy and stream of a request entry; failure values not 0 mark a failure there.
CopyReport side(uint64_t copyId, uint64_t failure1 = 0, uint64_t failure2 = 0) {
    CopyReport report;
    report.copyId = copyId;
    report.streamNum = copyId + 1;
    report.thirdNumber = copyId + 2;
    report.fifthNumber = copyId + 3;
    report.failureValue1 = failure1;
    report.failureValue2 = failure2;
    report.mediaTypeId = 1;
    std::strcpy(report.errorString, failure1 || failure2 ? "read error" : "");
    return report;
}

// A reader's report of the replication job.
struct Report : chunkreporttest::ChunkReportRequest {
    AM_ChunkHandler_ReportStatus110Req* make() { return ChunkReportRequest::make(kAuxCopyJob, 37, kReader, 0x40); }
};

class ReportStatusTest : public ReportsTest {
protected:
    ReportStatusTest() {
        copy(20, kSyncCopy);
        copy(21, kSyncCopy);
        // The source medium of chunk 300 and 301 (volume 500) and where it lies.
        exec("INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId) VALUES (60, 'BC60', 5)");
        exec("UPDATE MMVolume SET MediaId = 60 WHERE VolumeId = 500");
        exec("INSERT INTO MMMediaLocation (MediaId, LibraryId, MountPathId) VALUES (60, 40, 44)");
        exec("INSERT INTO MMLibrary (LibraryId, AliasName) VALUES (40, 'lib40'), (41, 'lib41')");
        exec("INSERT INTO MMMountPath (MountPathId, MountPathName) VALUES (44, '/mnt/p44')");
        exec("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (300, 2, 500), (301, 2, 500)");
        // The reader's reservations: source media agent 8, destinations on media agent 9 in library 41.
        exec("INSERT INTO APP_Client (id, name) VALUES (8, 'ma-src'), (9, 'ma-dest')");
        exec("INSERT INTO MMDrivePool (DrivePoolId, MasterPoolId) VALUES (70, 71)");
        exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (71, 41)");
        for (int dest : {20, 21})
            exec(
                "INSERT INTO ArchJobStreamStatus (JobId, StreamReaderId, DestCopyId, SrcMAId, DestMAId, "
                "DestDrivePoolId) VALUES (900, 3, " +
                std::to_string(dest) + ", 8, 9, 70)");
        // Chunk 300 holds archive files of backups 77 and 78, chunk 301 one of 77; all held by reader 3.
        for (const char* row : {"77, 1000, 300", "78, 1001, 300", "77, 1000, 301"})
            for (int dest : {20, 21}) work(row, dest, 1, kReader);
    }

    void work(const std::string& backupFileChunk, int dest, int status, int reader) {
        exec(
            "INSERT INTO ArchChunkToReplicate (AdminJobId, BackupJobId, ArchFileId, ArchChunkId, QuadrelId, "
            "ChunkQuadrelId, ArchGroupId, SrcCopyId, DestCopyId, Status, streamReaderID) VALUES (900, " +
            backupFileChunk + ", 2, 2, 1, 10, " + std::to_string(dest) + ", " + std::to_string(status) + ", " +
            std::to_string(reader) + ")");
    }
    // "status/error code" of the work rows of a chunk and destination copy.
    std::string rowsOf(int chunk, int dest) const {
        const std::string where = " FROM ArchChunkToReplicate WHERE ArchChunkId = " + std::to_string(chunk) +
                                  " AND DestCopyId = " + std::to_string(dest);
        return std::to_string(catalog.scalar("SELECT MAX(Status)" + where)) + "/" +
               std::to_string(catalog.scalar("SELECT MAX(ErrorCode)" + where));
    }
};

TEST_F(ReportStatusTest, FailuresAreRecordedPerDestinationAndAnsweredWithTheFailedSidesNames) {
    Report report;
    report.entry(300, 0, {side(10), side(20)})
        .entry(300, 2, {side(10), side(20), side(21, 55)})
        .entry(301, 6, {side(10, 0, 66), side(20), side(21)});
    report.response.error = 7;
    EXPECT_TRUE(handler.reportStatus(report.make(), &report.response));
    EXPECT_EQ(report.response.jobId, 900u);
    EXPECT_EQ(report.response.streamReaderId, 3u);
    ASSERT_EQ(report.response.entryCount, 3u);
    EXPECT_EQ(report.response.error, 7u);  // no failure to tell

    // A success report is unexpected here: answered with its identifiers and zeroed reports.
    EXPECT_TRUE(logged("Unexpected type [0] in REPORT STATUS message for readerId [3]."));
    EXPECT_EQ(report.response.entries[0].chunkId, 300u);
    ASSERT_EQ(report.response.entries[0].copyReportCount, 1u);
    EXPECT_EQ(report.answer(0, 0).copyId, 0u);

    // Destination 21 failed: recorded there only; destination 20 answered with its own values.
    EXPECT_EQ(rowsOf(300, 20), "1/0");
    EXPECT_EQ(rowsOf(300, 21), "3/55");
    EXPECT_EQ(catalog.scalar("SELECT MAX(streamReaderID) FROM ArchChunkToReplicate WHERE Status = 3"), 0);
    const CopyReport& unharmed = report.answer(1, 0);
    EXPECT_EQ(unharmed.copyId, 20u);
    EXPECT_EQ(unharmed.streamNum, 21u);
    EXPECT_EQ(unharmed.fifthNumber, 23u);
    EXPECT_EQ(unharmed.thirdNumber, 0u);
    const CopyReport& onDestination = report.answer(1, 1);
    EXPECT_EQ(onDestination.status, 0u);
    EXPECT_EQ(onDestination.copyId, 21u);
    EXPECT_EQ(onDestination.streamNum, 22u);
    EXPECT_EQ(onDestination.thirdNumber, 23u);
    EXPECT_EQ(onDestination.fifthNumber, 24u);
    EXPECT_EQ(onDestination.failureValue1, 55u);
    EXPECT_STREQ(onDestination.errorString, "read error");
    EXPECT_STREQ(onDestination.barcode, "");
    EXPECT_STREQ(onDestination.libraryName, "lib41");
    EXPECT_STREQ(onDestination.mediaAgentName, "ma-dest");
    EXPECT_STREQ(onDestination.policyName, "SP1");
    EXPECT_STREQ(onDestination.copyName, "copy21");
    EXPECT_STREQ(onDestination.jobIdString, "77,78");
    EXPECT_EQ(onDestination.mediaTypeId, 0u);
    EXPECT_STREQ(onDestination.mountPathName, "");  // a destination's side names no mount path

    // The source failed: every destination recorded, each answer naming the source's medium.
    EXPECT_EQ(rowsOf(301, 20), "3/66");
    EXPECT_EQ(rowsOf(301, 21), "3/66");
    for (size_t d = 0; d < 2; ++d) {
        const CopyReport& onSource = report.answer(2, d);
        EXPECT_EQ(onSource.status, 0u);
        EXPECT_EQ(onSource.failureValue2, 66u);
        EXPECT_STREQ(onSource.errorString, "read error");
        EXPECT_EQ(onSource.mediaTypeId, 5u);  // the procedure's, over the report's 1
        EXPECT_STREQ(onSource.barcode, "BC60");
        EXPECT_STREQ(onSource.libraryName, "lib40");
        EXPECT_STREQ(onSource.mountPathName, "/mnt/p44");
        EXPECT_STREQ(onSource.mediaAgentName, "ma-src");
        EXPECT_STREQ(onSource.copyName, "copy10");
        EXPECT_STREQ(onSource.jobIdString, "77");
    }
    EXPECT_FALSE(handler.isJobLocked(kAuxCopyJob));

    // A destination that no copy row names is answered with empty names.
    Report unknown;
    unknown.entry(300, 2, {side(10), side(29, 57)});
    EXPECT_TRUE(handler.reportStatus(unknown.make(), &unknown.response));
    const CopyReport& nameless = unknown.answer(0, 0);
    EXPECT_EQ(nameless.copyId, 29u);
    EXPECT_EQ(nameless.failureValue1, 57u);
    EXPECT_STREQ(nameless.policyName, "");
    EXPECT_STREQ(nameless.copyName, "");
    EXPECT_STREQ(nameless.mediaAgentName, "");
    EXPECT_STREQ(nameless.libraryName, "");
}

// A source failure names the medium of the failed chunk itself and the
// source media agent of the reader's row for the destination answered: chunk
// 300 lies on a volume of no medium (media type 0), and the reader's row for
// copy 20 names another source media agent.
TEST_F(ReportStatusTest, ASourceFailureNamesTheChunksOwnMediumAndTheReadersSourceForTheDestination) {
    exec("UPDATE archChunk SET volumeId = 509 WHERE id = 300");
    exec("UPDATE ArchJobStreamStatus SET SrcMAId = 9 WHERE DestCopyId = 20");
    Report report;
    report.entry(301, 6, {side(10, 0, 66), side(21)}).entry(300, 6, {side(10, 0, 67), side(21)});
    EXPECT_TRUE(handler.reportStatus(report.make(), &report.response));
    const CopyReport& onMedium = report.answer(0, 0);
    EXPECT_STREQ(onMedium.barcode, "BC60");
    EXPECT_EQ(onMedium.mediaTypeId, 5u);
    EXPECT_STREQ(onMedium.mountPathName, "/mnt/p44");
    EXPECT_STREQ(onMedium.mediaAgentName, "ma-src");
    const CopyReport& noMedium = report.answer(1, 0);
    EXPECT_STREQ(noMedium.barcode, "");
    EXPECT_EQ(noMedium.mediaTypeId, 0u);
    EXPECT_STREQ(noMedium.libraryName, "");
    EXPECT_STREQ(noMedium.mediaAgentName, "ma-src");
}

// The failed side and its values go to the procedure; a row the reader no
// longer holds is left to whoever holds it now.
TEST_F(ReportStatusTest, TheProcedureHearsTheFailedSideAndSparesRowsOfOtherReaders) {
    exec("UPDATE ArchChunkToReplicate SET streamReaderID = 4 WHERE ArchChunkId = 300 AND DestCopyId = 21");
    exec("UPDATE ArchChunkToReplicate SET Status = 2, streamReaderID = 0 WHERE ArchChunkId = 301 AND DestCopyId = 21");
    Report report;
    report.entry(300, 2, {side(10), side(21, 55, 56)}).entry(301, 2, {side(10), side(21, 57)});
    EXPECT_TRUE(handler.reportStatus(report.make(), &report.response));
    EXPECT_EQ(rowsOf(300, 21), "1/0");
    EXPECT_EQ(rowsOf(301, 21), "2/0");
    // A report that names no reader fails no row, not even one that no reader holds.
    chunkreporttest::ChunkReportRequest noReader;
    noReader.entry(301, 2, {side(10), side(21, 57)});
    EXPECT_TRUE(handler.reportStatus(noReader.make(kAuxCopyJob, 37, 0, 0x40), &noReader.response));
    EXPECT_EQ(rowsOf(301, 21), "2/0");

    zk::test::g_recordedInputs.clear();
    zk::test::g_recordedTimeouts.clear();
    handler.setQueryTimeout(41);
    const std::string none;
    zk::test::g_recordedAnswer = {0LL, none, none, none, 0LL, none, none, none, none, none};
    zk::test::ProcedureStandIn standIn(kFailureProcedure, &zk::test::recordingBody);
    Report sides;
    sides.entry(300, 2, {side(10), side(20), side(21, 55, 56)}).entry(301, 6, {side(10, 0, 66), side(20)});
    EXPECT_TRUE(handler.reportStatus(sides.make(), &sides.response));
    using Inputs = zk::db::DBRowValues;
    const std::vector<Inputs> expected = {
        {900LL, 300LL, 2LL, 10LL, 11LL, 21LL, 22LL, 3LL, 0LL, 55LL, 56LL, 2LL, 0x40LL},
        {900LL, 301LL, 2LL, 10LL, 11LL, 20LL, 21LL, 3LL, 1LL, 0LL, 66LL, 6LL, 0x40LL},
    };
    EXPECT_EQ(zk::test::g_recordedInputs, expected);
    EXPECT_EQ(zk::test::g_recordedTimeouts, (std::vector<int>{41, 41}));  // the handler's query time-out
}

// Rows of the failed chunk for another job, of another deployment or for
// another copy keep their state and name no backup job; the destination's names are those of
// the reader's row of this job for the failed copy. The first failure value
// is the error code when both are given.
TEST_F(ReportStatusTest, RowsAndReadersOfAnotherJobDeploymentOrCopyAreLeftAndNamedInNothing) {
    exec("INSERT INTO ArchChunkToReplicate (AdminJobId, BackupJobId, ArchFileId, ArchChunkId, QuadrelId,"
         " ChunkQuadrelId, ArchGroupId, SrcCopyId, DestCopyId, Status, streamReaderID) VALUES"
         " (901, 90, 1000, 300, 2, 2, 1, 10, 21, 1, 3), (900, 91, 1000, 300, 2, 3, 1, 10, 21, 1, 3),"
         " (900, 92, 1002, 300, 2, 2, 1, 10, 20, 1, 3)");
    // Reader 3 writes copy 20 through another media agent; its row for copy 21 comes last.
    exec("DELETE FROM ArchJobStreamStatus");
    exec("INSERT INTO ArchJobStreamStatus (JobId, StreamReaderId, DestCopyId, SrcMAId, DestMAId, DestDrivePoolId)"
         " VALUES (899, 3, 21, 8, 8, 0), (900, 2, 21, 8, 8, 0), (900, 3, 20, 8, 8, 0), (900, 3, 21, 8, 9, 70)");
    Report report;
    report.entry(300, 2, {side(10), side(21, 55, 56)});
    EXPECT_TRUE(handler.reportStatus(report.make(), &report.response));
    EXPECT_EQ(catalog.text("SELECT group_concat(AdminJobId || ':' || ChunkQuadrelId || ':' || BackupJobId || ':' ||"
                           " Status || ':' || ErrorCode, ' ') FROM (SELECT * FROM ArchChunkToReplicate WHERE"
                           " ArchChunkId = 300 AND DestCopyId = 21 ORDER BY AdminJobId, ChunkQuadrelId, BackupJobId)"),
              "900:2:77:3:55 900:2:78:3:55 900:3:91:1:0 901:2:90:1:0");
    const CopyReport& answer = report.answer(0, 0);
    EXPECT_EQ(answer.copyId, 21u);
    EXPECT_STREQ(answer.jobIdString, "77,78");
    EXPECT_STREQ(answer.mediaAgentName, "ma-dest");
    EXPECT_STREQ(answer.libraryName, "lib41");
}

// Ids too wide for their columns name no chunk to copy: nothing is recorded,
// never on the rows of chunk 300 of deployment 2 for copy 21 and reader 3.
TEST_F(ReportStatusTest, IdsTooWideForTheirColumnsRecordNothing) {
    constexpr uint64_t kHigh = 1ull << 32;
    Report wideJob;
    wideJob.entry(300, 2, {side(10), side(21, 55)});
    EXPECT_FALSE(handler.reportStatus(wideJob.ChunkReportRequest::make(kAuxCopyJob + kHigh, 37, kReader, 0x40),
                                      &wideJob.response));
    EXPECT_EQ(rowsOf(300, 21), "1/0");

    Report wideReader;
    wideReader.entry(300, 2, {side(10), side(21, 55)});
    handler.reportStatus(wideReader.ChunkReportRequest::make(kAuxCopyJob, 37, kReader + kHigh, 0x40),
                         &wideReader.response);
    EXPECT_EQ(rowsOf(300, 21), "1/0");

    Report wideIds;
    wideIds.entry(300, 2, {side(10), side(21 + kHigh, 55)}).entry(300, 2, {side(10 + kHigh), side(21, 55)});
    ChunkReport& wideDeployment = wideIds.entry(300, 2, {side(10), side(21, 55)}).entries.back();
    wideDeployment.chunkQuadrelId += kHigh;
    handler.reportStatus(wideIds.make(), &wideIds.response);
    EXPECT_EQ(rowsOf(300, 21), "1/0");
    EXPECT_TRUE(logged("An id of the failure report of chunk [300] does not fit its column"));
}

TEST_F(ReportStatusTest, AFailureWithoutSourceAndDestinationStopsTheReport) {
    struct Case {
        uint64_t type;
        bool handled;
    } const cases[] = {{2, false}, {6, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Report report;
        report.entry(300, c.type, {side(10)}).entry(301, 2, {side(10), side(20, 9)});
        EXPECT_EQ(handler.reportStatus(report.make(), &report.response), c.handled);
        ASSERT_EQ(report.response.entryCount, 2u);
        EXPECT_EQ(report.response.entries[0].copyReportCount, 0u);
        EXPECT_EQ(report.response.entries[0].copyReports, nullptr);
        EXPECT_EQ(report.response.entries[0].status, c.handled ? 0u : kDatabaseError);
        EXPECT_EQ(report.response.error, c.handled ? 0u : 1u);
        // The entry after an incomplete failure is left as made: not handled.
        EXPECT_EQ(report.response.entries[1].chunkId, c.handled ? 301u : 0u);
        EXPECT_EQ(rowsOf(301, 20), c.handled ? "3/9" : "1/0");
        EXPECT_EQ(logged("Need at least one source and destination copy and stream information to process failure "
                         "report message. readerId [3]."),
                  !c.handled);
        EXPECT_FALSE(handler.isJobLocked(kAuxCopyJob));
        exec("UPDATE ArchChunkToReplicate SET Status = 1, ErrorCode = 0, streamReaderID = 3");
        capture.clear();
    }
}

// Runs in all: the bound, at least one, each after a pause of 10 to 15 s.
TEST_F(ReportStatusTest, TheProcedureRunsAgainAfterRetryableErrorsUpToTheBound) {
    struct Case {
        int bound;
        std::vector<int> faults;
        size_t pauses;
        bool recorded;
    } const cases[] = {
        {3, {1000, 1000}, 2, true},  // the third run answers
        {2, {1000, 1000}, 1, false},
        {0, {1025}, 0, false},
        {3, {2005}, 0, false},  // not retryable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        retryBound(c.bound);
        slept.clear();
        for (int code : c.faults) zk::db::faults::injectNext(zk::db::faults::Point::Call, code, kFailureProcedure);
        Report report;
        report.entry(300, 2, {side(10), side(20, 9), side(21, 8)});
        EXPECT_TRUE(handler.reportStatus(report.make(), &report.response));
        zk::db::faults::clearAll();
        EXPECT_EQ(slept, std::vector<uint64_t>(c.pauses, 12777u));
        const ChunkReport& entry = report.response.entries[0];
        EXPECT_EQ(report.answer(0, 0).status, c.recorded ? 0u : kDatabaseError);
        EXPECT_EQ(report.answer(0, 0).copyId, c.recorded ? 20u : 0u);
        EXPECT_EQ(report.answer(0, 0).failureValue1, 9u);  // the failed side's, in either case
        EXPECT_EQ(report.answer(0, 0).mediaTypeId, c.recorded ? 0u : 1u);  // the procedure's, else the side's
        // The next destination is handled all the same.
        EXPECT_EQ(report.answer(0, 1).status, 0u);
        EXPECT_EQ(rowsOf(300, 21), "3/8");
        EXPECT_EQ(entry.status, c.recorded ? 0u : kDatabaseError);
        EXPECT_EQ(report.response.error, c.recorded ? 0u : kDatabaseError);
        EXPECT_EQ(handler.messageId(), c.recorded ? 0 : 0xD00003F);
        exec("UPDATE ArchChunkToReplicate SET Status = 1, ErrorCode = 0, streamReaderID = 3");
        handler.setMessageId(0);
    }
}

TEST_F(ReportStatusTest, AMountPathLongerThanItsFieldIsCut) {
    exec("UPDATE MMMountPath SET MountPathName = '" + std::string(2000, 'm') + "'");
    Report report;
    report.entry(300, 2, {side(10, 4), side(20)});
    EXPECT_TRUE(handler.reportStatus(report.make(), &report.response));
    EXPECT_EQ(std::string(report.answer(0, 0).mountPathName), std::string(1023, 'm'));
}

// While another process holds the job's lock the report waits its 300 s and
// fails, leaving the response and the catalogue untouched.
TEST_F(ReportStatusTest, AReportWhileAnotherProcessHoldsTheJobLockFails) {
    zk::test::ForkedHolder holder([this] {
        MDLock* lock = handler.lockJob("child", kAuxCopyJob, "", 0);
        if (!lock) return std::function<void()>();
        return std::function<void()>([this, lock] { handler.unlockJob(lock, "child", 0, "", 0); });
    });
    zk::test::FakeClock clock;
    Report report;
    report.entry(300, 2, {side(10), side(20, 9)});
    EXPECT_FALSE(handler.reportStatus(report.make(), &report.response));
    EXPECT_EQ(clock.sleptMillis(), 300000u);
    EXPECT_EQ(report.response.entries, nullptr);
    EXPECT_EQ(report.response.entryCount, 0u);
    EXPECT_EQ(handler.getErrorCode(), 0x10000000);
    EXPECT_EQ(handler.messageId(), 0x10000000);
    EXPECT_TRUE(logged("Error in requesting lock on current job"));
    EXPECT_EQ(rowsOf(300, 20), "1/0");
    holder.release();
    EXPECT_TRUE(handler.reportStatus(report.make(), &report.response));
    EXPECT_EQ(rowsOf(300, 20), "3/9");
}

TEST_F(ReportStatusTest, VolumeAndPerReaderReportsAreRefusedAsTheyCome) {
    AM_ChunkHandler_VolReportStatusReq volumes;
    AM_ChunkHandler_VolReportStatusResp volumesAnswer;
    AM_ChunkHandler_ChunkReportPerReaderStatusReq perReader;
    AM_ChunkHandler_ChunkReportPerReaderStatusResp perReaderAnswer;
    volumes.entryCount = perReader.entryCount = 1;
    EXPECT_TRUE(handler.reportStatus(&volumes, &volumesAnswer));
    EXPECT_FALSE(handler.reportStatus(&perReader, &perReaderAnswer));
    EXPECT_EQ(volumesAnswer.entries, nullptr);
    EXPECT_EQ(perReaderAnswer.entries, nullptr);
    EXPECT_EQ(handler.getErrorCode(), 0);
    EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
}  // namespace reportstest
