// Chunk reports of a verification job's reader: verified and failed chunks
// recorded and answered, the archive-check accounting, entries without a copy
// report, catalogue failures, the job lock and the central server's name.
#include <functional>
#include <vector>

#include "platform/base/ZkException.h"
#include "platform/db/DBCallTimeout.h"
#include "platform/db/DBFaults.h"
#include "platform/sync/MDLock.h"
#include "tests/chunkhandlers/verifyreports/VerifyReportsKit.h"
#include "tests/platform/NamedMutexTestKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace verifyreportstest {
namespace {

using Told = ZKArchCheckClient::Told;

class ChunkReportTest : public VerifyReportsTest {
protected:
    ChunkReportTest() {
        // Chunk 300 holds pieces of backups 77 and 78, chunk 301 one of 77, all held by reader 3.
        work(300, 1000, 77, 1, kReader, 100, 50);
        work(300, 1001, 78, 1, kReader, 200, 60);
        work(301, 1000, 77, 1, kReader, 400, 70);
    }
};

TEST_F(ChunkReportTest, VerifiedChunksAreRecordedAndTheirDataAccountedForTheFirstCopyAndStream) {
    ChunkReportMsg report;
    // The last entry, of an unknown type wider than 32 bits, names a chunk as wide.
    constexpr uint64_t kWide = 1ull << 32;
    report.entry(300, 0).entry(301, 0).entry(302, 3).entry(kWide + 303, kWide + 3);
    ASSERT_TRUE(reports.reportStatus(report.make(), &report.response));
    EXPECT_EQ(rowsOf(300), "2/0/0/0");
    EXPECT_EQ(rowsOf(301), "2/0/0/0");
    ASSERT_EQ(report.response.entryCount, 4u);
    EXPECT_EQ(report.response.jobId, 950u);
    EXPECT_EQ(report.response.streamReaderId, 3u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(report.answer(i).status, 0u);
        // Each answer names its entry's chunk, deployment and type.
        EXPECT_EQ((std::vector<uint64_t>{report.answer(i).chunkId, report.answer(i).chunkQuadrelId,
                                         report.answer(i).reportType}),
                  (std::vector<uint64_t>{report.entries[i].chunkId, report.entries[i].chunkQuadrelId,
                                         report.entries[i].reportType}));
        ASSERT_EQ(report.answer(i).copyReportCount, 1u);
        EXPECT_EQ(report.answer(i).copyReports[0].copyId, 0u + (i < 2 ? kPrimary : 0));
    }
    EXPECT_EQ(report.answer(0).copyReports[0].thirdNumber, 12u);
    EXPECT_TRUE(logged("Unexpected type [3] in REPORT STATUS message for readerId [3]."));
    const std::vector<Told> expected{{"init", 950, {31, 950}, "cs1"},
                                     {"setStreamDataProcessed2", 950, {10, 11, 12, 700, -5}, ""},
                                     {"addDataProcessed2", 950, {10, 700, -5, 180}, ""},
                                     {"updateInfo", 950, {10, 11, 0}, ""}};
    EXPECT_EQ(ZKArchCheckClient::told(), expected);
}

// A verified chunk takes its rows still to verify (a failed one and one still
// waiting included) of the job, copy and deployment; a row verified before, one skipped, and the
// rows of another deployment, copy or job, keep their state and add no data.
// Chunk 302, verified in the same report, has no rows of the job: it adds none either.
TEST_F(ChunkReportTest, AVerifiedChunkTakesItsRowsStillToVerifyOfTheJobCopyAndDeploymentOnly) {
    exec("INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId,"
         " BackupJobId, ArchGroupId, LogicalSize, PhysicalSize, Status, streamReaderID) VALUES"
         " (950, 10, 301, 2, 1002, 2, 79, 1, 800, 90, 3, 0), (950, 10, 301, 2, 1003, 2, 79, 1, 5000, 500, 2, 0),"
         " (950, 10, 301, 2, 1004, 2, 79, 1, 900, 100, 0, 0), (950, 10, 301, 2, 1005, 2, 79, 1, 700, 70, 4, 0),"
         " (950, 10, 301, 3, 1000, 2, 77, 1, 3000, 300, 1, 3), (950, 11, 301, 2, 1000, 2, 77, 1, 4000, 400, 1, 3),"
         " (951, 10, 301, 2, 1000, 2, 77, 1, 6000, 600, 1, 3)");
    // The failed row carries its error code and skipped reason, the skipped row its reason, the row
    // verified before its time.
    exec("UPDATE archChunkToVerify2 SET ErrorCode = 30032, SkippedReason = 4 WHERE ArchFileId = 1002;"
         "UPDATE archChunkToVerify2 SET VerifiedTime = 5 WHERE ArchFileId = 1003;"
         "UPDATE archChunkToVerify2 SET SkippedReason = 4 WHERE ArchFileId = 1005");
    const int64_t now = zk::seams::nowSeconds();
    zk::seams::setWallClock([now] { return now; });
    ChunkReportMsg report;
    report.entry(301, 0).entry(302, 0);
    ASSERT_TRUE(reports.reportStatus(report.make(), &report.response));
    const std::string verified = ":2:0:0:" + std::to_string(now);
    EXPECT_EQ(catalog.text("SELECT group_concat(AdminJobId || ':' || CopyId || ':' || ChunkQuadrelId || ':' ||"
                           " ArchFileId || ':' || Status || ':' || COALESCE(ErrorCode, 0) || ':' ||"
                           " COALESCE(SkippedReason, 0) || ':' || COALESCE(VerifiedTime, 0), ' ') FROM (SELECT * FROM"
                           " archChunkToVerify2 WHERE ArchChunkId = 301 ORDER BY AdminJobId, CopyId, ChunkQuadrelId,"
                           " ArchFileId)"),
              "950:10:2:1000" + verified + " 950:10:2:1002" + verified + " 950:10:2:1003:2:0:0:5 950:10:2:1004" +
                  verified + " 950:10:2:1005:4:0:4:0 950:10:3:1000:1:0:0:0 950:11:2:1000:1:0:0:0 951:10:2:1000:1:0:0:0");
    const std::vector<Told> expected{{"init", 950, {31, 950}, "cs1"},
                                     {"setStreamDataProcessed2", 950, {10, 11, 12, 2100, -5}, ""},
                                     {"addDataProcessed2", 950, {10, 2100, -5, 260}, ""},
                                     {"updateInfo", 950, {10, 11, 0}, ""}};
    EXPECT_EQ(ZKArchCheckClient::told(), expected);
}

// The accounting needs data verified by this report, and a report that does not decline it.
TEST_F(ChunkReportTest, TheAccountingIsLeftOutWithoutNewlyVerifiedDataOrWhenTheReportDeclinesIt) {
    work(302, 1002, 79, 2, 0, 500, 80);  // already verified
    const struct {
        const char* name;
        std::function<void(ChunkReportMsg&)> fill;
        uint64_t flags;
    } cases[] = {
        {"no entries", [](ChunkReportMsg&) {}, 0},
        {"failures only", [](ChunkReportMsg& r) { r.entry(300, 2, {side(10, 0, 5)}).entry(301, 6); }, 0},
        {"a chunk verified before", [](ChunkReportMsg& r) { r.entry(302, 0); }, 0},
        {"declined by the report", [](ChunkReportMsg& r) { r.entry(300, 0); }, 2},
    };
    for (const auto& c : cases) {
        ChunkReportMsg report;
        c.fill(report);
        EXPECT_TRUE(reports.reportStatus(report.make(c.flags), &report.response)) << c.name;
        EXPECT_EQ(report.response.entryCount, report.entries.size()) << c.name;
        EXPECT_TRUE(ZKArchCheckClient::told().empty()) << c.name;
    }
    // Only bit 2 declines it: the report's other flags leave the accounting on.
    work(303, 1003, 79, 1, kReader, 100, 10);
    ChunkReportMsg report;
    report.entry(303, 0);
    EXPECT_TRUE(reports.reportStatus(report.make(1 | 4), &report.response));
    EXPECT_FALSE(ZKArchCheckClient::told().empty());
}

// A failure report that gives neither an error code nor a skipped reason
// (chunk 302) has failed all the same.
TEST_F(ChunkReportTest, AFailedChunkIsRecordedForTheReaderAndAnsweredWithWhereItLies) {
    work(302, 1002, 79, 1, kReader, 500, 80);
    ChunkReportMsg report;
    report.entry(300, 2, {side(kPrimary, 0, 30032, "crc mismatch")}).entry(301, 6, {side(kPrimary, 4, 0)});
    report.entry(302, 2, {side(kPrimary, 0, 0)});
    ASSERT_TRUE(reports.reportStatus(report.make(), &report.response));
    EXPECT_EQ(rowsOf(300), "3/30032/0/0");
    EXPECT_EQ(rowsOf(301), "4/0/4/0");
    EXPECT_EQ(rowsOf(302), "3/0/0/0");
    const CopyReport& answer = report.answer(0).copyReports[0];
    EXPECT_EQ(report.answer(0).status, 0u);
    EXPECT_EQ(answer.failureValue2, 30032u);
    EXPECT_STREQ(answer.errorString, "crc mismatch");
    EXPECT_STREQ(answer.barcode, "BC60");
    EXPECT_STREQ(answer.libraryName, "lib40");
    EXPECT_EQ(answer.mediaTypeId, 5u);
    EXPECT_STREQ(answer.mountPathName, "/mnt/p44");
    EXPECT_STREQ(answer.policyName, "SP1");
    EXPECT_STREQ(answer.copyName, "copy10");
    EXPECT_STREQ(answer.mediaAgentName, "ma-src");
    EXPECT_STREQ(answer.jobIdString, "77,78");
    EXPECT_TRUE(ZKArchCheckClient::told().empty());
}

// The procedure's inputs, and its error text in place of the reader's when it gives one.
TEST_F(ChunkReportTest, AFailedChunksProcedureGetsTheReadersValuesAndItsErrorTextWins) {
    zk::test::ProcedureStandIn standIn("archChunkToVerify2HandleFailedReportStatus", &zk::test::recordingBody);
    zk::test::g_recordedInputs.clear();
    zk::test::g_recordedAnswer = {0LL,
                                  std::string("medium offline"),
                                  std::string("B1"),
                                  std::string("L1"),
                                  3LL,
                                  std::string("/m"),
                                  std::string("P"),
                                  std::string("C"),
                                  std::string("MA"),
                                  std::string("9")};
    ChunkReportMsg report;
    report.entry(300, 6, {side(kPrimary, 4, 30017, "reader text")});
    ASSERT_TRUE(reports.reportStatus(report.make(), &report.response));
    ASSERT_EQ(zk::test::g_recordedInputs.size(), 1u);
    const zk::db::DBRowValues expected{950LL, 300LL, 2LL, 10LL, 11LL, 3LL, 4LL, 30017LL, 6LL};
    EXPECT_EQ(zk::test::g_recordedInputs[0], expected);
    // The reader's own numbers of the side come back whole.
    const CopyReport& answer = report.answer(0).copyReports[0];
    EXPECT_EQ((std::vector<uint64_t>{answer.copyId, answer.streamNum, answer.thirdNumber, answer.status,
                                     answer.fifthNumber, answer.failureValue1, answer.failureValue2}),
              (std::vector<uint64_t>{10, 11, 12, 14, 13, 4, 30017}));
    EXPECT_STREQ(report.answer(0).copyReports[0].errorString, "medium offline");
    EXPECT_STREQ(report.answer(0).copyReports[0].mediaAgentName, "MA");
    zk::test::g_recordedAnswer.clear();
}

TEST_F(ChunkReportTest, CatalogueFailuresAreAnsweredPerEntryAndTheReportGoesOn) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archChunkToVerify2HandleFailedReportStatus");
    ChunkReportMsg failed;
    failed.entry(300, 2, {side(kPrimary, 0, 9, "reader text")}).entry(301, 0);
    ASSERT_TRUE(reports.reportStatus(failed.make(), &failed.response));
    EXPECT_EQ(failed.answer(0).status, kDatabaseError);
    EXPECT_STREQ(failed.answer(0).copyReports[0].errorString, "reader text");
    EXPECT_STREQ(failed.answer(0).copyReports[0].barcode, "");
    EXPECT_EQ(reports.messageId(), kDatabaseMessage);
    EXPECT_EQ(reports.getErrorCode(), 0);
    EXPECT_EQ(failed.answer(1).status, 0u);
    EXPECT_EQ(rowsOf(301), "2/0/0/0");

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archChunkToVerify2HandleSuccessReportStatus");
    ChunkReportMsg verified;
    verified.entry(300, 0);
    ASSERT_TRUE(reports.reportStatus(verified.make(), &verified.response));
    EXPECT_EQ(verified.answer(0).status, kDatabaseError);
    EXPECT_EQ(reports.getErrorCode(), 0x10000002);
    EXPECT_EQ(rowsOf(300), "1/0/0/3");
}

// Such an entry names no copy to record the chunk for: it is answered 34
// without a procedure call, and the accounting takes the first entry that
// does name one.
TEST_F(ChunkReportTest, AnEntryWithoutACopyReportIsAnsweredAsIncompleteAndTheAccountingSkipsIt) {
    ChunkReportMsg report;
    report.entry(300, 2, {}).entry(301, 0, {side(kPrimary)}).entry(300, 0, {});
    // The other failure and the update need a copy report too; an unknown type does not.
    report.entry(300, 6, {}).entry(300, 8, {}).entry(300, 3, {});
    ASSERT_TRUE(reports.reportStatus(report.make(), &report.response));
    EXPECT_EQ(report.answer(0).status, 34u);
    EXPECT_EQ(report.answer(2).status, 34u);
    EXPECT_EQ(report.answer(3).status, 34u);
    EXPECT_EQ(report.answer(4).status, 34u);
    EXPECT_EQ(report.answer(5).status, 0u);
    EXPECT_TRUE(logged("Unexpected type [3] in REPORT STATUS message for readerId [3]."));
    EXPECT_EQ(report.answer(0).copyReports, nullptr);
    EXPECT_EQ(rowsOf(300), "1/0/0/3");
    EXPECT_EQ(rowsOf(301), "2/0/0/0");
    const auto told = ZKArchCheckClient::told();
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[1].values, (std::vector<long long>{10, 11, 12, 400, -5}));

    // A count of none says there is none, whatever the entry points at.
    ChunkReportMsg uncounted;
    uncounted.entry(300, 0, {side(kPrimary)});
    uncounted.make();
    uncounted.entries[0].copyReportCount = 0;
    ASSERT_TRUE(reports.reportStatus(&uncounted.request, &uncounted.response));
    EXPECT_EQ(uncounted.answer(0).status, 34u);
    EXPECT_EQ(rowsOf(300), "1/0/0/3");
}

// Each report procedure runs under the handler's query time-out.
TEST_F(ChunkReportTest, TheReportProceduresRunUnderTheHandlersQueryTimeout) {
    zk::test::ProcedureStandIn verified("archChunkToVerify2HandleSuccessReportStatus", &zk::test::recordingBody);
    zk::test::ProcedureStandIn failed("archChunkToVerify2HandleFailedReportStatus", &zk::test::recordingBody);
    zk::test::ProcedureStandIn perReader("archChunkToVerify2HandleReportStatus", &zk::test::recordingBody);
    zk::test::g_recordedAnswer.clear();
    zk::test::g_recordedTimeouts.clear();
    ChunkReportMsg report;
    report.entry(300, 0).entry(301, 2, {side(kPrimary, 0, 9)});
    ASSERT_TRUE(reports.reportStatus(report.make(), &report.response));
    ReaderReportMsg readers;
    readers.reader(kReader, {chunkEntry(300)});
    ASSERT_TRUE(reports.reportStatus(readers.make(), &readers.response));
    EXPECT_EQ(zk::test::g_recordedTimeouts, std::vector<int>(3, reports.getQueryTimeout()));
    EXPECT_NE(reports.getQueryTimeout(), zk::db::defaultQueryTimeout());
}

// A verified chunk is answered with the procedure's text; a failed one that the
// catalogue cannot record sets the catalogue failure as the job's only reason.
TEST_F(ChunkReportTest, AVerifiedChunkCarriesTheProceduresTextAndAFailureReasonStandsAlone) {
    {
        zk::test::ProcedureStandIn verified("archChunkToVerify2HandleSuccessReportStatus", &zk::test::recordingBody);
        zk::test::g_recordedAnswer = {0LL, std::string("read again"), 100LL, 50LL};
        ChunkReportMsg report;
        report.entry(300, 0);
        ASSERT_TRUE(reports.reportStatus(report.make(), &report.response));
        EXPECT_EQ(report.answer(0).status, 0u);
        EXPECT_STREQ(report.answer(0, 0).errorString, "read again");
        zk::test::g_recordedAnswer.clear();
    }
    reports.pendingReasonMessage() << "stale";
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archChunkToVerify2HandleFailedReportStatus");
    ChunkReportMsg failed;
    failed.entry(301, 2, {side(kPrimary, 0, 9)});
    ASSERT_TRUE(reports.reportStatus(failed.make(), &failed.response));
    EXPECT_EQ(reports.messageId(), kDatabaseMessage);
    EXPECT_TRUE(reports.pendingReasonMessage().arguments().empty());
}

TEST_F(ChunkReportTest, WithoutTheCentralServersNameTheAccountingThrowsAfterTheEntriesAreAnswered) {
    zk::settings::set("Platform", "HOST_NAME", "");
    ChunkReportMsg report;
    report.entry(300, 0);
    try {
        reports.reportStatus(report.make(), &report.response);
        ADD_FAILURE() << "no exception";
    } catch (const ZkException& e) {
        EXPECT_EQ(e.getMessage(), "Failed to retrieve Hubrix hostname from registry.");
    }
    EXPECT_EQ(report.answer(0).status, 0u);
    EXPECT_EQ(rowsOf(300), "2/0/0/0");
    EXPECT_FALSE(reports.isJobLocked(kVerifyJob));
}

// While another process holds the job's lock the report waits its 300 s and
// fails, leaving the response and the catalogue untouched.
TEST_F(ChunkReportTest, AReportWhileAnotherProcessHoldsTheJobLockFails) {
    zk::test::ForkedHolder holder([this] {
        MDLock* lock = reports.lockJob("child", kVerifyJob, "", 0);
        if (!lock) return std::function<void()>();
        return std::function<void()>([this, lock] { reports.unlockJob(lock, "child", 0, "", 0); });
    });
    zk::test::FakeClock clock;
    ChunkReportMsg report;
    report.entry(300, 0);
    ReaderReportMsg readers;
    readers.reader(kReader, {chunkEntry(300)});
    EXPECT_FALSE(reports.reportStatus(report.make(), &report.response));
    EXPECT_FALSE(reports.reportStatus(readers.make(), &readers.response));
    EXPECT_EQ(clock.sleptMillis(), 600000u);
    EXPECT_EQ(report.response.entries, nullptr);
    EXPECT_EQ(readers.response.entries, nullptr);
    EXPECT_EQ(reports.getErrorCode(), 0x10000000);
    EXPECT_EQ(reports.messageId(), 0x10000000);
    EXPECT_TRUE(logged("Error in requesting lock on current job"));
    EXPECT_EQ(rowsOf(300), "1/0/0/3");
    holder.release();
    EXPECT_TRUE(reports.reportStatus(report.make(), &report.response));
    EXPECT_EQ(rowsOf(300), "2/0/0/0");
}

}  // namespace
}  // namespace verifyreportstest
