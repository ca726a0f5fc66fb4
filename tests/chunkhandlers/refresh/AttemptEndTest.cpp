// The end of a media refresh job's attempt and its completion check with the
// catalogue scripted: which attempt statuses move the refreshed chunks and
// the lent volumes back, the refreshed media reported by barcode, the marks of
// copied jobs per transitive copy with work rows, and the work list's status.
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/refresh/RefreshKit.h"

namespace refreshtest {
namespace {

using zk::db::DBRowValues;

constexpr int kRefreshedMediaEvent = 0xD0000BC;
// This id is expected twice when jobs are skipped: as the handler's pending reason and as the
// message id of the critical event.
constexpr int kSkippedJobsEvent = 0xD0000BB;
const std::string kMoveTag = "AMChunkRefreshHandler::moveRefreshedChunks";

// The scripts have static storage because each is bound as a template argument of its scripted
// body. They therefore outlive a test, and the fixture has to empty them before the next one.
inline Script g_moveChunks, g_moveBack, g_marks, g_status;

// The handler is bound to its job and copy by hand here, without running the set-up, so each test
// begins at the end of an attempt or at the completion check.
class AttemptEndTest : public RefreshTest {
protected:
    AttemptEndTest() {
        g_moveChunks = {};
        g_moveBack = {};
        g_marks = {};
        g_status = {};
        // The volumes and marks answer one row with result code 0. The chunk move is left without
        // rows, which the handler takes as success: the first test's cases without failures pass
        // that way.
        g_moveBack.rows = {{0LL}};
        g_marks.rows = {{0LL}};
        g_status.rows = {{0LL, 3LL, 0LL, 0LL, 0LL}};
        handler.forJob(kTransitiveCopy);
        handler.describeCopy(kTransitiveCopy, transitiveCopy(kSourceCopy, "copy12"));
    }

    zk::test::ProcedureStandIn moveChunks{"archChunkToMediaRefreshMoveRefreshedChunks", &scriptedBody<g_moveChunks>};
    zk::test::ProcedureStandIn moveBack{"archMediaRefreshingMoveRefreshedMedia", &scriptedBody<g_moveBack>};
    zk::test::ProcedureStandIn marks{"markCopiedJobCopies", &scriptedBody<g_marks>};
    zk::test::ProcedureStandIn status{"archChunkToReplicateGetJobStatus", &scriptedBody<g_status>};
    RefreshHandler handler;
};

// One handler serves all cases, so each pass resets whatever the previous one left in the log, the
// handler and the scripts. Statuses 1, 14 and 16 must call both procedures once, statuses 2 and 3
// neither.
TEST_F(AttemptEndTest, OnlyFinishedKilledOrFailedAttemptsMoveChunksAndVolumesBack) {
    struct Case {
        int status;
        int chunksFailure;
        int volumesFailure;
        // Expected number of calls to each of the two procedures, the same for both because a
        // failed chunk move does not hold back the volumes.
        size_t moves;
        bool failed;
    };
    const Case cases[] = {
        {1, 0, 0, 1, false},
        {14, 0, 0, 1, false},
        {16, 0, 0, 1, false},
        {2, 0, 0, 0, false},
        {3, 0, 0, 0, false},
        // Moving back the volumes runs when moving the chunks failed, and either failure is the job's error.
        {14, kHardError, 0, 1, true},
        {1, 0, kHardError, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status);
        capture.clear();
        // Without this reset the last case would pass on the error left by the case before it,
        // even if a failed volume move were not recorded.
        handler.setMessageId(0);
        handler.setErrorCode(0);
        g_moveChunks.calls.clear();
        g_moveBack.calls.clear();
        g_moveChunks.failure = c.chunksFailure;
        g_moveBack.failure = c.volumesFailure;
        handler.updateOnAttemptEnd(ZKJobStatus{c.status}, 0);
        EXPECT_EQ(g_moveChunks.calls.size(), c.moves);
        EXPECT_EQ(g_moveBack.calls.size(), c.moves);
        if (c.moves) {
            // The chunk move gets job 950, target copy 12 and source copy 11. The volume move
            // below is keyed by policy 1 and target copy 12, without the job.
            EXPECT_EQ(g_moveChunks.calls[0], (DBRowValues{950LL, 12LL, 11LL}));
            EXPECT_EQ(g_moveBack.calls[0], (DBRowValues{1LL, 12LL}));
        }
        EXPECT_EQ(handler.messageId(), c.failed ? kDatabaseMessage : 0);
        EXPECT_EQ(handler.getErrorCode(), c.failed ? kDatabaseError : 0);
        EXPECT_EQ(capture.contains("moveRefreshedChunks did not return success"), c.chunksFailure != 0);
        // The success line belongs to the volume move alone: with a failed chunk move and no
        // volume failure it is still expected, next to the chunk move's failure line.
        EXPECT_EQ(capture.contains("Succeeded for archGroupId [1] targetCopyId [12]"), c.moves && !c.volumesFailure);
    }
}

// The handler is bound to copy 12, yet the move visits copy 14 as well once it is described. Both
// get the same scripted rows, so each set of lines and each event appears twice.
TEST_F(AttemptEndTest, RefreshedMediaAreReportedByBarcodePerCopy) {
    handler.describeCopy(14, transitiveCopy(13, "copy14"));
    // Each row is a result code and a barcode. Code 7 is logged and its barcode BAD left out, the
    // empty barcode is dropped, and reading goes on, which leaves "BC1, BC2".
    g_moveChunks.rows = {{0LL, std::string("BC1")}, {7LL, std::string("BAD")}, {0LL, std::string()},
                         {0LL, std::string("BC2")}};
    ASSERT_TRUE(handler.moveRefreshedChunks());
    EXPECT_EQ(inputsAt(g_moveChunks, 1), (std::vector<long long>{12, 14}));
    const std::vector<std::string> lines = linesOf(capture, kMoveTag);
    // A row's failure is logged while reading, so it precedes the list of media, and the copy
    // still ends with its success line.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "moveRefreshedChunks failed with retVal[7]", "refreshed Media [BC1, BC2]",
                         "moveRefreshedChunks succeeded with retVal[0] for source copy [11] and target copy [12]",
                         "moveRefreshedChunks failed with retVal[7]", "refreshed Media [BC1, BC2]",
                         "moveRefreshedChunks succeeded with retVal[0] for source copy [13] and target copy [14]"}));
    const std::vector<zk::log::Event> events = capture.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].severity, "Info");
    EXPECT_EQ(events[0].messageId, kRefreshedMediaEvent);
    EXPECT_EQ(events[0].flags, 0);
    EXPECT_EQ(textsOf(events[0]), std::vector<std::string>{"BC1, BC2"});

    // A failed read stops at that copy.
    capture.clear();
    // Cleared so that the count below covers the second run alone; one call then means copy 14 was
    // not reached after copy 12 failed.
    g_moveChunks.calls.clear();
    g_moveChunks.failure = kHardError;
    EXPECT_FALSE(handler.moveRefreshedChunks());
    EXPECT_EQ(g_moveChunks.calls.size(), 1u);
    EXPECT_EQ(linesOf(capture, kMoveTag),
              std::vector<std::string>{" Error in ArchChunkToMediaRefreshMoveRefreshedChunks [2001]"});
}

TEST_F(AttemptEndTest, CompletionMarksTransitiveCopiesWithRefreshWorkAndReadsTheStatus) {
    // Copy 14 is transitive without work rows of this job (only another job's
    // and one of another media type), copy 11 is no transitive copy.
    handler.forJob(0);
    handler.describeCopy(14, transitiveCopy(13, "copy14"));
    handler.describeCopy(kSourceCopy, transitiveCopy(kPrimary, "copy11", 1));
    // Copies 12 and 11 both get a matching work row, so copy 11 can be left out only for its copy
    // type. Copy 14 has the right type but no matching row. Dropping either condition would raise
    // the number of marks above one.
    for (int copyId : {kTransitiveCopy, kSourceCopy})
        exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
             "DestCopyId, MediaType) VALUES (950, 1, 2, 1, 2, " + std::to_string(copyId) + ", 10001)");
    exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
         "DestCopyId, MediaType) VALUES (950, 2, 2, 1, 2, 14, 0), (951, 3, 2, 1, 2, 14, 10001)");
    struct Case {
        DBRowValues status;  // errorCode, jobStatus, aged, disabled, media outside
        // Passed as the second argument of the check. The status procedure receives it inverted: 0
        // when true, 1 when false.
        bool reset;
        bool event;
    };
    // The event needs both a job status and a count: statuses 6 and 9 raise it with one aged or
    // two disabled, while status 5 stays silent although both counts are 1.
    const Case cases[] = {
        {{0LL, 6LL, 1LL, 0LL, 0LL}, true, true},
        {{0LL, 9LL, 0LL, 2LL, 0LL}, false, true},
        {{0LL, 5LL, 1LL, 1LL, 0LL}, false, false},
        // Media outside the library are not examined.
        {{0LL, 6LL, 0LL, 0LL, 3LL}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << zk::db::asInt64(c.status[1]));
        capture.clear();
        g_marks.calls.clear();
        g_status.calls.clear();
        // A nonzero reason is planted so that the cases without an event prove that the check
        // clears an old reason, not merely that it sets none.
        handler.setMessageId(0x123);
        g_status.rows = {c.status};
        int status = -1;
        ASSERT_TRUE(handler.checkForJobCompletion(status, c.reset, false));
        ASSERT_EQ(g_marks.calls.size(), 1u);  // deployment, policy, copy, job
        // The first four inputs are compared; later ones are left open.
        EXPECT_EQ(DBRowValues(g_marks.calls[0].begin(), g_marks.calls[0].begin() + 4),
                  (DBRowValues{2LL, 1LL, 12LL, 950LL}));
        EXPECT_EQ(g_status.calls[0], (DBRowValues{950LL, c.reset ? 0LL : 1LL}));
        EXPECT_EQ(status, zk::db::asInt64(c.status[1]));
        EXPECT_EQ(handler.getJobStatus(), status);
        EXPECT_EQ(handler.messageId(), c.event ? kSkippedJobsEvent : 0);
        const std::vector<zk::log::Event> events = capture.events();
        ASSERT_EQ(events.size(), c.event ? 1u : 0u);
        if (c.event) {
            EXPECT_EQ(events[0].severity, "Critical");
            EXPECT_EQ(events[0].messageId, kSkippedJobsEvent);
            EXPECT_EQ(events[0].flags, 256);
        }
    }
}

// The three parts share one handler and make the check fail at different steps: at the status
// procedure, at the read of the work rows, and at the repopulation.
TEST_F(AttemptEndTest, CompletionFailures) {
    struct Case {
        const char* name;
        DBRowValues status;
        int statusFailure;
        const char* line;
    };
    const Case cases[] = {
        {"status error code", {4LL, 3LL, 0LL, 0LL, 0LL}, 0,
         "Error occurred while executing ArchChunkToReplicateGetJobStatus store procedure, 4"},
        {"status call fails", {}, kHardError, "Failed to execute ArchChunkToReplicateGetJobStatus store procedure, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        g_status.rows = {c.status};
        g_status.failure = c.statusFailure;
        int status = -1;
        EXPECT_FALSE(handler.checkForJobCompletion(status, false, false));
        EXPECT_TRUE(capture.contains(c.line));
        EXPECT_EQ(handler.messageId(), kDatabaseMessage);
        EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
        // The first case's row carries job status 3, but a row with an error code must not pass
        // its status on to the handler.
        EXPECT_EQ(handler.getJobStatus(), 0);
    }

    // A failed read of the transitive copy's work rows fails the check before
    // any job copy is marked or the status is read.
    capture.clear();
    handler.setMessageId(0);
    handler.setErrorCode(0);
    g_marks.calls.clear();
    g_status.calls.clear();
    // The status procedure is made to succeed again, so the failure below can come only from the
    // read of the work rows.
    g_status.failure = 0;
    exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
         "DestCopyId, MediaType) VALUES (950, 1, 2, 1, 2, 12, 10001)");
    // Armed directly before the check, so that the check's own fetch meets it and not one of the
    // set-up statements.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, kHardError);
    int readStatus = -1;
    EXPECT_FALSE(handler.checkForJobCompletion(readStatus, false, false));
    EXPECT_TRUE(g_marks.calls.empty());
    EXPECT_TRUE(g_status.calls.empty());
    EXPECT_EQ(linesOf(capture, "AMChunkRefreshHandler::checkForJobCompletion"),
              std::vector<std::string>{"injected fault at fetch"});
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);

    // A repopulation that fails at its first step fails the check with the
    // database failure before the status is read.
    capture.clear();
    handler.setMessageId(0);
    handler.setErrorCode(0);
    g_status.calls.clear();
    // A true third argument asks for the repopulation, which begins by moving the refreshed
    // chunks; failing that script stops it there.
    g_moveChunks.failure = kHardError;
    int status = -1;
    EXPECT_FALSE(handler.checkForJobCompletion(status, false, true));
    EXPECT_TRUE(capture.contains("moveRefreshedChunks did not return success"));
    EXPECT_TRUE(g_status.calls.empty());
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
}

}  // namespace
}  // namespace refreshtest
