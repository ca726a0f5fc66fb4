// Completion and progress of a recovery job: the job status and totals that
// its work rows give, the event of a job that finished with errors after
// skipping aged data, and the failures of the two procedures.
#include <string>
#include <vector>

#include "Db/Proc/archChunkToRecoverDDBGetJobStatus.h"
#include "catalog/bodies/chunks/ChunkToRecoverDDBStates.h"
#include "tests/chunkhandlers/WorkRowStateCases.h"
#include "tests/chunkhandlers/recoversetup/SetupHandler.h"

namespace recovertest {
namespace {

namespace state = archmgr::catalog::chunktorecoverddb;
using zk::db::DBRowValues;

// The id is kept as an int so the table of cases below can hold it and compare it with a captured
// event's messageId.
constexpr int kSkippedAgedData = AMChunkRecoverDDBHandler::kSkippedAgedDataEvent;

// Each test starts from a store and one recovery job, with a handler already bound to that job.
// The binding matters because checkForJobCompletion takes no job id, while getJobProgress is
// passed one.
class CompletionTest : public RecoverTest {
protected:
    CompletionTest() {
        store();
        recoverJob();
        setup.setJob(kRecoverJob);
    }
    SetupHandler setup;
};

// Runs the real procedures over rows moved by hand from state to state. In the statuses asserted
// here, 3 means work remains and 4 means done.
TEST_F(CompletionTest, TheWorkRowsGiveTheStatusAndTheTotalsOfTheJob) {
    volumesOnDedupCopy(600, 3, 100000);
    // Must come before the updates: it lists the three volumes as work rows, and the UPDATE
    // statements only change rows that exist.
    ASSERT_TRUE(setup.initialize(kRecoverJob, 0, 0, kRecoverOpType, true));
    exec("UPDATE archChunkToRecoverDDB SET Status = " + std::to_string(state::kDone) + " WHERE VolumeId = 600");
    exec("UPDATE archChunkToRecoverDDB SET Status = " + std::to_string(state::kSkipped) +
         ", SkippedReason = " + std::to_string(state::kAgedOnCopy) + " WHERE VolumeId = 601");
    exec("UPDATE archChunkToRecoverDDB SET Status = " + std::to_string(state::kAssigned) +
         ", streamReaderID = 4 WHERE VolumeId = 602");
    // Another recovery job's chunk read already counts in neither figure.
    exec("INSERT INTO archChunkToRecoverDDB (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, VolumeId, PhysicalSize,"
         " Status) VALUES (972, 20, 100003, 2, 600, 4000, " + std::to_string(state::kDone) + ")");
    // Starting at -1 shows that each figure is really written, since no expected value is
    // negative.
    long long total = -1, processed = -1, toProcess = -1;
    ASSERT_TRUE(setup.getJobProgress(kRecoverJob, 0, total, processed, toProcess));
    // The done row of volume 600 gives the 1000 processed and the held row of 602 the 1000 still
    // to read. The aged row of 601 is in neither, so the total is 2000 and not 3000.
    EXPECT_EQ(total, 2000);
    EXPECT_EQ(processed, 1000);
    EXPECT_EQ(toProcess, 1000);

    // Of the chunks skipped, only those whose data aged count as aged; a reader skips others for its own reasons.
    exec("INSERT INTO archChunkToRecoverDDB (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, VolumeId, PhysicalSize,"
         " Status, SkippedReason) VALUES (970, 20, 100004, 2, 603, 500, " + std::to_string(state::kSkipped) + ", 4)");
    ArchChunkToRecoverDDBGetJobStatus jobStatus(nullptr);
    // The second value is 1 to keep partial chunks and 0 to hand them back; checkForJobCompletion
    // passes the inverse of its own reset flag.
    jobStatus.setValues(kRecoverJob, 1);
    ASSERT_EQ(getOneRow(jobStatus, false, -1, 0), zk::db::DB_OK);
    // The row of 602 is still held by reader 4, which alone keeps the job at 3. Two rows are
    // skipped by now, but the one with reason 4 is left out of the aged count, hence 1.
    EXPECT_EQ(jobStatus.getDataPtr()->jobStatus, 3);
    EXPECT_EQ(jobStatus.getDataPtr()->agedChunksSkipped, 1);

    int status = 0;
    ASSERT_TRUE(setup.checkForJobCompletion(status, false, false));
    EXPECT_EQ(status, 3);
    EXPECT_EQ(workRows(state::kAssigned), 1) << "partial chunks kept";
    // Not keeping partial chunks hands the held one back, free of its reader,
    // and leaves another job's held chunk; once read, the job is done.
    exec("INSERT INTO archChunkToRecoverDDB (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, VolumeId, Status, "
         "streamReaderID) VALUES (973, 20, 100005, 2, 604, " + std::to_string(state::kAssigned) + ", 5)");
    ASSERT_TRUE(setup.checkForJobCompletion(status, true, false));
    EXPECT_EQ(workRows(state::kWaiting), 1);
    EXPECT_EQ(catalog.scalar("SELECT streamReaderID FROM archChunkToRecoverDDB WHERE VolumeId = 602"), 0);
    EXPECT_EQ(catalog.text("SELECT Status || ':' || streamReaderID FROM archChunkToRecoverDDB WHERE AdminJobId = 973"),
              std::to_string(state::kAssigned) + ":5");
    exec("UPDATE archChunkToRecoverDDB SET Status = " + std::to_string(state::kDone) + " WHERE VolumeId = 602");
    ASSERT_TRUE(setup.checkForJobCompletion(status, false, false));
    // Volumes 600 and 602 are done and 601 and 603 skipped, so skipped rows do not keep a job
    // open.
    EXPECT_EQ(status, 4);
    EXPECT_EQ(setup.getJobStatus(), 4);

    // Another recovery job's waiting row does not keep this job going; its own waiting or failed row does.
    exec("INSERT INTO archChunkToRecoverDDB (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, VolumeId, Status) "
         "VALUES (971, 20, 100002, 2, 602, " + std::to_string(state::kWaiting) + ")");
    ASSERT_TRUE(setup.checkForJobCompletion(status, false, false));
    EXPECT_EQ(status, 4);
    for (int remaining : {state::kWaiting, state::kFailed}) {
        SCOPED_TRACE(remaining);
        // The job is named as well as the volume because job 971 now has a row for volume 602 too,
        // which must stay waiting.
        exec("UPDATE archChunkToRecoverDDB SET Status = " + std::to_string(remaining) +
             " WHERE AdminJobId = 970 AND VolumeId = 602");
        ASSERT_TRUE(setup.checkForJobCompletion(status, false, false));
        EXPECT_EQ(status, 3);
    }
}

// Puts one row at a time in the table, so each expected status and total comes from that row's
// state alone.
TEST_F(CompletionTest, EachStateOfARowPlaysItsPartInTheStatusAndTheTotals) {
    for (const chunkhandlertest::WorkRowState& c : chunkhandlertest::kWorkRowStates) {
        SCOPED_TRACE(c.what);
        // Only a row with status 1 gets a reader, number 4; the others have reader 0.
        exec("INSERT INTO archChunkToRecoverDDB (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, VolumeId,"
             " PhysicalSize, Status, SkippedReason, streamReaderID) VALUES (970, 20, 100001, 2, 600, 100, " +
             std::to_string(c.status) + ", " + std::to_string(c.skippedReason) + ", " +
             std::to_string(c.status == 1 ? 4 : 0) + ")");
        ArchChunkToRecoverDDBGetJobStatus jobStatus(nullptr);
        jobStatus.setValues(kRecoverJob, 1);
        ASSERT_EQ(getOneRow(jobStatus, false, -1, 0), zk::db::DB_OK);
        EXPECT_EQ(jobStatus.getDataPtr()->jobStatus, c.jobStatus);
        EXPECT_EQ(jobStatus.getDataPtr()->agedChunksSkipped, c.aged);
        long long total = -1, processed = -1, toProcess = -1;
        ASSERT_TRUE(setup.getJobProgress(kRecoverJob, 0, total, processed, toProcess));
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(processed, c.processed);
        EXPECT_EQ(toProcess, c.total - c.processed);
        // The figures are drawn from all the job's rows, so a leftover would add to the next case.
        // The last delete also leaves the table empty for the check after the loop.
        exec("DELETE FROM archChunkToRecoverDDB");
    }

    SCOPED_TRACE("no rows: done, none aged, nothing to read");
    ArchChunkToRecoverDDBGetJobStatus jobStatus(nullptr);
    jobStatus.setValues(kRecoverJob, 1);
    ASSERT_EQ(getOneRow(jobStatus, false, -1, 0), zk::db::DB_OK);
    EXPECT_EQ(jobStatus.getDataPtr()->jobStatus, 4);
    EXPECT_EQ(jobStatus.getDataPtr()->agedChunksSkipped, 0);
    long long total = -1, processed = -1, toProcess = -1;
    ASSERT_TRUE(setup.getJobProgress(kRecoverJob, 0, total, processed, toProcess));
    // With no work rows the procedure still answers with zeros, which replace the -1 values. An
    // answer without a row is another matter and leaves the figures alone.
    EXPECT_EQ(total, 0);
    EXPECT_EQ(processed, 0);
    EXPECT_EQ(toProcess, 0);
}

// These are globals because each is a template argument of scriptedRowsBody, which needs an object
// with static storage. Each holds the rows to answer with and the calls received.
ScriptedRows g_status, g_progress;

// Scripted answers replace the status procedure, so the test covers only what the handler makes of
// a row. The columns are an error code, the job status and the number of aged chunks: {0, 6, 3}
// raises the event, {0, 6, 0} does not, and {9, 4, 0} fails despite its status of 4.
TEST_F(CompletionTest, TheStatusProceduresAnswerDecidesTheCheck) {
    const zk::test::ProcedureStandIn standIn("archChunkToRecoverDDBGetJobStatus", &scriptedRowsBody<g_status>);
    struct Case {
        const char* name;
        bool resetPartial;
        std::vector<DBRowValues> rows;
        bool ok;
        int status, pendingReason;
        bool event;
        const char* line;
    };
    const Case cases[] = {
        {"work remains", false, {{0LL, 3LL, 0LL}}, true, 3, 0, false, ""},
        {"done with errors, nothing aged", true, {{0LL, 6LL, 0LL}}, true, 6, 0, false, ""},
        {"done with errors after aged data", false, {{0LL, 6LL, 3LL}}, true, 6, kSkippedAgedData, true,
         "Set job status as CWE after checking completion because some jobs were skipped due to aging on "
         "destination copy"},
        {"no row", false, {}, false, -1, kDatabaseFailureReason, false,
         "Failed to execute ArchChunkToRecoverDDBGetJobStatus store procedure, "},
        {"an error", false, {{9LL, 4LL, 0LL}}, false, -1, kDatabaseFailureReason, false,
         "Error occurred while executing ArchChunkToRecoverDDBGetJobStatus store procedure, 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_status = {{}, c.rows};
        // A fresh handler for each case keeps an earlier job status, pending reason or error code
        // from carrying over.
        SetupHandler handler;
        handler.setJob(kRecoverJob);
        capture.clear();
        int status = -1;
        EXPECT_EQ(handler.checkForJobCompletion(status, c.resetPartial, false), c.ok);
        EXPECT_EQ(g_status.calls, (std::vector<DBRowValues>{{970LL, c.resetPartial ? 0LL : 1LL}}));
        // On failure the caller's status keeps its -1, and the handler's own job status stays 0.
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(handler.getJobStatus(), c.ok ? c.status : 0);
        EXPECT_EQ(handler.pendingReason(), c.pendingReason);
        EXPECT_EQ(handler.getErrorCode(), c.ok ? 0 : kDatabaseFailureCode);
        if (*c.line) {
            EXPECT_TRUE(capture.contains(c.line));
        }
        const auto events = capture.events();
        // An ASSERT, so that a missing event ends the test before events[0] is read.
        ASSERT_EQ(events.size(), c.event ? 1u : 0u);
        if (c.event) {
            EXPECT_EQ(events[0].messageId, kSkippedAgedData);
            EXPECT_EQ(events[0].jobId, kRecoverJob);
            EXPECT_EQ(events[0].severity, "Critical");
        }
    }
}

// The third argument asks for repopulation, which runs the insert procedure first. The scripted
// answer would let the check succeed with 3, so the empty call list and the untouched -1 show that
// the check stopped before the status call.
TEST_F(CompletionTest, AFailedRepopulationFailsTheCheckBeforeTheStatusIsRead) {
    const zk::test::ProcedureStandIn standIn("archChunkToRecoverDDBGetJobStatus", &scriptedRowsBody<g_status>);
    g_status = {{}, {{0LL, 3LL, 0LL}}};
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2601, "archChunkToRecoverDDBInsert");
    int status = -1;
    EXPECT_FALSE(setup.checkForJobCompletion(status, true, true));
    EXPECT_TRUE(g_status.calls.empty());
    EXPECT_EQ(status, -1);
    EXPECT_EQ(setup.pendingReason(), kDatabaseFailureReason);
    EXPECT_EQ(setup.getErrorCode(), kDatabaseFailureCode);
}

// g_progress is never given rows, so the procedure succeeds with an empty answer and the sum stays
// 7 + 8 + 9 = 24.
TEST_F(CompletionTest, ProgressWithoutARowLeavesTheFiguresAndAFailureSetsNoReason) {
    const zk::test::ProcedureStandIn standIn("archChunkToRecoverDDBGetJobProgress", &scriptedRowsBody<g_progress>);
    long long total = 7, processed = 8, toProcess = 9;
    EXPECT_TRUE(setup.getJobProgress(kRecoverJob, 5, total, processed, toProcess));
    EXPECT_EQ(g_progress.calls, (std::vector<DBRowValues>{{970LL, 5LL}}));
    EXPECT_EQ(total + processed + toProcess, 24);

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2601, "archChunkToRecoverDDBGetJobProgress");
    EXPECT_FALSE(setup.getJobProgress(kRecoverJob, 5, total, processed, toProcess));
    EXPECT_TRUE(capture.contains("Failed to getJobProgress information, Error: [2601]"));
    // Unlike a failed completion check, a failed progress query is only logged and returned as
    // false; it leaves the job without a pending reason or error code.
    EXPECT_EQ(setup.pendingReason(), 0);
    EXPECT_EQ(setup.getErrorCode(), 0);
}

}  // namespace
}  // namespace recovertest
