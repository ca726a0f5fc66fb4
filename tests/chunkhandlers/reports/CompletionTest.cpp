// The completion check and the attempt end: the copies whose copied jobs are
// marked, the job status with its skipped-chunk events, the failures of the
// status procedure and of the repopulation, the 60-second retry of a marking
// at the attempt end and the spool pruning that follows it.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/DBCallTimeout.h"
#include "platform/db/DBFaults.h"
#include "platform/sync/MDLock.h"
#include "tests/chunkhandlers/reports/ReportsKit.h"
#include "tests/platform/NamedMutexTestKit.h"
#include "tests/support/ProcedureStandIn.h"

namespace reportstest {
namespace {

using namespace zk::db;
using zk::test::ProcedureStandIn;

// The check's failures, and a marking that answers below 0 at the attempt end, are expected to
// leave these two together: the code from getErrorCode and the message id from messageId.
constexpr int kDatabaseErrorCode = 0x10000002, kDatabaseErrorMessage = 0xD00003F;

// The markings as the catalogue heard them (copy ids), answered in turn from
// the queue (0 when it is empty): below 0 a database error, else the jobs left.
std::vector<long long> g_markedCopies;
// These queues and records are globals because the procedure bodies are free functions passed by
// address, which cannot reach the fixture's members.
std::deque<long long> g_markAnswers;
// The copy id is input 2, between the policy and the job, and is the one input recorded instead of
// compared. The body returns DB_OK even when the answer is negative, so a marking error reaches
// the handler as a value in the row and not as a failed call.
int markBody(ProcCall& call) {
    EXPECT_EQ(call.intInput(0), 2);
    EXPECT_EQ(call.intInput(1), kPolicy);
    EXPECT_EQ(call.intInput(3), kAuxCopyJob);
    g_markedCopies.push_back(call.intInput(2));
    long long answer = 0;
    if (!g_markAnswers.empty()) {
        answer = g_markAnswers.front();
        g_markAnswers.pop_front();
    }
    call.yield({answer});
    return DB_OK;
}

// The job status as the test scripts it (no row while empty), and the inputs and time-outs heard.
DBRowValues g_statusRow;
// One element per run of the procedure, so the size also tells how often the status was asked.
std::vector<DBRowValues> g_statusInputs;
std::vector<int> g_statusTimeouts;
// The time-out is read while the call is running, which is how a test sees the value that the
// handler applied to this very call.
int statusBody(ProcCall& call) {
    g_statusInputs.push_back(call.inputs());
    g_statusTimeouts.push_back(zk::db::runningCallTimeout());
    if (!g_statusRow.empty()) call.yield(g_statusRow);
    return DB_OK;
}

// An empty row makes the body answer without a row; a first value other than 0 is the procedure
// reporting its own error.
int g_pruneCalls = 0;
DBRowValues g_pruneRow;
int pruneBody(ProcCall& call) {
    ++g_pruneCalls;
    if (!g_pruneRow.empty()) call.yield(g_pruneRow);
    return DB_OK;
}

class CompletionTest : public ReportsTest {
protected:
    // The globals outlive each test, so they are reset here. The defaults describe an uneventful
    // run: job status 3 with nothing skipped, and a pruning that answers 0.
    CompletionTest() {
        g_markedCopies.clear();
        g_markAnswers.clear();
        g_statusInputs.clear();
        g_statusTimeouts.clear();
        g_statusRow = {0LL, 3LL, 0LL, 0LL, 0LL};
        g_pruneCalls = 0;
        g_pruneRow = {0LL};
    }

    // errorCode, jobStatus, aged, disabled, media outside.
    static void status(long long jobStatus, long long aged = 0, long long disabled = 0, long long outside = 0,
                       long long errorCode = 0) {
        // The error code is the last parameter but the first column: status(4, 0, 0, 0, 5) yields
        // the row 5, 4, 0, 0, 0.
        g_statusRow = {errorCode, jobStatus, aged, disabled, outside};
    }
    // Returns the status the check left, or -7 when it left none; whether the check succeeded is
    // kept in lastCheck.
    int check(bool reset = false, bool repopulateFirst = false) {
        int result = -7;
        lastCheck = handler.checkForJobCompletion(result, reset, repopulateFirst);
        return result;
    }

    ProcedureStandIn marks{"markCopiedJobCopies", &markBody};
    ProcedureStandIn statusProcedure{"archChunkToReplicateGetJobStatus", &statusBody};
    ProcedureStandIn prune{"archPruneSpoolCopies", &pruneBody};
    bool lastCheck = false;
};

// With job copy 7 among the destinations only 7 is marked. With job copy 0 all destinations are,
// in ascending order although they are given as 9, 5, 7. A job copy that is not a destination
// marks nothing, yet the status is still asked once.
TEST_F(CompletionTest, TheJobsCopyOrEveryDestinationCopyIsMarked) {
    struct Case {
        int jobCopy;
        std::vector<int> destinations;
        std::vector<long long> marked;
    } const cases[] = {
        {7, {5, 7, 9}, {7}},
        {0, {9, 5, 7}, {5, 7, 9}},
        {7, {5, 9}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobCopy);
        ReportsHandler job;
        job.forJob(kAuxCopyJob, c.jobCopy, c.destinations);
        g_markedCopies.clear();
        g_statusInputs.clear();
        int result = 0;
        EXPECT_TRUE(job.checkForJobCompletion(result, false, false));
        EXPECT_EQ(g_markedCopies, c.marked);
        EXPECT_EQ(g_statusInputs.size(), 1u);
        // Cleared so that the markings of the attempt end are compared alone, not appended to
        // those of the check.
        g_markedCopies.clear();
        job.updateOnAttemptEnd(ZKJobStatus{1}, 0);
        EXPECT_EQ(g_markedCopies, c.marked);
    }
}

// A failing marking neither stops the check nor sets an error.
TEST_F(CompletionTest, TheStatusIsKeptAndAskedWithTheResetFlag) {
    // A database error, then one job left: at the attempt end either could fail the job, but here
    // the error code has to stay 0.
    g_markAnswers = {-1, 1};
    handler.setQueryTimeout(41);
    EXPECT_EQ(handler.getJobStatus(), 0);
    status(3);
    EXPECT_EQ(check(true), 3);
    EXPECT_TRUE(lastCheck);
    status(4);
    EXPECT_EQ(check(false), 4);
    EXPECT_EQ(handler.getJobStatus(), 4);
    // The flag arrives inverted: a check with reset sends 0 and one without sends 1, because the
    // procedure's input says whether partial chunks are kept.
    const std::vector<DBRowValues> asked = {{900LL, 0LL}, {900LL, 1LL}};
    EXPECT_EQ(g_statusInputs, asked);
    EXPECT_EQ(g_statusTimeouts, (std::vector<int>{41, 41}));  // the handler's query time-out
    EXPECT_EQ(handler.getErrorCode(), 0);
}

// Media outside the library raise an event at status 5 and 9, aged or disabled chunks at 6 and 9.
// When both apply, as in 9 with 3 aged and 2 outside, the outside event is the one raised. Status
// 3 and 4 raise none, whatever the counts.
TEST_F(CompletionTest, SkippedChunksRaiseOneEventByStatus) {
    struct Case {
        int jobStatus;
        long long aged, disabled, outside;
        int event;  // 0 none
    } const cases[] = {
        {5, 0, 0, 3, 0x50000108}, {5, 3, 0, 0, 0}, {6, 0, 3, 0, 0xD0000BB}, {9, 3, 0, 0, 0xD0000BB},
        {9, 3, 0, 2, 0x50000108}, {4, 3, 3, 3, 0}, {3, 1, 1, 1, 0},         {6, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobStatus);
        capture.clear();
        handler.setMessageId(0x1234);  // a reason from before: a successful check clears it
        status(c.jobStatus, c.aged, c.disabled, c.outside);
        EXPECT_EQ(check(), c.jobStatus);
        EXPECT_TRUE(lastCheck);
        EXPECT_EQ(handler.messageId(), c.event);
        const auto events = capture.events();
        // An assertion that stops the test, since events[0] is read below.
        ASSERT_EQ(events.size(), c.event ? 1u : 0u);
        if (!c.event) continue;
        EXPECT_EQ(events[0].severity, "Critical");
        EXPECT_EQ(events[0].messageId, c.event);
        EXPECT_EQ(events[0].jobId, kAuxCopyJob);
        EXPECT_EQ(events[0].flags, 256);
        EXPECT_TRUE(logged(c.event == 0x50000108
                               ? "Some backup jobs are skipped because some media are outside the library."
                               : "Some backup jobs are skipped because they are aged on destination copy or marked "
                                 "do not copy"));
    }
    // Every check that sees skipped chunks raises the event again.
    capture.clear();
    status(6, 1);
    check();
    check();
    EXPECT_EQ(capture.events().size(), 2u);
}

TEST_F(CompletionTest, AFailedCheckLeavesTheStatusAndSetsTheDatabaseFailure) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool repopulateFirst;
        const char* line;
        size_t statusRuns;
    } const cases[] = {
        {"no row", [] { g_statusRow.clear(); }, false,
         "Failed to execute ArchChunkToReplicateGetJobStatus store procedure, ", 1},
        {"database error", [] { faults::injectNext(faults::Point::Call, 2001, "archChunkToReplicateGetJobStatus"); },
         false, "Failed to execute ArchChunkToReplicateGetJobStatus store procedure, ", 0},
        {"procedure error", [] { status(4, 0, 0, 0, 5); }, false,
         "Error occurred while executing ArchChunkToReplicateGetJobStatus store procedure, 5", 1},
        {"repopulation", [] { faults::injectNext(faults::Point::Call, 2001, "AddToBeCopiedAfilesByCopy"); }, true,
         "populateToBeReplicatedArchFiles did not return success", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportsHandler job;
        job.forJob(kAuxCopyJob, 20, {20});
        // A good check first stores status 4, so that the failing check has an earlier status to
        // leave alone.
        status(4);
        int result = 0;
        ASSERT_TRUE(job.checkForJobCompletion(result, false, false));
        g_markedCopies.clear();
        g_statusInputs.clear();
        // Arranged only after the good check, because an injected fault hits the next matching
        // call.
        c.arrange();
        result = -7;
        EXPECT_FALSE(job.checkForJobCompletion(result, false, c.repopulateFirst));
        // Drops a fault that was not used up, which would otherwise hit a later case.
        faults::clearAll();
        EXPECT_EQ(result, -7);
        EXPECT_EQ(job.getJobStatus(), 4);
        EXPECT_EQ(job.getErrorCode(), kDatabaseErrorCode);
        EXPECT_EQ(job.messageId(), kDatabaseErrorMessage);
        EXPECT_EQ(g_markedCopies, std::vector<long long>{20});  // marked before all else
        EXPECT_EQ(g_statusInputs.size(), c.statusRuns);
        if (*c.line) {
            EXPECT_TRUE(logged(c.line));
        }
    }
}

// The completion check and the attempt end take no job lock.
TEST_F(CompletionTest, NeitherWaitsForTheJobLock) {
    // The lock is taken in another process. The callback returns the function that releases it, or
    // an empty one when the lock was not obtained.
    zk::test::ForkedHolder holder([this] {
        MDLock* lock = handler.lockJob("child", kAuxCopyJob, "", 0);
        if (!lock) return std::function<void()>();
        return std::function<void()>([this, lock] { handler.unlockJob(lock, "child", 0, "", 0); });
    });
    status(3);
    EXPECT_EQ(check(), 3);
    handler.updateOnAttemptEnd(ZKJobStatus{1}, 0);
    // No sleep was recorded, so nothing waited for the lock, and the one pruning shows that the
    // attempt end ran through.
    EXPECT_TRUE(slept.empty());
    EXPECT_EQ(g_pruneCalls, 1);
}

// A negative answer is asked again after 60 seconds, a positive one is not. With answers 1, -1, -1
// copy 20 takes the 1 without a wait, copy 21 takes -1, waits and takes -1 again, and its database
// error replaces the reason of copy 20. With attempt status 2 the retry still happens, but no
// failure is set or logged.
TEST_F(CompletionTest, TheAttemptEndRetriesADatabaseErrorOnceAfterAMinute) {
    struct Case {
        const char* name;
        std::deque<long long> answers;  // copy 20's, then copy 21's
        int attemptStatus;
        int errorCode, messageId;
        size_t waits;
        std::vector<const char*> lines;
    } const cases[] = {
        {"an error, then copied", {-1, 0}, 1, 0, 0, 1, {}},
        {"an error twice",
         {-1, -1},
         1,
         kDatabaseErrorCode,
         kDatabaseErrorMessage,
         1,
         {"Marking job status as FAIL - jobCopyMgr.markCopiedJobCopies returned [-1] for copy [20], jStatus [1]"}},
        {"jobs left",
         {1},
         3,
         0x10000005,
         0xD000057,
         0,
         {"Marking job status as FAIL - jobCopyMgr.markCopiedJobCopies returned [1] for copy [20], jStatus [3]"}},
        {"the last failing copy stands",
         {1, -1, -1},
         1,
         kDatabaseErrorCode,
         kDatabaseErrorMessage,
         1,
         {"returned [1] for copy [20]", "returned [-1] for copy [21]"}},
        {"attempt status 2", {1, -1, -1}, 2, 0, 0, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportsHandler job;
        job.forJob(kAuxCopyJob, 0, {20, 21});
        capture.clear();
        slept.clear();
        g_pruneCalls = 0;
        g_markAnswers = c.answers;
        // Without a new reason this argument has to survive, hence the expected count of 1 in the
        // cases with message id 0.
        job.addMessageArgument(7);  // of an earlier reason
        job.updateOnAttemptEnd(ZKJobStatus{c.attemptStatus}, 12345);
        EXPECT_EQ(job.getErrorCode(), c.errorCode);
        EXPECT_EQ(job.messageId(), c.messageId);
        EXPECT_EQ(job.messageArguments(), c.messageId ? 0u : 1u) << "a new reason keeps no argument of the old";
        EXPECT_EQ(slept, std::vector<uint64_t>(c.waits, 60000u));
        for (const char* line : c.lines) EXPECT_TRUE(logged(line)) << line;
        // Checked in both directions: the cases without expected lines must not log a failed
        // marking at all.
        EXPECT_EQ(logged("Marking job status as FAIL"), !c.lines.empty());
        // Pruning runs once per attempt end, even after a failed marking.
        EXPECT_EQ(g_pruneCalls, 1);
    }
}

// No row is logged as error 100 although the body returned DB_OK; a row holding 5 is logged as the
// procedure's own error. Neither reaches the handler's error code or message id.
TEST_F(CompletionTest, SpoolPruningFailuresAreOnlyLogged) {
    struct Case {
        DBRowValues row;
        const char* line;
    } const cases[] = {
        {{}, "Failed with Error [100]: ["},
        {{5LL}, "Failed to prune spool copy jobs. Error [5]."},
    };
    for (const Case& c : cases) {
        capture.clear();
        g_pruneRow = c.row;
        handler.updateOnAttemptEnd(ZKJobStatus{1}, 0);
        EXPECT_TRUE(logged(c.line)) << c.line;
        EXPECT_EQ(handler.getErrorCode(), 0);
        EXPECT_EQ(handler.messageId(), 0);
        // The pruning message has to be the last line logged, and it carries job id 0, not the id
        // of the handler's job.
        const auto lines = capture.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().tag, "AMChunkReplicateHandler::pruneSpoolSourceCopy");
        EXPECT_EQ(lines.back().jobId, 0);
    }
}

}  // namespace
}  // namespace reportstest
