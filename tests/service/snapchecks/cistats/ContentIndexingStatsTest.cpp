// The content-indexing progress reports served through post: the job's
// counts, the archive files' progress in batches of 20, the job ids the
// catalogue reports back, retries and rollback.
#include <cstdint>
#include <string>

#include "platform/db/DBFaults.h"
#include "tests/service/snapchecks/cistats/IndexingStatsFixture.h"
#include "tests/support/ProcedureStandIn.h"

namespace cistats {
namespace {

using zk::db::faults::Point;

// Checks the reports by which an indexing job records its progress: counts added to the job's
// admin row, progress stored per archive file, and a reply naming the jobs that are finished.
// report and reportOf build the request layout that belongs to a code, post it, and the reply is
// read under code + 1. Some tests run the catalogue's procedure and read the tables afterwards;
// others put BatchRecorder in its place to see the row text of each call. Its state is static, so
// it is reset before each use. Faults are armed before the report they should hit. The version 110
// tests cover a separate report that sets four counters.
constexpr uint64_t k80 = 0x0D00013C, k100 = 0x0D000177, k111 = 0x0D0001B1, k110 = 0x0D00019C, kFla = 0x0D000187;
// Cut to 32 bits it would be 705032704, so a narrow sum or column shows in the result.
constexpr uint64_t kBig = 5'000'000'000ull;  // beyond 32 bits

class ContentIndexingStatsTest : public IndexingStatsTest {
public:
    // One body serves all the request layouts.
    template <class Req>
    void report(uint64_t code, uint64_t jobId, uint64_t numFiles, uint64_t skipped,
                std::vector<ZKA_ContentIndexingAfileStats_t> afiles) {
        Req req;
        req.jobId = jobId;
        req.archGroupId = policy;
        req.numFiles = numFiles;
        req.skippedItems = skipped;
        req.numAfiles = static_cast<uint32_t>(afiles.size());
        // The request only points at the entries. afiles is taken by value and lives until this
        // method returns, so the pointer holds throughout post.
        req.afiles = afiles.data();
        // The requires test is settled at compile time for each layout, so a field is set only
        // where the struct has it. This works because Req is a template parameter; in an ordinary
        // function the missing member would not compile.
        if constexpr (requires { req.ciEngineClientId; }) req.ciEngineClientId = 77;
        if constexpr (requires { req.streamNum; }) req.streamNum = 3;
        post(code, req);
    }
    // Picks the layout by code. The FLA report shares the layout of version 100, and a code not
    // listed here posts nothing at all.
    void reportOf(uint64_t code, uint64_t jobId, uint64_t numFiles, uint64_t skipped,
                  std::vector<ZKA_ContentIndexingAfileStats_t> afiles) {
        if (code == k80) report<ZKA_SetContentIndexingStats80Req_t>(code, jobId, numFiles, skipped, afiles);
        if (code == k100 || code == kFla)
            report<ZKA_SetContentIndexingStats100Req_t>(code, jobId, numFiles, skipped, afiles);
        if (code == k111) report<ZKA_SetContentIndexingStats111Req_t>(code, jobId, numFiles, skipped, afiles);
    }

    uint64_t policy = 10;  // the storage policy the reports name
};

// The rows of every call of a stand-in batch, answering job ids in turn.
struct BatchRecorder {
    // Static because body is passed as a plain function and has no object to keep its state in.
    // What one test leaves here is seen by the next until reset runs.
    static inline std::vector<std::string> rows;
    static inline std::vector<std::vector<long long>> answers;
    static inline int failWith = 0;
    static int body(zk::db::ProcCall& call) {
        // The batch text is the call's last input. It is recorded before the failure check, so
        // failed calls are counted too, which the retry test relies on.
        rows.push_back(call.textInput(call.inputs().size() - 1));
        if (failWith != 0) return failWith;
        // The row has just been added, so call n reads answers[n - 1]. A call beyond the prepared
        // answers succeeds and names no job.
        if (rows.size() <= answers.size())
            for (long long jobId : answers[rows.size() - 1]) call.yield({zk::db::DBValue(jobId)});
        return 0;
    }
    static void reset() {
        rows.clear();
        answers.clear();
        failWith = 0;
    }
};

// Each entry of a batch is one SELECT in the text, so counting the word gives the batch's size.
size_t rowCount(const std::string& text) {
    size_t n = 0;
    // The step of 6 is the length of SELECT, so the search goes on behind the word just found.
    for (size_t at = 0; (at = text.find("SELECT", at)) != std::string::npos; at += 6) ++n;
    return n;
}

// A report reaches its own deployment's file only: the file of the same id in
// deployment 3 is not touched; an index file of job 60 still waiting does not
// hold the job back.
TEST_F(ContentIndexingStatsTest, AReportReachesItsOwnFileAndOnlyDataFilesHoldAJob) {
    sql("INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (501, 3, 'a3', 10, 400, 1, 100, 50, 1, 1), (602, 2, 'i', 10, 400, 2, 103, 60, 1, 1)");
    // Files 501 and 601 are both reported as done. Job 60 is finished in spite of its waiting
    // index file 602, while job 50 still waits for 502 and is not named.
    reportOf(k111, 50, 1, 0, {entry(501, 0, 1, 40), entry(601, 0, 1, 5)});
    EXPECT_EQ(reply(k111 + 1).jobIds, std::vector<uint64_t>{60});
    EXPECT_EQ(number("SELECT nPushedItems FROM archFile WHERE id = 501 AND quadrelId = 2"), 40);
    EXPECT_EQ(number("SELECT count(*) FROM archFile WHERE id = 501 AND quadrelId = 3 AND nPushedItems = 0"
                     " AND contentIndexTime = 0"),
              1);
}

TEST_F(ContentIndexingStatsTest, EachVersionAddsTheCountsAt64BitsAndReportsTheFinishedJobs) {
    for (uint64_t code : {k80, k100, k111}) {
        SCOPED_TRACE(code);
        // Puts counts and file states back in each round; otherwise the second version would add
        // to the sums of the first.
        sql("UPDATE JMAdminJobInfoTable SET numFiles = 7, skippedItems = 1;"
            "UPDATE archFile SET contentIndexTime = 0, nPushedItems = 0");
        replies.clear();
        // 501 done, 502 under way: job 50 still waits; 601 done: job 60 finished.
        reportOf(code, 50, kBig, 3, {entry(501, 0, 1, 40), entry(502, 900, 0, 9), entry(601, 0, 1, 5)});
        const JobsReply r = reply(code + 1);
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(r.jobIds, std::vector<uint64_t>{60});
        // The count is added and not stored over the old one: 7 + 5000000000 = 5000000007, and for
        // the skipped items below 1 + 3 = 4.
        EXPECT_EQ(number("SELECT numFiles FROM JMAdminJobInfoTable WHERE jobId = 50"),
                  7 + static_cast<long long>(kBig));
        EXPECT_EQ(number("SELECT skippedItems FROM JMAdminJobInfoTable WHERE jobId = 50"), 4);
        EXPECT_EQ(number("SELECT nPushedItems FROM archFile WHERE id = 501"), 40);
        EXPECT_EQ(number("SELECT nPushedItems FROM archFile WHERE id = 502"), 9);
        EXPECT_GT(number("SELECT contentIndexTime FROM archFile WHERE id = 501"), 0);
        // A file under way gets its pushed count of 9 but keeps time 0, which is what holds its
        // job back.
        EXPECT_EQ(number("SELECT contentIndexTime FROM archFile WHERE id = 502"), 0);
    }
}

TEST_F(ContentIndexingStatsTest, RowsCarryTheVersionsEngineAndStream) {
    zk::test::ProcedureStandIn standIn("archContentIndexingSetStats", &BatchRecorder::body);
    // A row reads file, deployment, offset, completed, pushed items, engine client, stream.
    // Version 80 has neither of the last two and sends 0 for both, version 100 adds the client 77,
    // and version 111 also the stream 3. The offset -3 must keep its sign in the text.
    const std::pair<uint64_t, std::string> cases[] = {
        {k80, "SELECT 501,2,-3,1,4,0,0"}, {k100, "SELECT 501,2,-3,1,4,77,0"}, {k111, "SELECT 501,2,-3,1,4,77,3"}};
    for (const auto& [code, row] : cases) {
        BatchRecorder::reset();
        reportOf(code, 50, 0, 0, {entry(501, -3, 1, 4)});
        EXPECT_EQ(BatchRecorder::rows, std::vector<std::string>{row}) << code;
    }
}

TEST_F(ContentIndexingStatsTest, BatchesHoldTwentyReportedEntries) {
    zk::test::ProcedureStandIn standIn("archContentIndexingSetStats", &BatchRecorder::body);
    // Builds reported + nothingCount entries, with a run of nothingCount starting at nothingAt
    // whose offset and completed are both 0. The others alternate between completed at offset 0
    // and offset 1 not completed, so each has one non-zero value. entries(20, 5, 3) gives 23
    // entries, of which indexes 5 to 7 report nothing.
    auto entries = [](int reported, int nothingAt, int nothingCount) {
        std::vector<ZKA_ContentIndexingAfileStats_t> all;
        for (int i = 0; i < reported + nothingCount; ++i)
            all.push_back(i >= nothingAt && i < nothingAt + nothingCount ? entry(900 + i, 0, 0)
                                                                         : entry(900 + i, i % 2, 1 - i % 2));
        return all;
    };
    // A full batch is sent at 20, and no empty one may follow: 20 entries make one call, 21 make
    // calls of 20 and 1. Entries that report nothing take no place, so 23 with 3 of them still fit
    // one call.
    struct Case {
        const char* name;
        std::vector<ZKA_ContentIndexingAfileStats_t> afiles;
        std::vector<size_t> batches;
    } cases[] = {
        {"20", entries(20, 0, 0), {20}},
        {"21", entries(21, 0, 0), {20, 1}},
        {"25, the last 5 report nothing", entries(20, 20, 5), {20}},
        {"skipped between do not count", entries(20, 5, 3), {20}},
        {"offset 0 completed 1 and completed 0 with an offset", {entry(1, 0, 1), entry(2, 8, 0)}, {2}},
    };
    for (const Case& c : cases) {
        // Each case counts calls from zero, so the rows of the case before have to go.
        BatchRecorder::reset();
        replies.clear();
        reportOf(k100, 50, 1, 0, c.afiles);
        std::vector<size_t> batches;
        for (const std::string& text : BatchRecorder::rows) batches.push_back(rowCount(text));
        EXPECT_EQ(batches, c.batches) << c.name;
        EXPECT_EQ(reply(k100 + 1).status, 0u) << c.name;
    }
}

TEST_F(ContentIndexingStatsTest, JobIdsOfAllBatchesAreListedOnceAscending) {
    zk::test::ProcedureStandIn standIn("archContentIndexingSetStats", &BatchRecorder::body);
    BatchRecorder::reset();
    // Job 12 is named by both batches and must appear once. The ids are ordered as signed numbers:
    // -5 comes first, though as an unsigned word in the reply it is larger than all the others.
    BatchRecorder::answers = {{70, 12, -5}, {12, 3}};
    std::vector<ZKA_ContentIndexingAfileStats_t> afiles;
    // 21 entries are the fewest that need a second call and so reach the second prepared answer.
    for (int i = 0; i < 21; ++i) afiles.push_back(entry(700 + i, 0, 1));
    reportOf(k111, 50, 0, 0, afiles);
    const JobsReply r = reply(k111 + 1);
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.jobIds, (std::vector<uint64_t>{static_cast<uint64_t>(-5), 3, 12, 70}));
}

TEST_F(ContentIndexingStatsTest, NothingToReportTouchesNoTable) {
    // The second list has an entry with 9 pushed items but offset 0 and completed 0. That still
    // counts as nothing to report, and the 100 files and 100 skipped items of the report are then
    // not added either.
    for (auto afiles : {std::vector<ZKA_ContentIndexingAfileStats_t>{}, {entry(501, 0, 0, 9), entry(502, 0, 0)}}) {
        replies.clear();
        // The armed fault turns any started transaction into a failure, so status 0 proves that
        // none was started.
        zk::db::faults::injectNext(Point::Start, 2011);  // a transaction would fail
        reportOf(k100, 50, 100, 100, afiles);
        // The fault should not have been used up, and left armed it could hit the next round or
        // another test.
        zk::db::faults::clearAll();
        const JobsReply r = reply(k100 + 1);
        EXPECT_EQ(r.status, 0u);
        EXPECT_TRUE(r.jobIds.empty());
        EXPECT_EQ(number("SELECT numFiles FROM JMAdminJobInfoTable WHERE jobId = 50"), 7);
        EXPECT_TRUE(capture.contains("no need to update database"));
    }
}

TEST_F(ContentIndexingStatsTest, Version80LeavesTheJobRowAloneForZeroCounts) {
    // Job 80 has no admin row: an update would find nothing and fail.
    const std::pair<uint64_t, uint64_t> cases[] = {{k80, 0}, {k100, 2}, {k111, 2}};
    for (const auto& [code, status] : cases) {
        replies.clear();
        reportOf(code, 80, 0, 0, {entry(501, 0, 1)});
        EXPECT_EQ(reply(code + 1).status, status) << code;
    }
    EXPECT_GT(number("SELECT contentIndexTime FROM archFile WHERE id = 501"), 0);
}

TEST_F(ContentIndexingStatsTest, ALockTimeOutRollsTheAttemptBackAndTriesAgain) {
    // The fault hits a single call, so the first attempt fails and the second goes through.
    zk::db::faults::injectNext(Point::Call, 1011, "archContentIndexingSetStats");
    diagnostics("1");
    reportOf(k100, 50, 5, 2, {entry(601, 0, 1, 3)});
    diagnostics("0");
    EXPECT_TRUE(capture.contains("Updating content indexing stats for archGroup [10] retryCount [1]: \nSELECT 601,"));
    EXPECT_FALSE(capture.contains("Updating content indexing stats for archGroup [10] retryCount [0]"));
    const JobsReply r = reply(k100 + 1);
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.jobIds, std::vector<uint64_t>{60});
    // 7 + 5 = 12. Had the first attempt's addition survived its rollback, the retry would have
    // made it 17.
    EXPECT_EQ(number("SELECT numFiles FROM JMAdminJobInfoTable WHERE jobId = 50"), 12);  // added once
    // The wait is 10'000 plus a remainder below 5'000, here 123, so 10'123 in all; one failed
    // attempt causes one wait.
    EXPECT_EQ(sleeps, std::vector<uint64_t>{10'000 + 5'123 % 5'000});
    EXPECT_TRUE(capture.contains("Failed to update content indexing stats for archGroup [10] retryCount [0]"));
}

TEST_F(ContentIndexingStatsTest, FailuresReplyTwoWithNothingRecorded) {
    zk::test::ProcedureStandIn standIn("archContentIndexingSetStats", &BatchRecorder::body);
    struct Case {
        int code;
        size_t calls;
        int entries;  // 21: the first, full, batch fails
    } cases[] = {{1011, 4, 1}, {2019, 1, 1}, {1011, 4, 21}};  // retried up to the bound of 3; not retried
    for (const Case& c : cases) {
        BatchRecorder::reset();
        // Has to follow reset, which sets it back to 0.
        BatchRecorder::failWith = c.code;
        replies.clear();
        sleeps.clear();
        std::vector<ZKA_ContentIndexingAfileStats_t> afiles;
        for (int i = 0; i < c.entries; ++i) afiles.push_back(entry(501 + i, 0, 1));
        reportOf(k80, 50, 5, 0, afiles);
        const JobsReply r = reply(k80 + 1);
        EXPECT_EQ(r.status, 2u) << c.code;
        EXPECT_TRUE(r.jobIds.empty());
        EXPECT_EQ(BatchRecorder::rows.size(), c.calls) << c.code;
        EXPECT_EQ(sleeps.size(), c.calls - 1) << c.code;
        // Not one of the attempts leaves its 5 files behind; the count is still the 7 it started
        // with.
        EXPECT_EQ(number("SELECT numFiles FROM JMAdminJobInfoTable WHERE jobId = 50"), 7) << c.code;
    }
}

TEST_F(ContentIndexingStatsTest, AReplyThatCannotBeSentIsLogged) {
    // No reply can be read in this test, so the log and the table are the only evidence; 7 + 1 = 8
    // shows the work was committed.
    net.setFailSends(true);
    reportOf(k100, 50, 1, 0, {entry(601, 0, 1)});
    EXPECT_TRUE(capture.contains("Error replying updated content indexing stats request."));
    EXPECT_EQ(number("SELECT numFiles FROM JMAdminJobInfoTable WHERE jobId = 50"), 8);  // committed all the same
}

TEST_F(ContentIndexingStatsTest, AFailedCommitRepliesTwoWithNothingRecorded) {
    // The calls succeed and only the commit fails, so the job's count and the file's time must
    // both be back at their old values.
    zk::db::faults::injectNext(Point::Commit, 2019);
    reportOf(k100, 50, 5, 0, {entry(601, 0, 1)});
    EXPECT_EQ(reply(k100 + 1).status, 2u);
    EXPECT_EQ(number("SELECT numFiles FROM JMAdminJobInfoTable WHERE jobId = 50"), 7);
    EXPECT_EQ(number("SELECT contentIndexTime FROM archFile WHERE id = 601"), 0);
    EXPECT_TRUE(capture.contains("Error committing transaction: [2019, "));
}

TEST_F(ContentIndexingStatsTest, AFailedStartRepliesTwoAtOnce) {
    // 1011 is retried when a procedure call returns it, but not when the transaction cannot start:
    // no wait is recorded.
    zk::db::faults::injectNext(Point::Start, 1011);
    reportOf(k111, 50, 5, 0, {entry(501, 0, 1)});
    EXPECT_EQ(reply(k111 + 1).status, 2u);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_TRUE(capture.contains("Error starting transaction"));
}

// Doubles each single quote so that the text can stand inside an SQL literal: a'b becomes a''b.
std::string quoted(const std::string& text) {
    std::string out;
    for (char ch : text) out += ch == '\'' ? std::string("''") : std::string(1, ch);
    return out;
}

// The job's stored options as the task manager writes them: field 3, in it
// field 25, in it the number 13.
std::string jobOptionText(long long operationType) {
    return "{12.262|3.3={12.375|25.25={12.114|13.13=" + std::to_string(operationType) + ";};};}";
}

TEST_F(ContentIndexingStatsTest, Version111JobOptionChoosesTheStatisticsByOperationType) {
    zk::test::ProcedureStandIn plain("archContentIndexingSetStats", &BatchRecorder::body);
    // The last case reports job 0x80000032, which is 2^31 + 50; as a signed 32-bit number that is
    // -2147483598, the id inserted here. Without this row the report would fail, because version
    // 111 updates the admin row even for zero counts.
    sql("INSERT INTO JMAdminJobInfoTable (jobId, quadrelId) VALUES (" + std::to_string(INT32_MIN + 50) + ", 2)");
    struct Case {
        const char* name;
        std::string option;  // empty: no row
        bool byOperationType;
        int optionsJobId = 50;  // the job whose options row holds the option
        std::string laterOption = "";  // a later row of job 50, which the first row overrules
        uint64_t reportedJob = 50;
    } cases[] = {{"no row", "", false},
                 {"value 1", jobOptionText(1), false},
                 {"unreadable", "not an option text", false},
                 {"value 2", jobOptionText(2), true},
                 {"another job's value 2", jobOptionText(2), false, 49},
                 {"value 2 before value 1", jobOptionText(2), true, 50, jobOptionText(1)},
                 // a job from 2^31 is the negative number its column holds
                 {"value 2 of job 2^31 + 50", jobOptionText(2), true, INT32_MIN + 50, "", 0x80000032}};
    for (const Case& c : cases) {
        // The first row of a job decides, so a row left from an earlier case would overrule the
        // one under test.
        sql("DELETE FROM TM_JobXMLOptions");
        if (!c.option.empty())
            sql("INSERT INTO TM_JobXMLOptions (jobId, xmlValue) VALUES (" + std::to_string(c.optionsJobId) + ", '" +
                quoted(c.option) + "')");
        if (!c.laterOption.empty())
            sql("INSERT INTO TM_JobXMLOptions (jobId, xmlValue) VALUES (50, '" + quoted(c.laterOption) + "')");
        BatchRecorder::reset();
        zk::test::ProcedureStandIn typed("archContentIndexingSetStatsByOperationType", [](zk::db::ProcCall& call) {
            BatchRecorder::rows.push_back("by type " + std::to_string(call.intInput(1)));
            return 0;
        });
        replies.clear();
        reportOf(k111, c.reportedJob, 0, 0, {entry(501, 0, 1)});
        EXPECT_EQ(reply(k111 + 1).status, 0u) << c.name;
        // An ASSERT, because the next line reads rows[0] and must not run on an empty list.
        ASSERT_EQ(BatchRecorder::rows.size(), 1u) << c.name;
        EXPECT_EQ(BatchRecorder::rows[0] == "by type 2", c.byOperationType) << c.name;
    }
}

// The client does not merge its rows: a file named twice in one report keeps
// its last row. Any non-zero state counts as done (601 reports 2). Deployment 3
// has its own job 70 of file 601, all indexed, and a data file of job 60 still
// waiting: neither reaches the answer about deployment 2's files. The same
// holds for the statistics by operation type.
TEST_F(ContentIndexingStatsTest, AFileNamedTwiceInOneReportKeepsItsLastRow) {
    sql("INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid,"
        " contentIndexTime) VALUES (601, 3, 'c3', 10, 400, 1, 102, 70, 1, 1, 9),"
        " (603, 3, 'd3', 10, 400, 1, 104, 60, 1, 1, 0)");
    for (bool byOperationType : {false, true}) {
        SCOPED_TRACE(byOperationType ? "by operation type" : "plain");
        // Only deployment 2's files are put back for the second round; deployment 3's file 601 has
        // to stay indexed, as it was inserted.
        sql("UPDATE archFile SET nPushedItems = 0, contentIndexTime = 0 WHERE quadrelId = 2;"
            "DELETE FROM TM_JobXMLOptions");
        if (byOperationType)
            sql("INSERT INTO TM_JobXMLOptions (jobId, xmlValue) VALUES (50, '" + quoted(jobOptionText(2)) + "')");
        replies.clear();
        // 501 is sent with 10 and then 40 pushed items, and 40 is expected, neither the first
        // value nor the sum 50. 502 ends at 30 in the same way but is never completed.
        reportOf(k111, 50, 0, 0, {entry(501, 100, 0, 10), entry(501, 0, 1, 40), entry(502, 100, 0, 10),
                                  entry(502, 300, 0, 30), entry(601, 0, 2, 5)});
        EXPECT_EQ(reply(k111 + 1).jobIds, std::vector<uint64_t>{60});  // 502 holds job 50 back
        EXPECT_EQ(number("SELECT nPushedItems FROM archFile WHERE id = 501 AND quadrelId = 2"), 40);
        EXPECT_GT(number("SELECT contentIndexTime FROM archFile WHERE id = 501 AND quadrelId = 2"), 0);
        EXPECT_EQ(number("SELECT nPushedItems FROM archFile WHERE id = 502 AND quadrelId = 2"), 30);
        EXPECT_EQ(number("SELECT contentIndexTime FROM archFile WHERE id = 502 AND quadrelId = 2"), 0);
        EXPECT_GT(number("SELECT contentIndexTime FROM archFile WHERE id = 601 AND quadrelId = 2"), 0);
    }
}

// Deployment 3 holds files 501 (job 71) and 601 (job 72) too; deployment 2's
// 601 (job 60) is indexed already. A report of 501 in both deployments and of
// 601 in deployment 3 only gives each named file its own row, leaves
// deployment 2's 601 alone and answers the finished jobs of the named files.
// File 2^31 + 501 (job 73) is the negative number its column holds.
TEST_F(ContentIndexingStatsTest, ARowReachesTheFileOfItsIdAndDeploymentOnly) {
    // This is -2147483147, the signed image of 0x800001F5, the id used in the report below.
    constexpr int kFileOfUpperHalf = INT32_MIN + 501;
    sql("INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (501, 3, 'a3', 10, 400, 1, 100, 71, 1, 1), (601, 3, 'c3', 10, 400, 1, 102, 72, 1, 1),"
        " (" + std::to_string(kFileOfUpperHalf) + ", 2, 'n2', 10, 400, 1, 103, 73, 1, 1);"
        "UPDATE archFile SET nPushedItems = 6, contentIndexTime = 9 WHERE id = 601 AND quadrelId = 2");
    // The entries written out in braces name deployment 3 in their second place; entry itself
    // fills in deployment 2.
    reportOf(k111, 50, 0, 0,
             {entry(501, 0, 1, 40), {501, 3, 0, 1, 41}, {601, 3, 0, 1, 7}, entry(0x800001F5, 0, 1, 8)});
    // Job 60 is missing although its file is indexed: only jobs of files named in the report are
    // answered, and deployment 2's 601 is not among them.
    EXPECT_EQ(reply(k111 + 1).jobIds, (std::vector<uint64_t>{71, 72, 73}));  // 502 holds job 50 back
    const struct {
        int id, quadrelId;
        long long pushed;
    } files[] = {{501, 2, 40}, {501, 3, 41}, {601, 3, 7}, {601, 2, 6}, {kFileOfUpperHalf, 2, 8}};
    for (const auto& f : files)
        EXPECT_EQ(number("SELECT nPushedItems FROM archFile WHERE id = " + std::to_string(f.id) +
                         " AND quadrelId = " + std::to_string(f.quadrelId)),
                  f.pushed)
            << f.id << "/" << f.quadrelId;
    EXPECT_EQ(number("SELECT contentIndexTime FROM archFile WHERE id = 601 AND quadrelId = 2"), 9);
}

// ---- version 110 ----

class ContentIndexingCountersTest : public IndexingStatsTest {
public:
    void report(uint64_t jobId) {
        // The four values differ, so a sum that repeats one and loses another shows. kBig is read
        // back as successIndex and 7 as failIndex.
        ZKA_SetContentIndexingStats110Req_t req{jobId, kBig, 6, 7, 8};
        post(k110, req);
    }
};

TEST_F(ContentIndexingCountersTest, SetsTheFourCounters) {
    // The columns start at 100 to tell setting from adding: successIndex must end at kBig, not at
    // kBig + 100.
    sql("INSERT INTO JMAdminJobStatsTable (jobId, quadrelId, successIndex, skippedItems, failIndex, embeddedObjects)"
        " VALUES (50, 2, 100, 100, 100, 100), (50, 3, 100, 100, 100, 100)");  // deployment 3's row stays
    report(50);
    EXPECT_EQ(reply(k110 + 1).status, 0u);
    EXPECT_EQ(number("SELECT successIndex FROM JMAdminJobStatsTable WHERE jobId = 50 AND quadrelId = 2"),
              static_cast<long long>(kBig));
    EXPECT_EQ(number("SELECT skippedItems + failIndex + embeddedObjects FROM JMAdminJobStatsTable"
                     " WHERE jobId = 50 AND quadrelId = 2"),
              6 + 7 + 8);
    // Four columns still at 100 each add up to 400, so one query covers the whole row of
    // deployment 3.
    EXPECT_EQ(number("SELECT successIndex + skippedItems + failIndex + embeddedObjects FROM JMAdminJobStatsTable"
                     " WHERE jobId = 50 AND quadrelId = 3"),
              400);
    EXPECT_TRUE(capture.contains("Successfully updated content indexing stats for jobid [50]"));
}

TEST_F(ContentIndexingCountersTest, AReplyThatCannotBeSentIsLoggedAndTheCountersKept) {
    sql("INSERT INTO JMAdminJobStatsTable (jobId, quadrelId) VALUES (50, 2)");
    net.setFailSends(true);
    report(50);
    net.setFailSends(false);
    EXPECT_TRUE(replies.empty());
    EXPECT_TRUE(capture.contains("Error replying updated content indexing stats request."));
    EXPECT_FALSE(capture.contains("Successfully updated"));
    EXPECT_EQ(number("SELECT failIndex FROM JMAdminJobStatsTable WHERE jobId = 50"), 7);
}

TEST_F(ContentIndexingCountersTest, FailuresReplyTwo) {
    // No row: retried up to the bound of 3, then 2.
    report(50);
    EXPECT_EQ(reply(k110 + 1).status, 2u);
    // Three waits mean four attempts: a missing row is treated as something that may still appear.
    EXPECT_EQ(sleeps.size(), 3u);
    EXPECT_FALSE(capture.contains("Successfully updated"));
    // A commit that fails otherwise than on a lock: at once.
    sql("INSERT INTO JMAdminJobStatsTable (jobId, quadrelId) VALUES (50, 2)");
    replies.clear();
    sleeps.clear();
    // The row exists from here on, so the failures below come from the armed faults and not from a
    // missing row.
    zk::db::faults::injectNext(Point::Commit, 2019);
    report(50);
    EXPECT_EQ(reply(k110 + 1).status, 2u);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(number("SELECT successIndex FROM JMAdminJobStatsTable WHERE jobId = 50"), 0);
    // A transaction that cannot start: at once, nothing set.
    replies.clear();
    zk::db::faults::injectNext(Point::Start, 2019);
    report(50);
    EXPECT_EQ(reply(k110 + 1).status, 2u);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(number("SELECT successIndex FROM JMAdminJobStatsTable WHERE jobId = 50"), 0);
    // A job id too wide for its column names no row, never job 50.
    replies.clear();
    // This is 4294967346, whose low half is 50. The row of job 50 exists by now, so a cut id would
    // find it and succeed.
    report((uint64_t{1} << 32) | 50);
    EXPECT_EQ(reply(k110 + 1).status, 2u);
    EXPECT_EQ(number("SELECT successIndex FROM JMAdminJobStatsTable WHERE jobId = 50"), 0);
}

// A storage policy or job too wide for its column names none: each report,
// the FLA one too, is refused (as for a job without its admin row) and records
// nothing, never under policy 10 or job 50 of the low halves.
TEST_F(ContentIndexingStatsTest, AnIdTooWideForItsColumnRecordsNothing) {
    constexpr uint64_t kTooWide = uint64_t{1} << 32;
    const struct {
        const char* name;
        uint64_t policy, jobId;
    } cases[] = {
        {"policy", kTooWide + 10, 50},
        {"job", 10, kTooWide + 50},
    };
    for (const auto& c : cases) {
        // Overwrites the fixture's policy for the rest of the test. GoogleTest builds a new
        // fixture object for each test, so it needs no restoring.
        policy = c.policy;
        for (uint64_t code : {k80, k100, k111, kFla}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(code));
            replies.clear();
            // Both files exist and 601 is reported as done, so with ids in range this report would
            // leave traces in both tables read below.
            reportOf(code, c.jobId, 4, 1, {entry(501, 100, 0, 40), entry(601, 0, 1, 5)});
            EXPECT_EQ(reply(code + 1).status, 2u);
        }
    }
    // Packs two columns into one number: 7 files and 1 skipped item give 71. A single report that
    // got through would add 4 and 1 and make it 112.
    EXPECT_EQ(number("SELECT numFiles * 10 + skippedItems FROM JMAdminJobInfoTable WHERE jobId = 50"), 71);
    EXPECT_EQ(number("SELECT COUNT(*) FROM archFile WHERE nPushedItems <> 0 OR contentIndexTime <> 0"), 0);
    // The FLA report must not leave a row in its restart table either.
    EXPECT_EQ(number("SELECT COUNT(*) FROM archFLAIndexingRestart"), 0);
}

}  // namespace
}  // namespace cistats
