// Chunk population of a verification job against scripted insert and segment
// procedures: what each call is given, and how each answer is handled.
#include "tests/chunkhandlers/UnusableRunFolder.h"
#include "tests/chunkhandlers/verifysetup/SetupHandler.h"
#include "tests/support/ProcedureStandIn.h"

namespace verifytest {
namespace {

using zk::db::DBRowValues;

constexpr int kCopy11 = 11;

class PopulationTest : public VerifyTest {
protected:
    PopulationTest() {
        g_insertScript.clear();
        g_segmentScript.clear();
        setup.setJob(kVerifyJob);
    }

    // Kept as members so that both procedure names are replaced for the length of a test; they are
    // in place before the constructor's body clears the scripts.
    zk::test::ProcedureStandIn insert{"archChunkToVerify2Insert", &scriptedBody<g_insertScript>};
    zk::test::ProcedureStandIn segment{"archChunkToVerify2Segment", &scriptedBody<g_segmentScript>};
    SetupHandler setup;
};

TEST_F(PopulationTest, EachCopyIsInsertedThenSegmented) {
    // An insert answers with an error number and then the number of chunks inserted: here no error
    // and four chunks.
    g_insertScript.answer = {0LL, 4LL};
    ASSERT_TRUE(setup.setChunksToVerify({kPrimary, kCopy11}, true, false));
    ASSERT_TRUE(setup.setChunksToVerify({kPrimary}, false, true));
    // job, copy, selection, new attempt, skip new backups, pick new backups
    EXPECT_EQ(g_insertScript.calls, (std::vector<DBRowValues>{{950LL, 10LL, 0LL, 1LL, 0LL, 0LL},
                                                              {950LL, 11LL, 0LL, 1LL, 0LL, 0LL},
                                                              {950LL, 10LL, 0LL, 0LL, 0LL, 1LL}}));
    // job, copy, the minimum segment size in GB
    EXPECT_EQ(g_segmentScript.calls.front(), (DBRowValues{950LL, 10LL, 2LL}));
    // Two copies in the first population and one in the second make three segment calls, one for
    // each insert.
    EXPECT_EQ(g_segmentScript.calls.size(), 3u);
    EXPECT_TRUE(setup.isChunksInserted());
    // Both steps run under the handler's query time-out.
    EXPECT_EQ(g_insertScript.timeouts, std::vector<int>(3, setup.getQueryTimeout()));
    EXPECT_EQ(g_segmentScript.timeouts, std::vector<int>(3, setup.getQueryTimeout()));
    // Guards the two checks above: if the handler's time-out equalled the default, they would pass
    // even when it was never applied.
    EXPECT_NE(setup.getQueryTimeout(), zk::db::defaultQueryTimeout());
    // A population that inserts nothing tells of no chunks, whatever an earlier one inserted.
    g_insertScript.answer = {0LL, 0LL};
    ASSERT_TRUE(setup.setChunksToVerify({kPrimary}, false, true));
    EXPECT_FALSE(setup.isChunksInserted());
}

TEST_F(PopulationTest, InsertAnswers) {
    struct Case {
        const char* name;
        DBRowValues answer;  // empty: no row
        bool databaseError;
        bool succeeds;
        bool inserted;
        const char* line;
    };
    // Failure is decided by a non-zero error number or a database error. An answer without a row
    // is a success that inserted nothing, and a count of 0 succeeds as well; only a count above 0
    // sets the inserted mark.
    const Case cases[] = {
        {"inserted",
         {0LL, 3LL},
         false,
         true,
         true,
         "ArchChunkToVerify2Insert: Succeeded for srcCopyId [10], srcStream[0]"},
        {"nothing new", {0LL, 0LL}, false, true, false, "ArchChunkToVerify2Insert: Succeeded for srcCopyId [10]"},
        {"no row", {}, false, true, false, nullptr},
        {"error number",
         {5LL, 0LL},
         false,
         false,
         false,
         "ArchChunkToVerify2Insert: Error [5] for srcCopyId [10], srcStream[0]"},
        {"database error",
         {},
         true,
         false,
         false,
         "ArchChunkToVerify2Insert: Failed for for srcCopyId [10], srcStream[0]: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_insertScript.clear();
        g_segmentScript.clear();
        g_insertScript.answer = c.answer;
        // Copy 0 is not populated here, so 0 means that no call fails.
        g_insertScript.failingCopy = c.databaseError ? kPrimary : 0;
        capture.clear();
        // A new handler for each case, so that the reason and error code of a failed case do not
        // carry over into the next.
        SetupHandler handler;
        handler.setJob(kVerifyJob);
        EXPECT_EQ(handler.setChunksToVerify({kPrimary}, true, false), c.succeeds);
        EXPECT_EQ(handler.isChunksInserted(), c.inserted);
        // Only a failed insert skips the segment call.
        EXPECT_EQ(g_segmentScript.calls.size(), c.succeeds ? 1u : 0u);
        EXPECT_EQ(handler.pendingReason(), c.succeeds ? 0 : kDatabaseFailureReason);
        EXPECT_EQ(handler.getErrorCode(), c.succeeds ? 0 : kDatabaseFailureCode);
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line));
        }
    }
}

TEST_F(PopulationTest, SegmentAnswers) {
    struct Case {
        const char* name;
        // Error number, error text and last segment id, in this order.
        DBRowValues answer;
        bool databaseError;
        int spFlags;
        bool succeeds;
        const char* line;
    };
    // The first two rows get the same answer and differ only in spFlags, which picks the "enabled"
    // or "disabled" line. With a last segment id of 0, or with no row, the step succeeds without
    // either line. In the error row the non-zero number 7 decides, although a segment id of 1 came
    // with it.
    const Case cases[] = {
        {"segments, dynamic",
         {0LL, std::string(), 3LL},
         false,
         AMChunkVerifyHandler::kDynamicStreamAllocation,
         true,
         "Data Verification Job: Dynamic stream allocation is enabled for copy [10] with minSegmentGB [2] and "
         "lastSegmentId [3]"},
        {"segments, static",
         {0LL, std::string(), 3LL},
         false,
         0,
         true,
         "Data Verification Job: Dynamic stream allocation is disabled for copy [10] and lastSegmentId [3]"},
        {"no segment", {0LL, std::string(), 0LL}, false, 0, true, nullptr},
        {"no row", {}, false, 0, true, nullptr},
        {"error row",
         {7LL, std::string("too many"), 1LL},
         false,
         0,
         false,
         "ArchChunkToVerify2Segment: Failed with an error [7:too many] for copy [10] minSegmentGB [2] lastSegmentId "
         "[1]"},
        {"database error",
         {},
         true,
         0,
         false,
         "ArchChunkToVerify2Segment: Failed for copy [10] minSegmentGB [2]. Error ["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_segmentScript.clear();
        g_segmentScript.answer = c.answer;
        g_segmentScript.failingCopy = c.databaseError ? kPrimary : 0;
        capture.clear();
        SetupHandler handler;
        handler.setJob(kVerifyJob);
        AMChunkVerifyHandler::CopyInfo info;
        info.spFlags = c.spFlags;
        // The flags reach the segment step through the copy map, so the copy has to be described
        // before the population starts.
        handler.describeCopy(kPrimary, info);
        EXPECT_EQ(handler.setChunksToVerify({kPrimary}, true, false), c.succeeds);
        EXPECT_EQ(handler.pendingReason(), c.succeeds ? 0 : kDatabaseFailureReason);
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line));
        }
        // A null line means that silence is expected, not that the log goes unchecked.
        if (!c.line) {
            EXPECT_FALSE(capture.contains("Dynamic stream allocation"));
        }
    }
}

TEST_F(PopulationTest, FirstFailedCopyEndsThePopulation) {
    g_insertScript.failingCopy = kPrimary;
    EXPECT_FALSE(setup.setChunksToVerify({kPrimary, kCopy11}, true, false));
    // Copy 11 is never tried once copy 10 has failed.
    EXPECT_EQ(g_insertScript.calls.size(), 1u);
    // Succeeds although copy 10 is still set to fail, because an empty list has no copy to
    // populate.
    EXPECT_TRUE(setup.setChunksToVerify({}, true, false));
}

TEST_F(PopulationTest, APopulationLockThatCannotBeTakenFailsThePopulation) {
    const zk::test::UnusableRunFolder unusable;
    unusable.use();
    EXPECT_FALSE(setup.setChunksToVerifyByStream(kCopy11, 3, true, false));
    // Restored ahead of the log checks; the EXPECT above does not end the test on failure, so this
    // line is still reached.
    unusable.restore();
    EXPECT_TRUE(capture.contains("Failed to take the lock [setChunksToCopy] to populate srcCopyId [11]"));
    // A normal insert logs this line, as the next test shows. Its absence means that the lock is
    // taken before the insert begins.
    EXPECT_FALSE(capture.contains("ArchChunkToVerify2Insert DEBUG"));
    EXPECT_FALSE(capture.contains("to segment copy")) << "no segmenting after a failed insert";
}

TEST_F(PopulationTest, ParametersLineNamesTheCopyAndStream) {
    // Populating by stream passes the stream on: the line names 3, where setChunksToVerify logs
    // srcStream[0].
    ASSERT_TRUE(setup.setChunksToVerifyByStream(kCopy11, 3, true, false));
    EXPECT_TRUE(
        capture.contains("ArchChunkToVerify2Insert DEBUG: PARAMETERS: JobId [950], srcCopyId [11], srcStream[3]"));
}

}  // namespace
}  // namespace verifytest
