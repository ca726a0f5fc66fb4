// Volume reports of a recovery job: the VolMsg document of each reader entry,
// the chunks recorded by the report procedure, the events and pending reason
// of the chunks that failed, catalogue failures, the job lock, and the two
// chunk-report flavours this handler refuses.
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "Db/Proc/archChunkToRecoverDDBHandleReportStatus.h"
#include "chunkhandlers/base/ChunkMsgDocument.h"
#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/recoverreaders/RecoverReadersKit.h"
#include "tests/support/ProcedureStandIn.h"

namespace recovertest {
namespace {

using zk::db::DBRowValues;
using zk::db::faults::Point;
using CopyReport = AM_ChunkHandler_CopyStreamReport110Msg;
using ReaderReport = AM_ChunkHandler_VolReportPerReaderStatus;

// Expected row strings and some raw inserts below spell this reader as a plain 3, so a new value
// has to be changed there too.
constexpr int kReader = 3;
constexpr const char* kReportProc = "archChunkToRecoverDDBHandleReportStatus";

// The size is derived from the id, so chunk 300 reports 3000 bytes and chunk 301 reports 3010,
// which is what the document test expects. An error code of 0 with a skipped reason of 0 reports a
// chunk that was read.
ChunkReportEntry chunkEntry(int64_t chunkId, int64_t errorCode = 0, uint64_t skippedReason = 0, const char* text = "") {
    ChunkReportEntry e;
    e.chunkId = chunkId;
    e.unCompBytesSize = chunkId * 10;
    e.skippedReason = skippedReason;
    e.errorCode = errorCode;
    std::strcpy(e.errorString, text);
    return e;
}

// Owns the chunk reports of one volume. The VolumeReportEntry made from it only points at them, so
// it has to outlive the call to reportStatus.
struct Volume {
    uint64_t volumeId;
    int64_t minChunkId, maxChunkId;
    std::vector<ChunkReportEntry> chunks;
};

// A volume report: one reader entry per list of volumes, its arrays kept alive.
struct VolumeReportMsg {
    // Runs parallel to volumeEntries and entries: index i of each belongs to the same reader
    // entry.
    std::vector<std::vector<Volume>> volumes;
    std::vector<std::vector<VolumeReportEntry>> volumeEntries;
    std::vector<ReaderReport> entries;
    AM_ChunkHandler_VolReportStatusReq request;
    AM_ChunkHandler_VolReportStatusResp response;

    // Adds one reader entry and returns the message itself, so several entries can be chained. The
    // 44 and 33 are marker values that the reply is expected to echo. The text is what the reply
    // keeps as its error string when no error row from the procedure replaces it.
    VolumeReportMsg& reader(uint64_t readerId, std::vector<Volume> list, const char* text = "") {
        volumes.push_back(std::move(list));
        ReaderReport e;
        e.streamReaderId = readerId;
        e.spareWord = 44;
        e.copyReport.copyId = kDedupCopy;
        e.copyReport.streamNum = 2;
        e.copyReport.thirdNumber = 33;
        std::strcpy(e.copyReport.errorString, text);
        // A value the handler has to overwrite: a later status of 0 then proves that it was
        // written and not just left alone.
        e.status = 99;
        entries.push_back(e);
        return *this;
    }
    // Wires up the raw pointers, so it runs after the last reader() call, which may move the
    // entries. It can be called again, since the volume entries are rebuilt from scratch, but it
    // also sets the job id again. A test that wants another job id changes it on the returned
    // request; changes made to the entries beforehand, such as another copy id, are kept.
    AM_ChunkHandler_VolReportStatusReq* make() {
        volumeEntries.clear();
        for (std::vector<Volume>& list : volumes) {
            std::vector<VolumeReportEntry> made;
            for (Volume& v : list) {
                VolumeReportEntry entry;
                entry.volumeId = v.volumeId;
                entry.minChunkId = v.minChunkId;
                entry.maxChunkId = v.maxChunkId;
                entry.chunkQuadrelId = 2;
                entry.chunkCount = static_cast<uint32_t>(v.chunks.size());
                // A volume without chunks is passed as a null pointer with a count of 0.
                entry.chunkReports = v.chunks.empty() ? nullptr : v.chunks.data();
                made.push_back(entry);
            }
            volumeEntries.push_back(std::move(made));
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].volumeCount = static_cast<uint32_t>(volumeEntries[i].size());
            entries[i].volumeEntries = volumeEntries[i].empty() ? nullptr : volumeEntries[i].data();
        }
        request.jobId = kRecoverJob;
        request.opType = 80;
        request.entryCount = static_cast<uint32_t>(entries.size());
        request.entries = entries.data();
        return &request;
    }
    // Usable only after a report that was answered: when the lock is refused, the reply's entries
    // stay null.
    const CopyReport& answer(size_t i) const { return response.entries[i].copyReport; }
    // The reply's entries are filled by the handler but released here, also when a test ends early
    // on a failed assertion.
    ~VolumeReportMsg() { releaseReportEntries(response); }
};

// Reader 3 of the dedup copy through media agent 8 holds chunks 300 to 303 of
// volume 500 (on medium BC60 of library lib40, mount path /mnt/p44).
class VolumeReports : public RecoverReadersTest {
protected:
    // Links volume 500 to its medium, library and mount path, so that a failed chunk can be
    // answered with all their names. Chunk 303 gets a work row but no archChunk row, and no test
    // reports it as failed.
    VolumeReports() {
        // Storing the pending reason depends on this name; one test below blanks it and finds the
        // reason only logged.
        zk::settings::set("Platform", "HOST_NAME", "cs1");
        exec("INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId) VALUES (60, 'BC60', 5)");
        exec("UPDATE MMVolume SET MediaId = 60 WHERE VolumeId = 500");
        exec("INSERT INTO MMMediaLocation (MediaId, LibraryId, MountPathId) VALUES (60, 40, 44)");
        exec("INSERT INTO MMLibrary (LibraryId, AliasName) VALUES (40, 'lib40')");
        exec("INSERT INTO MMMountPath (MountPathId, MountPathName) VALUES (44, '/mnt/p44')");
        exec("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (300, 2, 500), (301, 2, 500), (302, 2, 500)");
        exec("INSERT INTO APP_Client (id, name) VALUES (8, 'ma-src')");
        readerRow(kReader);
        reserve(kReader, 70, 8);
        // All four chunks start in segment 1 with status 1, held by the reader. In the strings
        // compared below, status 0 is waiting, 2 done, 3 failed and 4 skipped, and reader 0 means
        // that nobody holds the chunk.
        for (long long chunk : {300, 301, 302, 303}) workRow(chunk, 500, 1, 1, kReader);
    }
    // The setting is not part of the fixture object, so it is taken back here to keep it from
    // reaching other tests.
    ~VolumeReports() override { zk::settings::erase("Platform", "HOST_NAME"); }

    std::vector<zk::log::Event> criticalEvents() const {
        std::vector<zk::log::Event> out;
        for (const auto& e : capture.events())
            if (e.severity == "Critical") out.push_back(e);
        return out;
    }
    long long pendingCause() const { return catalog.scalar("SELECT pendingCause FROM JMJobInfo WHERE jobId = 970"); }
    // "status/error code/skipped reason/reader" of a chunk's work row.
    std::string rowOf(long long chunk) const {
        // Selects by chunk id alone, so it suits only tests where that id has one work row. The
        // test that adds a second chunk 301 runs its own query, which also lists job and quadrel.
        return catalog.text("SELECT Status || '/' || ErrorCode || '/' || SkippedReason || '/' || streamReaderID FROM "
                            "archChunkToRecoverDDB WHERE ArchChunkId = " + std::to_string(chunk));
    }
    ReaderHandler handler;
};

// The second volume has no chunks and still gets its opening and closing tag. Its id is 2 to the
// power of 32, which would print as 0 if it were cut to 32 bits, and its bounds of -1 show that
// chunk ids are printed signed.
TEST(VolMsgDocument, EachVolumeWrapsItsChunksWithEveryValueQuotedAndTheErrorTextEscaped) {
    ChunkReportEntry chunks[2] = {chunkEntry(300), chunkEntry(301, -2, 7, "bad \"block\" <7>")};
    VolumeReportEntry volumes[2];
    volumes[0].volumeId = 500;
    volumes[0].minChunkId = 300;
    volumes[0].maxChunkId = 301;
    volumes[0].chunkQuadrelId = 2;
    volumes[0].chunkCount = 2;
    volumes[0].chunkReports = chunks;
    volumes[1].volumeId = 4294967296ULL;
    volumes[1].minChunkId = -1;
    volumes[1].maxChunkId = -1;
    volumes[1].chunkQuadrelId = 3;
    EXPECT_EQ(volMsgDocument(volumes, 2),
              "<VolMsg VolumeId=\"500\" minChunkId=\"300\" maxChunkId=\"301\" chunkQuadrelId=\"2\" >"
              "<chunkMsg chunkId=\"300\" UnCompBytesSize=\"3000\" SkippedReason=\"0\" ErrorCode=\"0\" "
              "ErrorString=\"\" />"
              "<chunkMsg chunkId=\"301\" UnCompBytesSize=\"3010\" SkippedReason=\"7\" ErrorCode=\"-2\" "
              "ErrorString=\"bad &quot;block&quot; &lt;7&gt;\" />"
              "</VolMsg>"
              "<VolMsg VolumeId=\"4294967296\" minChunkId=\"-1\" maxChunkId=\"-1\" chunkQuadrelId=\"3\" ></VolMsg>");
    // This empty text is also what the procedure receives for a reader that reports no volumes.
    EXPECT_EQ(volMsgDocument(nullptr, 0), "");
}

// The reader's text comes back from the procedure as the reader sent it,
// markup and all; chunks of the range the reader did not name wait again.
TEST_F(VolumeReports, ChunksAreRecordedAndAFailedOneRaisesItsEventAndTheJobsPendingReason) {
    // The range 300 to 303 holds all four chunks but the report names three: one read, one failed
    // with 30032 and one skipped with reason 4.
    VolumeReportMsg report;
    report.reader(kReader,
                  {{500, 300, 303,
                    {chunkEntry(300), chunkEntry(301, 30032, 0, "bad \"block\" <7>"), chunkEntry(302, 0, 4)}}},
                  "reader text");
    ASSERT_TRUE(handler.reportStatus(report.make(), &report.response));
    // Chunk 300 is done, 301 failed, 302 skipped, and 303, which the report did not name, waits
    // again. The reader is cleared from all four rows, so none of them is held any longer.
    EXPECT_EQ(work(), "300:2:0,301:3:0,302:4:0,303:0:0");
    EXPECT_EQ(rowOf(301), "3/30032/0/0");
    EXPECT_EQ(report.response.jobId, 970u);
    ASSERT_EQ(report.response.entryCount, 1u);
    EXPECT_EQ(report.response.entries[0].streamReaderId, 3u);
    EXPECT_EQ(report.response.entries[0].spareWord, 44u);
    // The outcome is written both to the reply and back into the request's own entry, where it
    // replaces the 99.
    EXPECT_EQ(report.response.entries[0].status, 0u);
    EXPECT_EQ(report.entries[0].status, 0u);
    EXPECT_EQ(report.answer(0).copyId, static_cast<uint64_t>(kDedupCopy));
    EXPECT_EQ(report.answer(0).thirdNumber, 33u);
    // The text of the failed chunk takes the place of the "reader text" sent with the entry.
    EXPECT_STREQ(report.answer(0).errorString, "bad \"block\" <7>");
    EXPECT_STREQ(report.answer(0).barcode, "BC60");
    EXPECT_STREQ(report.answer(0).libraryName, "lib40");
    EXPECT_EQ(report.answer(0).mediaTypeId, 5u);
    EXPECT_STREQ(report.answer(0).mountPathName, "/mnt/p44");
    EXPECT_STREQ(report.answer(0).mediaAgentName, "ma-src");
    const auto events = criticalEvents();
    // Only the failed chunk 301 raises an event; the skipped 302 raises none.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].messageId, 0x0D0000B6);
    EXPECT_EQ(events[0].jobId, kRecoverJob);
    EXPECT_EQ(events[0].flags, 256);
    ASSERT_EQ(events[0].args.size(), 8u);
    EXPECT_EQ(events[0].args[1].bytes, "BC60");
    EXPECT_EQ(events[0].args[6].bytes, "ma-src");
    EXPECT_EQ(events[0].args[7].bytes, "bad \"block\" <7>");
    // The job's pending reason is the message id of the event just raised.
    EXPECT_EQ(pendingCause(), 0x0D0000B6);
    EXPECT_TRUE(capture.contains("Try to process report status message for JobId [970] opType [80]"));
}

// A report changes only the rows its reader holds of the job, and of the
// chunk's deployment; the range it ends is of its volume and between its
// bounds. Another deployment's chunk 301 in the range is not the one that
// failed: it waits again like every unnamed chunk of the range. Chunk 303,
// done while still naming the reader, keeps its state though named again.
TEST_F(VolumeReports, OnlyTheReadersRowsOfTheJobDeploymentVolumeAndRangeChange) {
    // Done rows normally have no reader, as the test above shows. This one keeps reader 3, so only
    // its status can protect it from the report.
    exec("UPDATE archChunkToRecoverDDB SET Status = 2, streamReaderID = " + std::to_string(kReader) +
         " WHERE AdminJobId = 970 AND ArchChunkId = 303");
    // Each added row misses one condition: 299 lies below the range, 304 belongs to reader 4, 305
    // is on volume 501 and 306 lies above the range. The second 301 differs in its quadrel and the
    // last insert in its job.
    workRow(299, 500, 1, 1, kReader);
    workRow(301, 500, 1, 1, kReader, kDedupCopy, 3);
    workRow(304, 500, 1, 1, 4);
    workRow(305, 501, 1, 1, kReader);
    workRow(306, 500, 1, 1, kReader);
    exec("INSERT INTO archChunkToRecoverDDB (AdminJobId, CopyId, VolumeId, ArchChunkId, ChunkQuadrelId,"
         " streamReaderID, Status) VALUES (971, " + std::to_string(kDedupCopy) + ", 500, 301, 2, 3, 1)");
    VolumeReportMsg report;
    // The range runs to 305, so chunk 305 is inside it by number and only its volume keeps it
    // unchanged. Chunk 304 is named outright and still stays with reader 4.
    report.reader(kReader, {{500, 300, 305, {chunkEntry(301, 30032), chunkEntry(303), chunkEntry(304)}}});
    ASSERT_TRUE(handler.reportStatus(report.make(), &report.response));
    EXPECT_EQ(catalog.text("SELECT group_concat(AdminJobId || ':' || ArchChunkId || ':' || ChunkQuadrelId || ':' ||"
                           " Status || ':' || streamReaderID, ' ') FROM (SELECT * FROM archChunkToRecoverDDB"
                           " ORDER BY AdminJobId, ArchChunkId, ChunkQuadrelId)"),
              "970:299:2:1:3 970:300:2:0:0 970:301:2:3:0 970:301:3:0:0 970:302:2:0:0 970:303:2:2:3 970:304:2:1:4"
              " 970:305:2:1:3 970:306:2:1:3 971:301:2:1:3");
}

// Ids too wide for their columns name no chunk of the reader: chunk 301 of
// reader 3 on the dedup copy stays as it was, never failed for job 970.
TEST_F(VolumeReports, IdsTooWideForTheirColumnsRecordNothing) {
    // Adding this leaves the low 32 bits as they were: 970 plus 2 to the power of 32 becomes 970
    // again when cut to 32 bits, and would then name the real job.
    constexpr uint64_t kHigh = 1ull << 32;
    const struct {
        const char* what;
        uint64_t job, reader, copy;
    } cases[] = {
        {"the job", kRecoverJob + kHigh, kReader, kDedupCopy},
        {"the reader", kRecoverJob, kReader + kHigh, kDedupCopy},
        {"the copy", kRecoverJob, kReader, kDedupCopy + kHigh},
    };
    // Each case widens one id and keeps the other two valid, so a cut of that id alone would be
    // enough to fail chunk 301.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VolumeReportMsg report;
        report.reader(c.reader, {{500, 300, 303, {chunkEntry(301, 30032)}}});
        report.entries.back().copyReport.copyId = c.copy;
        // Set after make(), which would otherwise put the job's real id back.
        report.make()->jobId = c.job;
        // The result is deliberately not checked; what matters is that the row and the pending
        // reason stay unchanged.
        handler.reportStatus(&report.request, &report.response);
        EXPECT_EQ(rowOf(301), "1/0/0/3");
        EXPECT_EQ(pendingCause(), 0);
    }
}

// Rows of error 30032, none and 5: two events; the last row answers and sets
// the pending reason, its long mount path cut to the reply's field.
int threeRowsBody(zk::db::ProcCall& call) {
    // The order of the columns is what the handler reads: the error code is at 0, its text at 1,
    // the mount path at 5, the copy name at 7 and the chunk id at the end.
    const auto row = [](long long error, long long chunk, const char* text) {
        return DBRowValues{error, std::string(text), std::string("B"), std::string("L"), 1LL, std::string("/m"),
                           std::string("P"), std::string("C"), std::string("M"), std::string(""), chunk};
    };
    call.yield(row(30032, 300, "first"));
    call.yield(row(0, 301, ""));
    DBRowValues last = row(5, 302, "last");
    last[5] = std::string(2000, 'm');
    call.yield(std::move(last));
    // Keeps the inputs, so that the test can count the calls and compare the values passed.
    g_inputs.push_back(call.inputs());
    return 0;
}

// The reverse case: the error comes first and the last row has none, so an event is due but no
// pending reason.
int lastRowWithoutErrorBody(zk::db::ProcCall& call) {
    call.yield({30032LL, std::string("first"), std::string(), std::string(), 0LL, std::string(), std::string(),
                std::string(), std::string(), std::string(), 300LL});
    call.yield({0LL, std::string(), std::string(), std::string(), 0LL, std::string(), std::string(), std::string(),
                std::string(), std::string(), 301LL});
    return 0;
}

TEST_F(VolumeReports, EveryErrorRowIsAnEventAndOnlyAnErrorInTheLastRowSetsThePendingReason) {
    {
        zk::test::ProcedureStandIn standIn(kReportProc, &threeRowsBody);
        VolumeReportMsg report;
        report.reader(kReader, {}, "reader text");
        ASSERT_TRUE(handler.reportStatus(report.make(), &report.response));
        ASSERT_EQ(g_inputs.size(), 1u) << "a reader without volumes still calls the procedure";
        // Job 970, copy 20 and reader 3 are passed as usual, with an empty document as the last
        // input.
        EXPECT_EQ(g_inputs[0], (DBRowValues{970LL, 20LL, 2LL, 3LL, 0LL, 0LL, 0LL, std::string()}));
        const auto events = criticalEvents();
        // The rows carry the codes 30032, 0 and 5. The first and last raise one event each, with
        // different message ids, and the 0 raises none.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].messageId, 0x0D0000B6);
        EXPECT_EQ(events[1].messageId, 0x0D00008A);
        EXPECT_EQ(pendingCause(), 0x0D00008A);
        EXPECT_STREQ(report.answer(0).errorString, "last");
        EXPECT_STREQ(report.answer(0).copyName, "C");
        // Of the 2000 characters the reply keeps 1023, followed by the terminating null.
        EXPECT_EQ(std::string(report.answer(0).mountPathName), std::string(1023, 'm'));
    }
    // Clears what the first half left behind, so that the pending reason and the events checked
    // below come from the second report alone.
    exec("UPDATE JMJobInfo SET pendingCause = 0");
    capture.clear();
    zk::test::ProcedureStandIn standIn(kReportProc, &lastRowWithoutErrorBody);
    VolumeReportMsg report;
    report.reader(kReader, {}, "reader text");
    ASSERT_TRUE(handler.reportStatus(report.make(), &report.response));
    EXPECT_EQ(criticalEvents().size(), 1u);
    EXPECT_EQ(pendingCause(), 0);
    // With no error in the last row, the reply keeps the text the reader sent.
    EXPECT_STREQ(report.answer(0).errorString, "reader text");
}

TEST_F(VolumeReports, AProcedureErrorFailsItsReaderEntryAndTheNextIsStillHandled) {
    // The fault strikes the next call of the procedure only, so the first entry fails and the
    // second one runs normally.
    zk::db::faults::injectNext(Point::Call, kHardError, kReportProc);
    VolumeReportMsg report;
    report.reader(kReader, {{500, 300, 300, {chunkEntry(300)}}}, "reader text")
        .reader(kReader, {{500, 302, 302, {chunkEntry(302)}}});
    ASSERT_TRUE(handler.reportStatus(report.make(), &report.response));
    // The failure is found in the request's entry. The call as a whole still returns true, and the
    // reply's status for the same entry is 0.
    EXPECT_EQ(report.entries[0].status, static_cast<uint32_t>(kDatabaseError));
    EXPECT_EQ(report.response.entries[0].status, 0u);
    // The failed entry is still answered with what the reader sent, its copy and its text, while
    // names that come from the catalogue stay empty.
    EXPECT_EQ(report.answer(0).copyId, static_cast<uint64_t>(kDedupCopy));
    EXPECT_STREQ(report.answer(0).errorString, "reader text");
    EXPECT_STREQ(report.answer(0).barcode, "");
    EXPECT_TRUE(capture.contains("Error in stored procedure ArchChunkToRecoverDDBHandleReportStatus: "));
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
    // The message id of the database failure remains on the handler, but its error code is 0 after
    // the call.
    EXPECT_EQ(handler.getErrorCode(), 0);
    // Chunk 300 is still held by reader 3 with status 1, as before the report, whereas chunk 302
    // of the second entry is recorded as done.
    EXPECT_EQ(rowOf(300), "1/0/0/3");
    EXPECT_EQ(report.entries[1].status, 0u);
    EXPECT_EQ(rowOf(302), "2/0/0/0");
}

// An empty request takes and releases the lock; a held lock leaves the reply untouched.
TEST_F(VolumeReports, AnEmptyRequestAnswersEmptyAndAHeldLockRefusesTheReport) {
    VolumeReportMsg empty;
    ASSERT_TRUE(handler.reportStatus(empty.make(), &empty.response));
    EXPECT_EQ(empty.response.entryCount, 0u);
    EXPECT_EQ(empty.response.jobId, 970u);

    // The lock is held by another process. The child can take it only because the empty report
    // above has let it go.
    zk::test::ForkedHolder holder(jobLockTaker(handler));
    zk::test::FakeClock clock;
    VolumeReportMsg report;
    report.reader(kReader, {{500, 300, 300, {chunkEntry(300)}}});
    EXPECT_FALSE(handler.reportStatus(report.make(), &report.response));
    EXPECT_EQ(report.response.entries, nullptr);
    EXPECT_EQ(handler.getErrorCode(), kLockRefused);
    EXPECT_EQ(handler.messageId(), kLockRefused);
    EXPECT_EQ(rowOf(300), "1/0/0/3");
}

// The procedure reads the document with an XML parser: anything but VolMsg
// elements of chunkMsg elements is refused whole.
TEST_F(VolumeReports, TheProcedureRefusesADocumentOfAnythingButVolumesOfChunks) {
    // In turn: a chunk outside any volume, a volume without its chunkQuadrelId, a volume holding a
    // foreign element, and a tag that breaks off.
    for (const char* document :
         {"<chunkMsg chunkId=\"300\" UnCompBytesSize=\"0\" SkippedReason=\"0\" ErrorCode=\"0\" ErrorString=\"\" />",
          "<VolMsg VolumeId=\"500\" minChunkId=\"300\" maxChunkId=\"300\" ><chunkMsg chunkId=\"300\" "
          "UnCompBytesSize=\"0\" SkippedReason=\"0\" ErrorCode=\"0\" ErrorString=\"\" /></VolMsg>",
          "<VolMsg VolumeId=\"500\" minChunkId=\"300\" maxChunkId=\"300\" chunkQuadrelId=\"2\" ><other /></VolMsg>",
          "<VolMsg"}) {
        ArchChunkToRecoverDDBHandleReportStatus procedure(nullptr);
        procedure.setValues(970, 20, 2, 3, 0, 0, 0, document);
        // No data is how the procedure answers a document it accepts without failed chunks, so a
        // refusal has to give some other result.
        EXPECT_NE(getOneRow(procedure, false, -1, 0), zk::db::DB_NO_DATA) << document;
    }
    EXPECT_EQ(work(), "300:1:3,301:1:3,302:1:3,303:1:3");
}

// A volume of chunks 300 to 303 whose opening tag or chunk has one part
// changed, after a volume that is well formed: the document is refused whole
// and the reader keeps its chunks.
TEST_F(VolumeReports, TheProcedureRefusesADocumentWithOneVolumeOrChunkAmiss) {
    const std::string chunk =
        "<chunkMsg chunkId=\"300\" UnCompBytesSize=\"0\" SkippedReason=\"0\" ErrorCode=\"0\" ErrorString=\"\" />";
    const std::string open = "<VolMsg VolumeId=\"500\" minChunkId=\"300\" maxChunkId=\"303\" chunkQuadrelId=\"2\" >";
    const std::string good = open + chunk + "</VolMsg>";
    // Returns the intact volume followed by a copy with one replacement made. The patterns for
    // attributes begin with a space, so an attribute goes together with its separator and the rest
    // of the tag stays well formed.
    const auto changed = [&good](const char* from, const char* to) {
        return good + std::regex_replace(good, std::regex(from), to);
    };
    const std::string refused[] = {
        changed(" VolumeId=\"500\"", ""),
        changed(" minChunkId=\"300\"", ""),
        changed(" maxChunkId=\"303\"", ""),
        changed("<VolMsg (.*)</VolMsg>", "<Volume $1</Volume>"),
        changed(" chunkId=\"300\"", ""),
        changed(" UnCompBytesSize=\"0\"", ""),
        changed(" SkippedReason=\"0\"", ""),
        changed(" ErrorCode=\"0\"", ""),
        changed("<chunkMsg (.*) />", "<other $1 />"),
        changed("<chunkMsg (.*) />", "<chunkMsg $1>text</chunkMsg>"),  // a chunk that is not empty
        good + "," + good,                                               // a separator between volumes
        good + open + chunk,                                             // cut before its end tag
    };
    for (const std::string& document : refused) {
        ArchChunkToRecoverDDBHandleReportStatus procedure(nullptr);
        procedure.setValues(970, 20, 2, 3, 0, 0, 0, document.c_str());
        EXPECT_NE(getOneRow(procedure, false, -1, 0), zk::db::DB_NO_DATA) << document;
    }
    // The intact first volume names chunk 300 as read. Had it been recorded before the second was
    // refused, the chunk would show status 2 here.
    EXPECT_EQ(work(), "300:1:3,301:1:3,302:1:3,303:1:3");
    // The counterpart to the refusals: an empty document is accepted, and the answer is no data.
    ArchChunkToRecoverDDBHandleReportStatus empty(nullptr);
    empty.setValues(970, 20, 2, 3, 0, 0, 0, "");
    EXPECT_EQ(getOneRow(empty, false, -1, 0), zk::db::DB_NO_DATA) << "a reader without volumes reports none";
}

// Failed chunks give their rows in document order, volume by volume, so the
// last of the document answers and chooses the pending reason.
TEST_F(VolumeReports, FailedChunksAnswerInDocumentOrder) {
    // The codes 5, 30032 and 5 make the order visible: sorted by code, the event of 30032 would
    // come last and not in the middle. The texts tell the first and third chunk apart, since both
    // raise the same event.
    VolumeReportMsg report;
    report.reader(kReader, {{500, 300, 301, {chunkEntry(300, 5, 0, "first"), chunkEntry(301, 30032, 0, "second")}},
                            {500, 302, 302, {chunkEntry(302, 5, 0, "third")}}});
    ASSERT_TRUE(handler.reportStatus(report.make(), &report.response));
    const auto events = criticalEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].messageId, 0x0D00008A);
    EXPECT_EQ(events[1].messageId, 0x0D0000B6);
    EXPECT_EQ(events[2].messageId, 0x0D00008A);
    EXPECT_EQ(pendingCause(), 0x0D00008A);
    EXPECT_STREQ(report.answer(0).errorString, "third");
}

TEST_F(VolumeReports, WithoutTheCentralServersNameThePendingReasonIsOnlyLogged) {
    // Replaces the name set by the fixture. The report still succeeds and its event is still
    // raised; only the job's row goes without the reason.
    zk::settings::set("Platform", "HOST_NAME", "");
    VolumeReportMsg report;
    report.reader(kReader, {{500, 301, 301, {chunkEntry(301, 5, 0, "x")}}});
    ASSERT_TRUE(handler.reportStatus(report.make(), &report.response));
    EXPECT_EQ(criticalEvents().size(), 1u);
    EXPECT_EQ(pendingCause(), 0);
    EXPECT_TRUE(
        capture.contains("Error in setting job pending cause: Failed to retrieve Hubrix hostname from registry."));
}

TEST_F(VolumeReports, ChunkReportsOfEitherFlavourAreRefusedUntouched) {
    // An arbitrary code set beforehand, so that the last check can tell that a refusal does not
    // touch it.
    handler.setErrorCode(7);
    AM_ChunkHandler_ReportStatus110Resp chunkReply;
    AM_ChunkHandler_ChunkReportPerReaderStatusResp readerReply;
    // The casts choose the overload, as a bare null would fit several. A null request is enough
    // here because the refusal does not depend on its contents.
    EXPECT_FALSE(handler.reportStatus(static_cast<AM_ChunkHandler_ReportStatus110Req*>(nullptr), &chunkReply));
    EXPECT_FALSE(handler.reportStatus(static_cast<AM_ChunkHandler_ChunkReportPerReaderStatusReq*>(nullptr),
                                      &readerReply));
    EXPECT_EQ(chunkReply.entries, nullptr);
    EXPECT_EQ(readerReply.entries, nullptr);
    EXPECT_EQ(handler.getErrorCode(), 7);
}

}  // namespace
}  // namespace recovertest
