// Reader creation of a verification job where it is its own: the job's phase
// chooses the creating procedure, and the stream procedure's rows and
// failures have their own outcome. What every kind shares is checked by the
// typed tests of the stream readers.
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "platform/mm/ErrorTrans.h"
#include "tests/chunkhandlers/verifyreaders/VerifyReadersKit.h"
#include "tests/support/ProcedureStandIn.h"

namespace verifytest {
namespace {

using zk::db::DBRowValues;
using zk::db::faults::Point;

using CreateReaders = VerifyReadersTest;

constexpr const char* kReadersProc = "AMChunkVerifyCreateNewReaders";
constexpr const char* kStreamsProc = "AMChunkVerify2CreateNewStream";

// Phases 1, 3 and 4 go to the stream procedure, and 0, 2 and 5 to the reader procedure. The job's
// phase is read before the job lock is requested, so a job without a record fails at once.
TEST_F(CreateReaders, TheJobPhaseChoosesTheProcedureAndNoJobRecordFailsBeforeTheLock) {
    // Both procedures run the same scripted body, so only the name recorded in g_createdBy tells
    // which one the handler chose.
    zk::test::ProcedureStandIn readersProc(kReadersProc, &scriptedCreateBody);
    zk::test::ProcedureStandIn streamsProc(kStreamsProc, &scriptedCreateBody);
    const struct {
        int phase;
        const char* procedure;
        const char* firstLine;
    } cases[] = {
        {0, kReadersProc, "Try to get [3] new StreamReader"},
        {1, kStreamsProc, "Try to get [3] new Stream for JobPhas [1]"},
        {2, kReadersProc, "Try to get [3] new StreamReader"},
        {3, kStreamsProc, "Try to get [3] new Stream for JobPhas [3]"},
        {4, kStreamsProc, "Try to get [3] new Stream for JobPhas [4]"},
        {5, kReadersProc, "Try to get [3] new StreamReader"},
    };
    // Were the phase read without regard to the job id, this row could send a job of phase 0 to
    // the stream procedure.
    exec("INSERT INTO JMJobInfo (jobId, quadrelId, currentPhase) VALUES (940, 2, 1)");  // another job's phase
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        verifyJob(kPrimary, c.phase);
        for (bool trial : {false, true}) {
            resetCreateScript();
            g_createAnswers = {{madeReader(4)}};
            capture.clear();
            ReaderHandler handler;
            EXPECT_TRUE(handler.createNewReaders(kVerifyJob, 3, trial));
            // This has to be an ASSERT, because the next line indexes the first recorded call.
            ASSERT_EQ(g_createdBy, std::vector<std::string>{c.procedure});
            // The fifth input is the number of readers asked for and the last is the trial flag.
            // Both procedures take the same six inputs.
            EXPECT_EQ(g_createInputs[0], (DBRowValues{950LL, std::string(), 0LL, 0LL, 3LL, trial ? 1LL : 0LL}));
            EXPECT_TRUE(capture.contains(c.firstLine));
            EXPECT_TRUE(capture.contains("Create StreamReaderId [4]"));
        }
    }

    exec("DELETE FROM JMJobInfo");
    resetCreateScript();
    ReaderHandler handler;
    // The lock is held elsewhere during this call, so a handler that asked for it first would have
    // to wait. The zero sleep time checked below shows that it never got that far.
    zk::test::ForkedHolder holder(jobLockTaker(handler));
    zk::test::FakeClock clock;
    EXPECT_FALSE(handler.createNewReaders(kVerifyJob, 1, false));
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
    EXPECT_TRUE(capture.contains("Error in stored procedure AMChunkVerifyCreateNewReaders to get current phase: "));
    EXPECT_EQ(clock.sleptMillis(), 0u);
    EXPECT_TRUE(g_createdBy.empty());
}

// Without a reader, a code other than the limit (from the rows or left from
// before) is reported as the stream procedure's error and answered as no data.
TEST_F(CreateReaders, TheStreamProcedureRowsDecideTheResultErrorCodeAndPendingReason) {
    zk::test::ProcedureStandIn streamsProc(kStreamsProc, &scriptedCreateBody);
    // For a code other than the limit, the pending reason is the event derived from that code,
    // while the handler's error code becomes kNoData.
    const int hardErrorEvent = ErrorTrans::getEvEventErrorCodeID(kHardError);
    struct Case {
        const char* name;
        int phase;
        std::vector<DBRowValues> rows;
        int errorBefore;
        bool made;
        int errorCode;
        int messageId;
        std::string line;
    };
    // The limit keeps its own error code, while other failures end as kNoData. The case "a stream"
    // shows that a success clears the earlier code 9; "a code left for streams" shows that,
    // without rows, the earlier 2001 is reported as if the procedure had given it.
    const Case cases[] = {
        {"a stream", 1, {madeReader(3)}, 9, true, 0, 0, "Create StreamReaderId [3]"},
        {"the stream limit", 3, {errorRow(kLimit)}, 0, false, kLimit, kLimitMessage,
         "Reach stream reader limitation on current job."},
        {"another code for streams", 4, {errorRow(kHardError)}, 0, false, kNoData, hardErrorEvent,
         "Error Creating new Stream Reader[2001:Media management error [2001]]"},
        {"a code left for streams", 1, {}, kHardError, false, kNoData, hardErrorEvent,
         "Error Creating new Stream Reader[2001:"},
        {"no stream rows", 1, {}, 0, false, kNoData, kNoData, "There is no data to be copied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        verifyJob(kPrimary, c.phase);
        resetCreateScript();
        g_createAnswers = {c.rows};
        capture.clear();
        ReaderHandler handler;
        handler.setErrorCode(c.errorBefore);
        // The argument planted here survives a success, which sets no new reason, and is dropped
        // by a failure. Hence the count of 1 or 0 checked below.
        handler.addMessageArgument(7);  // of an earlier reason
        EXPECT_EQ(handler.createNewReaders(kVerifyJob, 3, false), c.made);
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        EXPECT_EQ(handler.messageId(), c.messageId);
        EXPECT_EQ(handler.messageArguments(), c.made ? 1u : 0u) << "a new reason keeps no argument of the old";
        EXPECT_TRUE(capture.contains(c.line));
    }
}

TEST_F(CreateReaders, StreamCatalogueFailuresEndTheCallAndReleaseTheLock) {
    workRow(1, 1);
    const struct {
        const char* name;
        int phase;
        Point point;
        const char* object;
        int errorCode;
        int messageId;
        const char* line;
    } cases[] = {
        {"the stream procedure", 1, Point::Call, kStreamsProc, kDatabaseError, kDatabaseMessage,
         "Error in stored procedure AMChunkVerify2CreateNewStream: "},
        {"the stream trial transaction", 4, Point::Start, "", kHardError, 0,
         "Error starting transaction in AMChunkVerifyHandler::createNewReadersBasedOnJobPhase: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        verifyJob(kPrimary, c.phase);
        capture.clear();
        ReaderHandler handler;
        zk::db::faults::injectNext(c.point, kHardError, c.object);
        // The failing call is a trial, because the second case aims at the transaction opened for
        // one.
        EXPECT_FALSE(handler.createNewReaders(kVerifyJob, 1, true));
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        EXPECT_EQ(handler.messageId(), c.messageId);
        EXPECT_TRUE(capture.contains(c.line));
        zk::db::faults::clearAll();
        // The same handler must succeed right after the failure, so the failed call may leave
        // nothing behind that blocks the next, the job lock included.
        EXPECT_TRUE(handler.createNewReaders(kVerifyJob, 1, false));
        // The retry was no trial and its reader row stays; removing it lets the next case start
        // without readers.
        exec("DELETE FROM ArchJobStreamStatus");
    }
}

}  // namespace
}  // namespace verifytest
