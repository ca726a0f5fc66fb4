// Reader creation of a synthetic-full job: the catalogue makes one reader of a
// source copy per segment of its work left, writing the job's destination; a
// trial leaves nothing behind; the procedure's rows decide the result, error
// code and pending reason, under the job lock; and whether one more reader is
// possible is a trial of one.
#include <functional>
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/sfreaders/SFReadersKit.h"
#include "tests/support/ProcedureStandIn.h"

namespace sftest {
namespace {

using zk::db::DBRowValues;
using zk::db::faults::Point;

using CreateReaders = SFReadersTest;

// Exercises reader creation from two sides: against the catalogue's tables, where readers() shows
// what was stored, and against a scripted body, where g_createAnswers supplies the rows and
// g_createInputs records what the handler asked for. The first side settles how many readers come
// out of the work rows, the second how returned rows turn into a result, error code, message and
// log line. Tables and globals are shared between cases, so each loop empties or overwrites what
// it uses. The last test adds injected faults and a lock held by another process. This name has to
// match the procedure the handler calls, both for the scripted body and for the injected fault.
constexpr const char* kCreateProc = "AMChunkSynFullCreateNewReaders";

// Shows that the wanted count is an upper bound: asking for five with two segments of work gives
// two readers, and asking for one gives only the first.
TEST_F(CreateReaders, TheCatalogueMakesAReaderPerSourceSegmentAndATrialLeavesNone) {
    struct Case {
        const char* name;
        // Fills the tables for the case and runs after they have been emptied.
        std::function<void()> work;
        int wanted;
        bool trial;
        bool made;
        int errorCode;
        // Lists reader id, source copy and destination copy, joined by commas, so "2:11:20" is
        // reader 2 copying from 11 to 20.
        const char* readers;  // afterwards
    };
    // Has to be declared before the table: one case captures it by reference and calls it from the
    // loop, where it must still be alive.
    const auto twoSegments = [this] { workRow(1, 1), workRow(2, 2, kPrimary, 1, 1); };
    // Two kinds of refusal are told apart. No work left, or only copied work, gives kNoData, while
    // work that already has its reader gives kLimit. With one reader present for two segments, a
    // call for five adds just the missing one.
    const Case cases[] = {
        {"no work", [] {}, 1, false, false, kNoData, ""},
        {"copied work only", [this] { workRow(1, 1, kPrimary, 2); }, 1, false, false, kNoData, ""},
        {"one asked for of two", twoSegments, 1, false, true, 0, "1:10:20"},
        {"two segments", twoSegments, 5, false, true, 0, "1:10:20,2:10:20"},
        {"two source copies", [this] { workRow(1, 1), workRow(7, 1, kSecondSource, 3); }, 5, false, true, 0,
         "1:10:20,2:11:20"},
        {"a reader already", [&] { twoSegments(), readerRow(1); }, 5, false, true, 0, "1:10:20,2:10:20"},
        {"readers for all work", [this] { workRow(1, 1), readerRow(1); }, 1, false, false, kLimit, "1:10:20"},
        {"a trial makes nothing", twoSegments, 5, true, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied, since leftover work would yield additional readers and a
        // leftover reader would count as covering its segment.
        exec("DELETE FROM ArchChunkToReplicate");
        exec("DELETE FROM ArchJobStreamStatus");
        c.work();
        ReaderHandler handler;
        EXPECT_EQ(handler.createNewReaders(kSFJob, c.wanted, c.trial), c.made);
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        // In the trial case the call returns true and this list is still empty, so success must
        // not be read as a reader having been stored.
        EXPECT_EQ(readers(), c.readers);
    }
}

// The error code is not reset on entry: a call without rows takes the branch
// of the code the handler held before.
TEST_F(CreateReaders, RowsDecideTheResultErrorCodeAndPendingReason) {
    // From here on the handler sees only scripted rows, which allows answers such as an error row
    // between two readers.
    zk::test::ProcedureStandIn standIn(kCreateProc, &scriptedCreateBody);
    struct Case {
        const char* name;
        std::vector<DBRowValues> rows;
        // Put into the handler before the call, to show what an earlier code does to the outcome.
        int errorBefore;
        bool made;
        int errorCode;
        int messageId;
        const char* line;
    };
    // A single reader row is enough for success and clears the earlier code: rows 7, error 5 and 8
    // with code 9 before give true, code 0 and a line for reader 8. Of the error rows only the
    // limit keeps its code; kHardError ends up as kNoData.
    const Case cases[] = {
        {"two readers", {madeReader(7), errorRow(5), madeReader(8)}, 9, true, 0, 0, "Create StreamReaderId [8]"},
        {"the limit", {errorRow(kLimit)}, 0, false, kLimit, kLimitMessage,
         "Reach stream reader limitation on current job."},
        {"no rows", {}, 0, false, kNoData, kNoData, "There is no data to be copied."},
        {"no rows after a limit", {}, kLimit, false, kLimit, kLimitMessage,
         "Reach stream reader limitation on current job."},
        {"another code", {errorRow(kHardError)}, 0, false, kNoData, kNoData, "There is no data to be copied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison below expects exactly one recorded call, so the inputs of the previous
        // case have to go.
        g_createInputs.clear();
        // The outer braces make this a list of answers holding one entry, the rows for the single
        // call that follows.
        g_createAnswers = {c.rows};
        capture.clear();
        ReaderHandler handler;
        handler.setErrorCode(c.errorBefore);
        EXPECT_EQ(handler.createNewReaders(kSFJob, 3, false), c.made);
        // The job comes first and the wanted count of 3 last.
        EXPECT_EQ(g_createInputs, (std::vector<DBRowValues>{{960LL, std::string(), 0LL, 0LL, 3LL}}));
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        EXPECT_EQ(handler.messageId(), c.messageId);
        EXPECT_TRUE(capture.contains("Try to get [3] new StreamReader"));
        EXPECT_TRUE(capture.contains(c.line));
    }
}

// The first half runs against the catalogue, so the scripted body must not be set up until that
// check is done.
TEST_F(CreateReaders, OneMoreReaderIsATrialOfOneAndAnyRefusalIsNoData) {
    workRow(1, 1);
    ReaderHandler catalogueHandler;
    EXPECT_TRUE(catalogueHandler.isNewStreamReaderPossible(kSFJob));
    EXPECT_EQ(readers(), "") << "the trial left no reader behind";

    zk::test::ProcedureStandIn standIn(kCreateProc, &scriptedCreateBody);
    // A limit is reported in two ways at once: the error code becomes kNoData, but the message
    // still names the limit.
    const struct {
        const char* name;
        std::vector<DBRowValues> rows;
        bool possible;
        int errorCode;
        int messageId;
    } cases[] = {
        {"a reader", {madeReader(4)}, true, 0, 0},
        {"the limit", {errorRow(kLimit)}, false, kNoData, kLimitMessage},
        {"no data", {}, false, kNoData, kNoData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_createInputs.clear();
        g_createAnswers = {c.rows};
        ReaderHandler handler;
        EXPECT_EQ(handler.isNewStreamReaderPossible(kSFJob), c.possible);
        // The last input is the single reader asked for. The others equal those of the real
        // creation in the test above, so the procedure is not told that this is a trial.
        EXPECT_EQ(g_createInputs, (std::vector<DBRowValues>{{960LL, std::string(), 0LL, 0LL, 1LL}}));
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        EXPECT_EQ(handler.messageId(), c.messageId);
    }
}

// After each fault the same handler calls again and succeeds, which it could not do if the failed
// call had kept the job lock.
TEST_F(CreateReaders, CatalogueFailuresAndAHeldLockEndTheCallAndReleaseTheLock) {
    workRow(1, 1);
    // A failing procedure is translated into kDatabaseError with a message, whereas a transaction
    // that cannot start leaves the raw kHardError and message 0.
    const struct {
        const char* name;
        Point point;
        const char* object;
        int errorCode;
        int messageId;
        const char* line;
    } cases[] = {
        {"the procedure", Point::Call, kCreateProc, kDatabaseError, kDatabaseMessage,
         "Error in stored procedure AMChunkSynFullCreateNewReaders: "},
        {"the trial transaction", Point::Start, "", kHardError, 0,
         "Error starting transaction in AMChunkSFHandler::createNewReaders: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        ReaderHandler handler;
        zk::db::faults::injectNext(c.point, kHardError, c.object);
        // Asks for a trial in both cases, because the second fault needs the trial's transaction
        // to strike at.
        EXPECT_FALSE(handler.createNewReaders(kSFJob, 1, true));
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        EXPECT_EQ(handler.messageId(), c.messageId);
        EXPECT_TRUE(capture.contains(c.line));
        // Drops any fault still pending, so that the following call runs undisturbed.
        zk::db::faults::clearAll();
        EXPECT_TRUE(handler.createNewReaders(kSFJob, 1, false));
        // Frees the work row again. Otherwise the next case's second call would find its segment
        // covered and be refused, and the final check for no readers would fail.
        exec("DELETE FROM ArchJobStreamStatus");
    }

    ReaderHandler handler;
    // Another process owns the job lock from here to the end of the test, so the call below cannot
    // get it.
    zk::test::ForkedHolder holder(jobLockTaker(handler, kSFJob));
    // Counts the handler's sleeps instead of waiting them out; the 300000 milliseconds expected
    // below are five minutes.
    zk::test::FakeClock clock;
    EXPECT_FALSE(handler.createNewReaders(kSFJob, 1, false));
    EXPECT_EQ(handler.getErrorCode(), kLockRefused);
    EXPECT_EQ(handler.messageId(), kLockRefused);
    EXPECT_EQ(clock.sleptMillis(), 300000u);
    EXPECT_TRUE(capture.contains("Error in requesting lock on current job"));
    // Work was waiting, so the empty list shows that a refused lock stops the call before any
    // reader is made.
    EXPECT_EQ(readers(), "");
}

}  // namespace
}  // namespace sftest
