// Per-reader chunk reports of a verification job: the chunkMsg document, the
// chunks recorded by the report procedure, the events and pending reason of
// the chunks that failed, catalogue failures, and the volume flavour.
#include <cstring>
#include <regex>
#include <string>

#include "Db/Proc/archChunkToVerify2HandleReportStatus.h"
#include "chunkhandlers/base/ChunkMsgDocument.h"
#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/verifyreports/VerifyReportsKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace verifyreportstest {
namespace {

constexpr const char* kReportProcedure = "archChunkToVerify2HandleReportStatus";

// Every test starts with chunks 300, 301 and 302 held for reader 3 of job 950. Chunk 301 has two
// rows, one for backup job 77 and one for 78, so a failure of that chunk has to name both jobs.
class ReaderReportTest : public VerifyReportsTest {
protected:
    ReaderReportTest() {
        work(300, 1000, 77, 1, kReader);
        work(301, 1000, 77, 1, kReader);
        work(301, 1001, 78, 1, kReader);
        work(302, 1002, 79, 1, kReader);
    }
    // Keeps the captured events of severity Critical in the order they were raised, so tests can
    // count failures without counting other log events.
    std::vector<zk::log::Event> criticalEvents() const {
        std::vector<zk::log::Event> out;
        for (const auto& e : capture.events())
            if (e.severity == "Critical") out.push_back(e);
        return out;
    }
};

// The two forms differ in more than the deployment attribute. The verify form prints error code -2
// as an unsigned 64-bit number, 2^64 - 2 = 18446744073709551614, while the recover form leaves out
// chunkQuadrelId and prints -2 as it is. The chunk id stays signed in both.
TEST(ChunkMsgDocument, EachChunkIsOneElementInItsFormWithItsErrorTextEscaped) {
    ChunkReportEntry chunks[2];
    chunks[0].chunkId = 300;
    chunks[0].chunkQuadrelId = 2;
    chunks[0].unCompBytesSize = 4096;
    chunks[1].chunkId = -1;
    chunks[1].chunkQuadrelId = 3;
    chunks[1].skippedReason = 7;
    chunks[1].errorCode = -2;
    std::strcpy(chunks[1].errorString, "bad \"block\" <7> & 'more'");
    EXPECT_EQ(
        chunkMsgDocument(chunks, 2, kVerifyChunkMsg),
        "<chunkMsg chunkId=\"300\" chunkQuadrelId=\"2\" UnCompBytesSize=\"4096\" SkippedReason=\"0\" "
        "ErrorCode=\"0\" ErrorString=\"\" />"
        "<chunkMsg chunkId=\"-1\" chunkQuadrelId=\"3\" UnCompBytesSize=\"0\" SkippedReason=\"7\" "
        "ErrorCode=\"18446744073709551614\" ErrorString=\"bad &quot;block&quot; &lt;7&gt; &amp; &apos;more&apos;\" />");
    EXPECT_EQ(chunkMsgDocument(&chunks[1], 1, kRecoverChunkMsg),
              "<chunkMsg chunkId=\"-1\" UnCompBytesSize=\"0\" SkippedReason=\"7\" ErrorCode=\"-2\" "
              "ErrorString=\"bad &quot;block&quot; &lt;7&gt; &amp; &apos;more&apos;\" />");
    // With a count of 0 the null array must not be read.
    EXPECT_EQ(chunkMsgDocument(nullptr, 0, kVerifyChunkMsg), "");
}

// The reader's text comes back from the procedure as the reader sent it, markup and all.
TEST_F(ReaderReportTest, ChunksAreRecordedAndAFailedOneRaisesItsEventAndTheJobsPendingReason) {
    // The clock is held at one second, so the time stamped on chunk 300 can be compared exactly
    // even if the test runs across a second boundary.
    const int64_t now = zk::seams::nowSeconds();
    zk::seams::setWallClock([now] { return now; });
    ReaderReportMsg report;
    // One chunk for each outcome: 300 is clean and goes to status 2, 301 has error 30032 and goes
    // to 3, 302 has skip reason 1 and goes to 4. In the strings below, the last number is the
    // reader, which drops from 3 to 0 once the chunk is recorded.
    report.reader(kReader, {chunkEntry(300), chunkEntry(301, 30032, 0, "bad \"block\" <7>"), chunkEntry(302, 0, 1)},
                  "reader text");
    ASSERT_TRUE(reports.reportStatus(report.make(), &report.response));
    EXPECT_EQ(rowsOf(300), "2/0/0/0");
    EXPECT_EQ(rowsOf(301), "3/30032/0/0");
    EXPECT_EQ(rowsOf(302), "4/0/1/0");
    // COALESCE turns a missing time into 0. Chunk 301 is listed twice because it has two rows.
    EXPECT_EQ(catalog.text("SELECT group_concat(ArchChunkId || ':' || COALESCE(VerifiedTime, 0)) FROM (SELECT * FROM"
                           " archChunkToVerify2 WHERE ArchChunkId IN (300, 301, 302) ORDER BY ArchChunkId)"),
              "300:" + std::to_string(now) + ",301:0,301:0,302:0")
        << "only the verified chunk is stamped with its time";
    // A bad chunk does not fail the reader's entry: the status tells whether the report could be
    // recorded, not whether its chunks were good.
    EXPECT_EQ(report.entries[0].status, 0u);
    ASSERT_EQ(report.response.entryCount, 1u);
    EXPECT_EQ(report.response.entries[0].status, 0u);
    EXPECT_EQ(report.response.entries[0].streamReaderId, 3u);
    EXPECT_EQ(report.response.entries[0].spareWord, 44u);
    const CopyReport& answer = report.answer(0);
    EXPECT_EQ(answer.thirdNumber, 12u);
    EXPECT_STREQ(answer.errorString, "bad \"block\" <7>");
    EXPECT_STREQ(answer.barcode, "BC60");
    EXPECT_STREQ(answer.mountPathName, "/mnt/p44");
    EXPECT_STREQ(answer.mediaAgentName, "ma-src");
    EXPECT_STREQ(answer.jobIdString, "77,78");
    const auto events = criticalEvents();
    // The skipped chunk 302 has no error code, so it raises no event; the single event belongs to
    // chunk 301.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].messageId, 0x0D0000B6);
    EXPECT_EQ(events[0].jobId, kVerifyJob);
    EXPECT_EQ(events[0].flags, 256);
    ASSERT_EQ(events[0].args.size(), 8u);
    EXPECT_EQ(events[0].args[1].bytes, "BC60");
    EXPECT_EQ(events[0].args[6].bytes, "ma-src");
    EXPECT_EQ(events[0].args[7].bytes, "bad \"block\" <7>");
    EXPECT_EQ(pendingCause(), 0x0D0000B6);
}

// Rows of the reported chunks that differ from the reader's in one respect
// only: another verification job, copy, chunk deployment or reader. A
// report leaves them as they were and names neither their backup jobs, nor
// the chunk of another deployment, nor the media agent of another job's or
// another reader's stream. A row of chunk 300 verified before while still
// naming the reader keeps its state.
TEST_F(ReaderReportTest, RowsOfAnotherJobCopyDeploymentOrReaderAreLeftAndNamedInNothing) {
    // This row matches the report in job, copy, chunk, deployment and reader, but has status 2
    // already. Its file id 1009 lets the test find it again below.
    exec("INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId,"
         " BackupJobId, ArchGroupId, Status, streamReaderID) VALUES (950, 10, 300, 2, 1009, 2, 77, 1, 2, 3)");
    // Each row departs from the report in one column: job 951, copy 11, deployment 3, and reader 4
    // for chunk 300. Backup jobs 90 to 92 appear nowhere else, so a row matched by mistake would
    // show up in the answer's job list.
    exec("INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId,"
         " BackupJobId, ArchGroupId, Status, streamReaderID) VALUES (951, 10, 301, 2, 1000, 2, 90, 1, 1, 3),"
         " (950, 11, 301, 2, 1000, 2, 91, 1, 1, 3), (950, 10, 301, 3, 1000, 2, 92, 1, 1, 3),"
         " (950, 10, 300, 2, 1003, 2, 77, 1, 1, 4)");
    exec("INSERT OR IGNORE INTO MMVolume (VolumeId, MediaId) VALUES (501, 61)");
    // Chunk id 301 also exists in deployment 1, on another volume. A lookup by chunk id alone
    // could take its media instead of the one with barcode BC60.
    exec("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (301, 1, 501)");
    exec("INSERT INTO APP_Client (id, name) VALUES (9, 'ma-other')");
    // The reader's own row comes last, after the rows that are not its.
    exec("DELETE FROM ArchJobStreamStatus");
    // A lookup that ignored the job could take the row of job 949, and one that ignored the reader
    // could take the row of reader 2. Both lead to client 9, ma-other, instead of client 8.
    exec("INSERT INTO ArchJobStreamStatus (JobId, StreamReaderId, SrcCopyId, DestCopyId, SrcMAId, Status) "
         "VALUES (949, 3, 10, 0, 9, 2), (950, 2, 10, 0, 9, 2), (950, 3, 10, 0, 8, 2)");
    ReaderReportMsg report;
    report.reader(kReader, {chunkEntry(300), chunkEntry(301, 30032, 0, "bad block")});
    ASSERT_TRUE(reports.reportStatus(report.make(), &report.response));
    // Backup jobs from 90 up and reader 4 pick out exactly the four rows that must not change;
    // each still has status 1 and its own reader.
    EXPECT_EQ(catalog.text("SELECT group_concat(AdminJobId || ':' || CopyId || ':' || ArchChunkId || ':' ||"
                           " ChunkQuadrelId || ':' || Status || ':' || streamReaderID, ' ') FROM (SELECT * FROM"
                           " archChunkToVerify2 WHERE BackupJobId >= 90 OR streamReaderID = 4 ORDER BY 1, 2, 3, 4)"),
              "950:10:300:2:1:4 950:10:301:3:1:3 950:11:301:2:1:3 951:10:301:2:1:3");
    // The string combines several rows of chunk 300: status 2 comes from the verified ones, reader
    // 4 from the row left waiting. It cannot show the reader of the row verified before, so that
    // one is read by its file id next.
    EXPECT_EQ(rowsOf(300), "2/0/0/4");
    EXPECT_EQ(catalog.scalar("SELECT streamReaderID FROM archChunkToVerify2 WHERE ArchFileId = 1009"), 3);
    const CopyReport& answer = report.answer(0);
    EXPECT_STREQ(answer.jobIdString, "77,78");
    EXPECT_STREQ(answer.barcode, "BC60");
    EXPECT_STREQ(answer.mediaAgentName, "ma-src");
}

// Builds one result row in the column order the handler reads. Position 0 is the error, 1 its
// text, 5 the mount path, 7 the copy name, and the last one the chunk; a column moved here would
// land in the wrong field of the answer.
zk::db::DBRowValues errorRow(long long error, long long chunk, const char* text) {
    return {error,
            std::string(text),
            std::string("B"),
            std::string("L"),
            1LL,
            std::string("/m"),
            std::string("P"),
            std::string("C"),
            std::string("MA"),
            std::string("1"),
            chunk};
}

// A clean row stands between two failed ones, to show that it raises no event and does not stop
// the reading of the rows after it.
int threeRowsBody(zk::db::ProcCall& call) {
    call.yield(errorRow(30032, 300, "first"));
    call.yield(errorRow(0, 301, ""));
    zk::db::DBRowValues last = errorRow(5, 302, "last");
    last[5] = std::string(2000, 'm');  // a mount path longer than the reply's field
    call.yield(std::move(last));
    return 0;
}

// Every row with an error is an event; the last row alone answers and sets the pending reason.
TEST_F(ReaderReportTest, EveryErrorRowIsAnEventAndTheLastRowChoosesThePendingReason) {
    zk::test::ProcedureStandIn standIn(kReportProcedure, &threeRowsBody);
    ReaderReportMsg report;
    report.reader(kReader, {chunkEntry(300)}, "reader text");
    ASSERT_TRUE(reports.reportStatus(report.make(), &report.response));
    const auto events = criticalEvents();
    ASSERT_EQ(events.size(), 2u);
    // The error code chooses the message: 30032 gives 0x0D0000B6, and the last row's error 5 gives
    // 0x0D00008A, which then becomes the pending reason.
    EXPECT_EQ(events[0].messageId, 0x0D0000B6);
    EXPECT_EQ(events[0].args[7].bytes, "first");
    EXPECT_EQ(events[1].messageId, 0x0D00008A);
    EXPECT_EQ(pendingCause(), 0x0D00008A);
    EXPECT_STREQ(report.answer(0).errorString, "last");
    EXPECT_STREQ(report.answer(0).copyName, "C");
    // Of the 2000 characters 1023 are kept, cut to fit and still ended by a null.
    EXPECT_EQ(std::string(report.answer(0).mountPathName), std::string(1023, 'm'));
}

// Ends with a row of error 0, so the row that would choose the pending reason has none to give.
int lastRowWithoutErrorBody(zk::db::ProcCall& call) {
    call.yield(errorRow(30032, 300, "first"));
    call.yield(errorRow(0, 301, ""));
    return 0;
}

// The first row still raises its event, but neither its message nor its text is carried over to
// the answer.
TEST_F(ReaderReportTest, ALastRowWithoutErrorSetsNoPendingReasonAndKeepsTheReadersText) {
    zk::test::ProcedureStandIn standIn(kReportProcedure, &lastRowWithoutErrorBody);
    ReaderReportMsg report;
    report.reader(kReader, {chunkEntry(300)}, "reader text");
    ASSERT_TRUE(reports.reportStatus(report.make(), &report.response));
    EXPECT_EQ(criticalEvents().size(), 1u);
    EXPECT_EQ(pendingCause(), 0);
    EXPECT_STREQ(report.answer(0).errorString, "reader text");
}

TEST_F(ReaderReportTest, AReaderWithoutChunksCallsNoProcedure) {
    zk::test::ProcedureStandIn standIn(kReportProcedure, &zk::test::recordingBody);
    // The recorded inputs are a global list, so calls left by an earlier test must be dropped
    // before counting.
    zk::test::g_recordedInputs.clear();
    ReaderReportMsg report;
    report.reader(kReader, {}, "reader text").reader(4, {chunkEntry(300)});
    ASSERT_TRUE(reports.reportStatus(report.make(), &report.response));
    EXPECT_EQ(report.entries[0].status, 0u);
    EXPECT_STREQ(report.answer(0).errorString, "reader text");
    ASSERT_EQ(zk::test::g_recordedInputs.size(), 1u);
    // Input 3, counted from 0, is the reader. The one call made is for reader 4, so the entry of
    // reader 3 without chunks was passed over and the next was still handled.
    EXPECT_EQ(zk::test::g_recordedInputs[0][3], zk::db::DBValue(4LL));
}

TEST_F(ReaderReportTest, AProcedureErrorFailsItsReaderEntryAndTheNextIsStillHandled) {
    // The fault hits the next call alone: the first entry fails and the second one's call goes
    // through.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, kReportProcedure);
    reports.pendingReasonMessage() << "stale";
    ReaderReportMsg report;
    report.reader(kReader, {chunkEntry(300)}, "reader text").reader(kReader, {chunkEntry(302)});
    ASSERT_TRUE(reports.reportStatus(report.make(), &report.response));
    // The failure is written to the status of the report's own entry, while the status in the
    // response stays 0. The answer still has the copy and the reader's text, but no barcode, since
    // no row came back.
    EXPECT_EQ(report.entries[0].status, kDatabaseError);
    EXPECT_EQ(report.response.entries[0].status, 0u);
    EXPECT_EQ(report.answer(0).copyId, 10u);
    EXPECT_STREQ(report.answer(0).errorString, "reader text");
    EXPECT_STREQ(report.answer(0).barcode, "");
    EXPECT_TRUE(logged("Error in stored procedure ArchChunkToVerify2HandleReportStatus: "));
    EXPECT_EQ(reports.messageId(), kDatabaseMessage);
    EXPECT_TRUE(reports.pendingReasonMessage().arguments().empty());  // none of an earlier reason
    EXPECT_EQ(reports.getErrorCode(), 0);
    // Chunk 300 keeps status 1 and its reader, so the failed call recorded nothing for it.
    EXPECT_EQ(rowsOf(300), "1/0/0/3");
    EXPECT_EQ(report.entries[1].status, 0u);
    EXPECT_EQ(rowsOf(302), "2/0/0/0");
}

// The report of chunk 300 without one of its attributes.
std::string chunk300Without(const std::string& attribute) {
    std::string element =
        "<chunkMsg chunkId=\"300\" chunkQuadrelId=\"2\" UnCompBytesSize=\"0\" SkippedReason=\"0\" ErrorCode=\"0\" "
        "ErrorString=\"\" />";
    if (attribute.empty()) return element;
    // The search text starts with a space and ends with the opening quote, so it is three
    // characters longer than the name. For chunkId, the match starts at 9, the value at 19 and the
    // closing quote is at 22; characters 9 to 22 go, leading space included. The attribute must be
    // present, or erase throws std::out_of_range.
    const size_t from = element.find(" " + attribute + "=\""), to = element.find('"', from + attribute.size() + 3);
    return element.erase(from, to + 1 - from);
}

// A document that is not chunkMsg elements is refused by the procedure as a
// whole, even after a chunk that is well formed: chunk 300 stays held.
TEST_F(ReaderReportTest, TheProcedureRefusesADocumentOfAnythingButChunks) {
    const std::string good = chunk300Without("");
    // Where a document starts with the good element, a procedure that recorded chunks one by one
    // would already have moved chunk 300 to status 2 before it met the bad part.
    const std::string refused[] = {
        "<chunkMsg chunkId=\"300\" />",
        "<other chunkId=\"1\" UnCompBytesSize=\"0\" SkippedReason=\"0\" ErrorCode=\"0\" ErrorString=\"\" />",
        "<chunkMsg",
        chunk300Without("chunkId"),
        good + chunk300Without("UnCompBytesSize"),
        good + chunk300Without("SkippedReason"),
        good + chunk300Without("ErrorCode"),
        std::regex_replace(good, std::regex("chunkQuadrelId=\"2\""), "chunkQuadrelId=\"two\""),
        std::regex_replace(good, std::regex(" />"), ">text</chunkMsg>"),  // not empty
        good + "," + good,                                                // a separator between elements
        std::regex_replace(good, std::regex(" />"), ">"),                 // cut before its end tag
    };
    for (const std::string& document : refused) {
        ArchChunkToVerify2HandleReportStatus procedure(nullptr);
        procedure.setValues(950, 10, 11, 3, 0, 0, 0, document.c_str());
        // DB_NO_DATA is what a document without failed chunks gives, so a refusal has to return
        // something else or it would pass for success.
        EXPECT_NE(getOneRow(procedure, false, -1, 0), zk::db::DB_NO_DATA) << document;
    }
    // One check after the loop covers all the documents, because nothing puts chunk 300 back
    // between them.
    EXPECT_EQ(rowsOf(300), "1/0/0/3");
    ArchChunkToVerify2HandleReportStatus empty(nullptr);
    empty.setValues(950, 10, 11, 3, 0, 0, 0, "");
    EXPECT_EQ(getOneRow(empty, false, -1, 0), zk::db::DB_NO_DATA) << "an empty document reports no chunk";
}

// Each failed chunk gives its row in document order, so the last one of the
// document answers and chooses the pending reason.
TEST_F(ReaderReportTest, FailedChunksAnswerInDocumentOrder) {
    // Error 5 comes first and 30032 second, so the two events have different messages and their
    // order can be seen.
    ReaderReportMsg report;
    report.reader(kReader, {chunkEntry(300, 5, 0, "first"), chunkEntry(301, 30032, 0, "second")});
    ASSERT_TRUE(reports.reportStatus(report.make(), &report.response));
    const auto events = criticalEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].messageId, 0x0D00008A);
    EXPECT_EQ(events[1].messageId, 0x0D0000B6);
    EXPECT_EQ(pendingCause(), 0x0D0000B6);
    EXPECT_STREQ(report.answer(0).errorString, "second");
}

TEST_F(ReaderReportTest, WithoutTheCentralServersNameThePendingReasonIsOnlyLogged) {
    // An empty host name leaves no central server to name in the pending reason. The report still
    // succeeds and the chunk's event is still raised; the job is left without a pending cause.
    zk::settings::set("Platform", "HOST_NAME", "");
    ReaderReportMsg report;
    report.reader(kReader, {chunkEntry(301, 5, 0, "x")});
    ASSERT_TRUE(reports.reportStatus(report.make(), &report.response));
    EXPECT_EQ(criticalEvents().size(), 1u);
    EXPECT_EQ(pendingCause(), 0);
    EXPECT_TRUE(logged("Error in setting job pending cause: Failed to retrieve Hubrix hostname from registry."));
}

TEST_F(ReaderReportTest, VolumeReportsAreAcceptedAndIgnored) {
    // The cast picks the volume overload. Null for both request and response shows that neither is
    // read.
    EXPECT_TRUE(reports.reportStatus(static_cast<AM_ChunkHandler_VolReportStatusReq*>(nullptr), nullptr));
    EXPECT_EQ(reports.getErrorCode(), 0);
}

}  // namespace
}  // namespace verifyreportstest
