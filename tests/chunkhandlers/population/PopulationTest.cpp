// Chunk population through the handler, with the insert and segment
// procedures scripted: the result codes and what each leaves (log line,
// pending reason, event, chunks-inserted flag), the copies a call populates,
// and the population lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/DBCatalog.h"
#include "platform/seams/Seams.h"
#include "platform/sync/MDLock.h"
#include "tests/chunkhandlers/population/PopulationHandler.h"
#include "tests/support/ProcedureStandIn.h"

namespace replicatetest {
namespace {

using zk::db::DBRowValues;
using zk::test::ProcedureStandIn;

// The source side is kPrimary, set as srcCopyId by destinationCopy, which appears as copy 10 in
// the expected inputs and log lines.
constexpr int kDest = 20;
// The two values left together by each failure tested here: getErrorCode returns the first and
// pendingReason the second, whether a procedure reported a database error, answered with a failing
// result code, or the lock was not obtained.
constexpr int kDatabaseError = 0x10000002, kDatabaseMessage = 0xD00003F;
// linesOf compares the whole tag, so the line counts below take in just what is logged under this
// one.
const std::string kTag = "AMChunkReplicateHandler::setChunksToReplicateByStream";

class ScriptedPopulationTest : public ReplicateTest {
protected:
    // Without this reset, calls, answers and a failing copy from an earlier test would carry over.
    // clear() keeps the position of the copy among the inputs.
    ScriptedPopulationTest() {
        g_insertScript.clear();
        g_segmentScript.clear();
        // A row with result 0 and last segment 0 succeeds without a log line, so tests of the
        // insert can ignore the segment step.
        g_segmentScript.answer = {0LL, std::string(), 0LL};
        // These copies carry no extended flags, so a run for new backup jobs only passes them over
        // unless a test describes them again or turns the setting on.
        for (int copyId : {kDest, 21, 22}) handler.describeCopy(copyId, destinationCopy("copy" + std::to_string(copyId)));
    }
    // The insert answers with its three columns.
    static void insertAnswers(long long retVal, long long skipped, long long inserted) {
        // The order is result code, skipped files, inserted chunks. Until a test calls this the
        // answer is empty and the insert returns no row.
        g_insertScript.answer = {retVal, skipped, inserted};
    }

    ProcedureStandIn insertStandIn{"archChunkToReplicateInsert", &scriptedBody<g_insertScript>};
    ProcedureStandIn segmentStandIn{"archChunkToReplicateSegment", &scriptedBody<g_segmentScript>};
    PopulationHandler handler;
};

struct InsertCase {
    int retVal;
    int skipped;
    int inserted;
    const char* line;  // a fragment of the one line of the tag; null: no line
    int reason;        // pending reason
    int event;         // critical event; 0 none
    // Compared only through the event's argument list, so it stays 0 where event is 0.
    size_t eventArgs;
    // Set by result 0 with at least one inserted chunk; the row with result 55 and 4 inserted
    // chunks leaves it false.
    bool chunksInserted;
    bool succeeds;
};

// The known non-zero codes are warnings: the call still succeeds and goes on to the segments. A
// code without its own handling, here 7, fails the copy.
TEST_F(ScriptedPopulationTest, EachInsertResultCodeLeavesItsLineReasonAndEvent) {
    // Codes 55 and 185 appear twice because they report only when files were skipped: 55 with 2
    // skipped leaves a line, a reason and an event, 55 with 0 skipped leaves nothing. Code 235
    // logs a line but sets no reason and raises no event.
    const InsertCase cases[] = {
        {0, 0, 5, "Succeeded for destCopyId [20] destStream [0] srcStream [0]", 0, 0, 0, true, true},
        {0, 0, 0, "Succeeded for destCopyId [20]", 0, 0, 0, false, true},
        {55, 2, 4, "passphrase for restore is not supported. destCopyId [20] destStream [0] numOfSkippedAF [2]",
         0x50000047, 0x50000047, 0, false, true},
        {55, 0, 4, nullptr, 0, 0, 0, false, true},
        {65, 1, 0, "Multiplexed Data on to a dedupe copy", 0x50000051, 0x50000051, 0, false, true},
        {104, 3, 0, "Please enable Re-encryption. destCopyId [20] destStream [0] numOfSkippedAF [3]", 0x50000078,
         0x50000078, 0, false, true},
        {126, 0, 0, "Data to Storage Policy [SP1] Copy [copy20] may not be copied now", 0, 0x50000094, 2, false, true},
        {132, 0, 0, "Copy [copy20] may not be copied as chunk replicate status update failed", 0, 0x50000099, 2,
         false, true},
        {133, 0, 0, "Copy [copy20] may not be copied as source or destination copy is not dedupe copy.", 0,
         0x5000009A, 2, false, true},
        {185, 1, 0, "configured and onlinedestCopyId [20] destStream [0] numOfSkippedAF [1]", 0, 0x500000AC, 2, false,
         true},
        {185, 0, 0, nullptr, 0, 0, 0, false, true},
        {235, 0, 0, "Some Data to Storage Policy [SP1] Copy [copy20] may not be copied as some media are outside", 0,
         0, 0, false, true},
        {7, 4, 9, "ArchChunkToReplicateInsert: Error [7] numOfSkippedAF [4] for destCopyId [20] destStream [0] "
                  "srcCopyId [10] srcStream [0]",
         kDatabaseMessage, 0, 0, false, false},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "retVal " << c.retVal << " skipped " << c.skipped);
        // A new handler for each row, since the pending reason, the error code and the
        // chunks-inserted flag stay in the handler after a call.
        PopulationHandler job;
        job.describeCopy(kDest, destinationCopy("copy20"));
        // This also empties the answer, so the segment procedure returns no row and adds no line
        // to those counted below.
        g_segmentScript.clear();
        insertAnswers(c.retVal, c.skipped, c.inserted);
        capture.clear();
        job.addMessageArgument(7);  // of an earlier reason
        EXPECT_EQ(job.setChunksToReplicateByStream(kDest, 0, 0, true, false), c.succeeds);
        std::vector<std::string> lines = linesOf(capture, kTag);
        // The parameters line has the same tag and is logged whatever the result, so it is dropped
        // to leave the outcome alone.
        std::erase_if(lines, [](const std::string& l) { return l.find("PARAMETERS") != std::string::npos; });
        if (c.line) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty());
        }
        EXPECT_EQ(job.pendingReason(), c.reason);
        // The argument 7 added above survives when no reason is set, giving 1, and is gone when
        // one is, giving 0.
        EXPECT_EQ(job.messageArguments(), c.reason ? 0u : 1u) << "a new reason keeps no argument of the old";
        EXPECT_EQ(job.getErrorCode(), c.succeeds ? 0 : kDatabaseError);
        EXPECT_EQ(job.isChunksInserted(), c.chunksInserted);
        const auto events = capture.events();
        // An assertion rather than an expectation, because events[0] is read next.
        ASSERT_EQ(events.size(), c.event ? 1u : 0u);
        if (c.event) {
            EXPECT_EQ(events[0].severity, "Critical");
            EXPECT_EQ(events[0].messageId, c.event);
            EXPECT_EQ(events[0].jobId, kAuxCopyJob);
            EXPECT_EQ(events[0].flags, 256);
            EXPECT_EQ(events[0].args.size(), c.eventArgs);
        }
        // A failed insert ends the copy before its segments.
        EXPECT_EQ(g_segmentScript.calls.size(), c.succeeds ? 1u : 0u);
    }
}

// Streams, order and segment size all differ, so two swapped arguments would show in the recorded
// inputs.
TEST_F(ScriptedPopulationTest, ProceduresGetTheCopyTheJobAndItsSettings) {
    handler.describeCopy(kDest, destinationCopy("copy20"));
    handler.setQuadrelOrder(3);
    handler.setMinSegmentGB(7);
    insertAnswers(0, 0, 1);
    ASSERT_TRUE(handler.setChunksToReplicateByStream(kDest, 4, 5, false, true));
    ASSERT_EQ(g_insertScript.calls.size(), 1u);
    // In order: job 900, destination copy 20, its stream 4, source copy 10, its stream 5, and
    // order 3. The last two are the call's flags, false for resetting partial chunks and true for
    // new backups only.
    EXPECT_EQ(g_insertScript.calls[0], (DBRowValues{900LL, 20LL, 4LL, 10LL, 5LL, 3LL, 0LL, 0LL, 1LL}));
    ASSERT_EQ(g_segmentScript.calls.size(), 1u);
    EXPECT_EQ(g_segmentScript.calls[0], (DBRowValues{900LL, 20LL, 7LL}));
    // Both run under the handler's query time-out.
    EXPECT_EQ(g_insertScript.timeouts, std::vector<int>{handler.getQueryTimeout()});
    EXPECT_EQ(g_segmentScript.timeouts, std::vector<int>{handler.getQueryTimeout()});
    // If the two were equal, the checks above would also pass for a handler that never set its own
    // time-out.
    EXPECT_NE(handler.getQueryTimeout(), zk::db::defaultQueryTimeout());
    EXPECT_TRUE(capture.contains("ArchChunkToReplicateInsert DEBUG: PARAMETERS: JobId [900], destCopyId [20], "
                                 "destStream[4], srcCopyId [10], srcStream[5], \t\tquadrelId [3], isforAuxcopymgr "
                                 "[false]"));
}

// No answer is set, so the procedure ends normally without a row. That is no failure, but the
// success line that a row with result 0 would bring is absent.
TEST_F(ScriptedPopulationTest, AnInsertWithoutARowSucceedsAndSegments) {
    ASSERT_TRUE(handler.setChunksToReplicateByStream(kDest, 0, 0, true, false));
    EXPECT_EQ(g_segmentScript.calls.size(), 1u);
    EXPECT_EQ(linesOf(capture, kTag).size(), 1u);  // the parameters only
}

TEST_F(ScriptedPopulationTest, AnInsertDatabaseErrorFailsTheCopyBeforeItsSegments) {
    // The scripted body finds copy 20 in the second input and returns 2001 instead of a row, after
    // recording the call.
    g_insertScript.failingCopy = kDest;
    EXPECT_FALSE(handler.setChunksToReplicateByStream(kDest, 0, 0, true, false));
    EXPECT_TRUE(capture.contains("ArchChunkToReplicateInsert: Failed for destCopyId [20] destStream [0] srcCopyId [10] "
                                 "srcStream [0]: "));
    EXPECT_EQ(handler.pendingReason(), kDatabaseMessage);
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    EXPECT_TRUE(g_segmentScript.calls.empty());
}

struct SegmentCase {
    DBRowValues answer;  // empty: no row
    bool failing;        // a database error
    // Chooses the line for a non-zero last segment: with 0x20000 stream allocation is logged as
    // enabled, without it as disabled.
    int spFlags;
    const char* line;  // null: no line after the insert's
    bool succeeds;
};

TEST_F(ScriptedPopulationTest, SegmentResultsAndTheirLines) {
    // The segment size 2 in the lines is the handler's own default, as no row sets one. Result 5
    // fails although the procedure itself ran, while a missing row succeeds.
    const SegmentCase cases[] = {
        {{0LL, std::string(), 0LL}, false, 0x20000, nullptr, true},
        {{0LL, std::string(), 3LL}, false, 0x20000,
         "Dynamic stream allocation is enabled for copy [20] with minSegmentGB [2] and lastSegmentId [3]", true},
        {{0LL, std::string(), 3LL}, false, 0,
         "Aux Copy Job: Dynamic stream allocation is disabled for copy [20] and lastSegmentId [3]", true},
        {{5LL, std::string("no room"), 2LL}, false, 0,
         "ArchChunkToReplicateSegment: Failed with an error [5:no room] for destCopyId [20] minSegmentGB [2] "
         "lastSegmentId [2]",
         false},
        {{}, false, 0, nullptr, true},
        {{}, true, 0, "ArchChunkToReplicateSegment: Failed for destCopyId [20] minSegmentGB [2]. Error [2001] = [", false},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "no line");
        PopulationHandler job;
        job.describeCopy(kDest, destinationCopy("copy20", c.spFlags));
        // A result of 0 makes the insert log its success, so each row starts with two known lines
        // and a segment line can only be the third.
        insertAnswers(0, 0, 0);
        g_segmentScript.answer = c.answer;
        // The script is not cleared between rows, so the failing copy has to be set back to 0,
        // which means none.
        g_segmentScript.failingCopy = c.failing ? kDest : 0;
        capture.clear();
        EXPECT_EQ(job.setChunksToReplicateByStream(kDest, 0, 0, true, false), c.succeeds);
        std::vector<std::string> lines = linesOf(capture, kTag);
        ASSERT_EQ(lines.size(), c.line ? 3u : 2u);  // the insert's parameters and success first
        if (c.line) {
            EXPECT_NE(lines[2].find(c.line), std::string::npos) << lines[2];
        }
        EXPECT_EQ(job.pendingReason(), c.succeeds ? 0 : kDatabaseMessage);
        EXPECT_EQ(job.getErrorCode(), c.succeeds ? 0 : kDatabaseError);
    }
}

TEST_F(ScriptedPopulationTest, AJobOfAllCopiesPopulatesTheListInOrderAndStopsAtAFailure) {
    std::vector<int> copies{kDest, 21, 22};
    insertAnswers(0, 0, 2);
    // Starting from false shows that the inserts, which report 2 chunks each, raise the flag.
    handler.setChunksInserted(false);
    EXPECT_TRUE(handler.setChunksToReplicate(copies, true, false));
    EXPECT_EQ(copiesCalled(g_insertScript), (std::vector<long long>{20, 21, 22}));
    EXPECT_EQ(copiesCalled(g_segmentScript), (std::vector<long long>{20, 21, 22}));
    EXPECT_TRUE(handler.isChunksInserted());
    for (const DBRowValues& inputs : g_insertScript.calls) {
        EXPECT_EQ(inputs[7], DBRowValues::value_type(1LL));  // partial chunks reset
        EXPECT_EQ(inputs[8], DBRowValues::value_type(0LL));  // every backup
    }

    // Clearing also drops the answer, so it is set again, now with 0 inserted chunks. The flag is
    // still true from the first run and nothing in this one can raise it.
    g_insertScript.clear();
    insertAnswers(0, 0, 0);
    g_insertScript.failingCopy = 21;
    EXPECT_FALSE(handler.setChunksToReplicate(copies, true, false));
    // Copy 21 is listed because a call is recorded before it fails; copy 22 is never reached.
    EXPECT_EQ(copiesCalled(g_insertScript), (std::vector<long long>{20, 21}));
    EXPECT_FALSE(handler.isChunksInserted());  // cleared at the start
    EXPECT_EQ(handler.pendingReason(), kDatabaseMessage);
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
}

TEST_F(ScriptedPopulationTest, AnEmptyListPopulatesNothingAndClearsTheFlag) {
    std::vector<int> none;
    // Raised beforehand so that the clearing can be seen.
    handler.setChunksInserted(true);
    EXPECT_TRUE(handler.setChunksToReplicate(none, true, false));
    EXPECT_TRUE(g_insertScript.calls.empty());
    EXPECT_FALSE(handler.isChunksInserted());
}

// The list names 21 and 22, yet copy 20 alone is populated. With new backups only it is still
// taken, although it lacks the extended flag that the list run asks for.
TEST_F(ScriptedPopulationTest, ASingleCopyJobPopulatesOnlyItsCopyWithStreamsZero) {
    std::vector<int> copies{21, 22};
    handler.serveOneCopy(kDest);  // without the new-data flag, and new backup jobs only
    for (bool newOnly : {true, false}) {
        SCOPED_TRACE(newOnly);
        g_insertScript.calls.clear();
        EXPECT_TRUE(handler.setChunksToReplicate(copies, false, newOnly));
        ASSERT_EQ(copiesCalled(g_insertScript), (std::vector<long long>{20}));
        // Positions 2 and 4 are the destination and source streams.
        EXPECT_EQ(g_insertScript.calls[0][2], DBRowValues::value_type(0LL));
        EXPECT_EQ(g_insertScript.calls[0][4], DBRowValues::value_type(0LL));
        EXPECT_EQ(g_insertScript.calls[0][8], DBRowValues::value_type(newOnly ? 1LL : 0LL));
    }
    // The failure of the one copy must reach the caller, as it does for a list.
    g_insertScript.failingCopy = kDest;
    EXPECT_FALSE(handler.setChunksToReplicate(copies, false, true));
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
}

TEST_F(ScriptedPopulationTest, NewBackupJobsOnlyPopulatesTheCopiesThatPickNewData) {
    // The extended flag 0x8000 marks a copy that picks new data; copy 20 keeps the fixture's
    // description without it.
    handler.describeCopy(21, destinationCopy("copy21", 0, 0x8000));
    handler.describeCopy(22, destinationCopy("copy22", 0, 0x1));  // a neighbouring extended flag picks nothing new
    std::vector<int> copies{kDest, 21, 22};
    EXPECT_TRUE(handler.setChunksToReplicate(copies, false, true));
    EXPECT_EQ(copiesCalled(g_insertScript), (std::vector<long long>{21}));
    EXPECT_EQ(g_insertScript.calls[0][8], DBRowValues::value_type(1LL));  // new backups only

    g_insertScript.clear();
    handler.pickNewBackupData(true);  // the setting takes every copy
    EXPECT_TRUE(handler.setChunksToReplicate(copies, false, true));
    EXPECT_EQ(copiesCalled(g_insertScript), (std::vector<long long>{20, 21, 22}));
}

// Whether every scripted call ran while the population lock was held.
bool g_lockHeldDuringCalls = true;
// Looks at the lock from inside the procedure, then records and answers as the plain body does.
template <Script& script>
int lockCheckingBody(zk::db::ProcCall& call) {
    // This object never takes the lock; it only asks whether the name is held, here by the handler
    // that is making the call.
    MDLock other("setChunksToCopy");
    // Once one call finds the lock free the result stays false, whatever later calls find.
    g_lockHeldDuringCalls = g_lockHeldDuringCalls && other.isSet();
    return scriptedBody<script>(call);
}

TEST_F(ScriptedPopulationTest, ThePopulationLockIsHeldAroundEachCallAndReleasedAfter) {
    g_lockHeldDuringCalls = true;
    ProcedureStandIn insertChecks("archChunkToReplicateInsert", &lockCheckingBody<g_insertScript>);
    ProcedureStandIn segmentChecks("archChunkToReplicateSegment", &lockCheckingBody<g_segmentScript>);
    insertAnswers(0, 0, 1);
    ASSERT_TRUE(handler.setChunksToReplicateByStream(kDest, 0, 0, true, false));
    // One insert and one segment call; with no calls at all the flag below would still be true and
    // prove nothing.
    EXPECT_EQ(g_insertScript.calls.size() + g_segmentScript.calls.size(), 2u);
    EXPECT_TRUE(g_lockHeldDuringCalls);
    // A second object can take the lock only if the handler has let it go.
    MDLock after("setChunksToCopy");
    EXPECT_TRUE(after.set(0));
    after.unset();
}

TEST_F(ScriptedPopulationTest, ALockNotObtainedFailsTheCopyWithoutReleasingTheHoldersLock) {
    MDLock holder("setChunksToCopy");
    ASSERT_TRUE(holder.set(0));
    // The wait without a time-out still ends on the clock: each pause passes days.
    uint64_t micros = 0;
    // The clock reads a local counter that only the sleeper moves, by 100 days a pause, so the
    // wait runs out without any real delay.
    zk::seams::setMonotonicMicros([&] { return micros; });
    zk::seams::setSleeper([&](uint64_t) { micros += 100ULL * 24 * 3600 * 1000 * 1000; });
    EXPECT_FALSE(handler.setChunksToReplicateByStream(kDest, 0, 0, true, false));
    // Neither procedure may run without the lock, so the failure comes before the insert.
    EXPECT_TRUE(g_insertScript.calls.empty());
    EXPECT_TRUE(capture.contains("Failed to take the lock [setChunksToCopy] to populate destCopyId [20]"));
    EXPECT_EQ(handler.pendingReason(), kDatabaseMessage);
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    // The handler's failure path must not release a lock it never obtained: the name is still held
    // here by holder.
    MDLock other("setChunksToCopy");
    EXPECT_TRUE(other.isSet());
    // Released by hand so that the name is free for whatever takes it next.
    holder.unset();
}

}  // namespace
}  // namespace replicatetest
