// Progress and status of a verification job as the catalogue sums them from
// the work rows, and the media agents that read for the job.
#include <map>
#include <string>
#include <vector>

#include "Db/Proc/archChunkToVerify2GetJobStatus.h"
#include "catalog/bodies/chunks/ChunkToVerifyStates.h"
#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/WorkRowStateCases.h"
#include "tests/chunkhandlers/verifycompletion/CompletionKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace verifytest {
namespace {

using namespace zk::db;
namespace state = archmgr::catalog::chunktoverify;

class WorkRowsTest : public CompletionTest {
protected:
    WorkRowsTest() { job.forJob(AMChunkVerifyHandler::kDataVerification); }
    // One piece of an archive file in a chunk, in a state.
    void work(long long chunkId, int archFileId, long long size, int status, int skippedReason = 0,
              int readerId = 0, int jobId = kVerifyJob) {
        // Copy and quadrel ids are fixed, so rows differ just in chunk, file, size, state, reader
        // and job.
        exec("INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId,"
             " PhysicalSize, Status, SkippedReason, streamReaderID) VALUES (" + std::to_string(jobId) + ", 10, " +
             std::to_string(chunkId) + ", 2, " + std::to_string(archFileId) + ", 2, " + std::to_string(size) + ", " +
             std::to_string(status) + ", " + std::to_string(skippedReason) + ", " + std::to_string(readerId) + ")");
    }
    struct Totals {
        long long total, processed, left;
        bool operator==(const Totals&) const = default;
    };
    // The outputs start at -1, which no test expects, so a value the query failed to write cannot
    // pass for a real total.
    Totals progress(int second = 0) {
        Totals totals{-1, -1, -1};
        EXPECT_TRUE(job.getJobProgress(kVerifyJob, second, totals.total, totals.processed, totals.left));
        return totals;
    }
    // The catalogue's status row: errorCode, jobStatus, agedChunksSkipped.
    std::vector<long long> statusRow(int keepPartial) {
        // Calls the procedure directly rather than through the handler, which gives access to the
        // aged count and to keepPartial. The values are copied out before proc, which owns the
        // row, goes away.
        ArchChunkToVerify2GetJobStatus proc(nullptr);
        proc.setValues(kVerifyJob, keepPartial);
        EXPECT_EQ(getOneRow(proc, false, -1, 0), DB_OK);
        const auto& row = *proc.getDataPtr();
        return {row.errorCode, row.jobStatus, row.agedChunksSkipped};
    }
};

// Verified, assigned, waiting and failed rows count: 100 + 50 + 200 + 400 = 750, of which the
// verified 100 is processed and 650 is left. The skipped 800 and the other job's 1600 stay out.
// Each size doubles another, so a wrong choice of rows gives a different sum.
TEST_F(WorkRowsTest, ProgressSumsTheRowsToBeVerified) {
    EXPECT_EQ(progress(), (Totals{0, 0, 0}));
    work(1, 7, 100, state::kVerified);
    work(1, 8, 50, state::kAssigned, 0, 3);
    work(2, 7, 200, state::kWaiting);
    work(3, 7, 400, state::kFailed);
    work(4, 7, 800, state::kSkipped, state::kAgedOnCopy);
    work(5, 7, 1600, state::kVerified, 0, 0, kVerifyJob + 1);
    EXPECT_EQ(progress(), (Totals{750, 100, 650}));
}

TEST_F(WorkRowsTest, ProgressPassesItsArgumentAndKeepsTheOutputsWithoutARow) {
    zk::test::g_recordedInputs.clear();
    zk::test::g_recordedAnswer.clear();
    zk::test::ProcedureStandIn standIn("archChunkToVerify2GetJobProgress", &zk::test::recordingBody);
    long long total = 1, processed = 2, left = 3;
    // An empty answer means no row, which is still a success here, unlike in the completion check;
    // the caller's 1, 2 and 3 stay.
    EXPECT_TRUE(job.getJobProgress(kVerifyJob, 9, total, processed, left));
    EXPECT_EQ((Totals{total, processed, left}), (Totals{1, 2, 3}));
    EXPECT_EQ(zk::test::g_recordedInputs, (std::vector<DBRowValues>{{(long long)kVerifyJob, 9LL}}));
    // The answer's columns are read in the order total, processed, left.
    zk::test::g_recordedAnswer = {10LL, 4LL, 6LL};
    EXPECT_EQ(progress(), (Totals{10, 4, 6}));
}

// A failed query is logged and returns false, but it does not touch the error code or message id,
// so asking for progress cannot turn the job into a failed one.
TEST_F(WorkRowsTest, AFailedProgressQueryLeavesTheJobsErrorAlone) {
    faults::injectNext(faults::Point::Call, 2001, "archChunkToVerify2GetJobProgress");
    long long total = 1, processed = 2, left = 3;
    EXPECT_FALSE(job.getJobProgress(kVerifyJob, 0, total, processed, left));
    EXPECT_EQ((Totals{total, processed, left}), (Totals{1, 2, 3}));
    EXPECT_EQ(job.getErrorCode(), 0);
    EXPECT_EQ(job.messageId(), 0);
    EXPECT_EQ(linesOf("AMChunkVerifyHandler::getJobProgress"),
              std::vector<std::string>{"Failed to getJobProgress information, Error: [2001][injected fault in "
                                       "archChunkToVerify2GetJobProgress]"});
}

TEST_F(WorkRowsTest, EachStateOfARowPlaysItsPartInTheStatusAndTheTotals) {
    for (const chunkhandlertest::WorkRowState& c : chunkhandlertest::kWorkRowStates) {
        SCOPED_TRACE(c.what);
        // Reader 5 is set just for a row of status 1; the other states are stored with reader 0.
        work(1, 7, 100, c.status, c.skippedReason, c.status == 1 ? 5 : 0);
        EXPECT_EQ(statusRow(1), (std::vector<long long>{0, c.jobStatus, c.aged}));
        EXPECT_EQ(progress(), (Totals{c.total, c.processed, c.total - c.processed}));
        // Each state must decide the result alone, so its row goes before the next one is
        // inserted.
        exec("DELETE FROM archChunkToVerify2");
    }
}

TEST_F(WorkRowsTest, TheJobIsDoneWhenEveryRowIsVerifiedOrSkipped) {
    // A job without any rows counts as done: status 4.
    EXPECT_EQ(statusRow(1), (std::vector<long long>{0, 4, 0}));
    work(1, 7, 100, state::kVerified);
    work(2, 7, 100, state::kSkipped, state::kAgedOnCopy);
    work(3, 7, 100, state::kSkipped, state::kAgedOnCopy);
    work(6, 7, 100, state::kSkipped, state::kAgedOnCopy + 1);  // skipped for another reason
    work(9, 7, 100, state::kWaiting, 0, 0, kVerifyJob + 1);     // another job's work
    // The aged count is 2, from chunks 2 and 3; chunk 6 is skipped for another reason and not
    // counted. The other job's waiting row does not hold this job back at 3.
    EXPECT_EQ(statusRow(1), (std::vector<long long>{0, 4, 2}));
    // One unfinished row of any of these states is enough to turn 4 into 3, and the aged count
    // stays 2.
    for (int remaining : {state::kWaiting, state::kAssigned, state::kFailed}) {
        SCOPED_TRACE(remaining);
        work(4, 7, 100, remaining, 0, 5);
        EXPECT_EQ(statusRow(1), (std::vector<long long>{0, 3, 2}));
        exec("DELETE FROM archChunkToVerify2 WHERE ArchChunkId = 4");
    }
    // Asked not to keep partial chunks, rows held by readers wait again.
    work(4, 7, 100, state::kAssigned, 0, 5);
    work(5, 7, 100, state::kAssigned, 0, 6, kVerifyJob + 1);
    EXPECT_EQ(statusRow(1), (std::vector<long long>{0, 3, 2}));
    EXPECT_EQ(workRows(state::kAssigned), 1);
    // This query also writes: with keepPartial 0 it puts chunk 4 back to waiting and clears its
    // reader. The status is 3 before and after, since assigned and waiting both count as
    // unfinished, so the rows themselves are checked next.
    EXPECT_EQ(statusRow(0), (std::vector<long long>{0, 3, 2}));
    EXPECT_EQ(workRows(state::kAssigned), 0);
    EXPECT_EQ(catalog.scalar("SELECT streamReaderID FROM archChunkToVerify2 WHERE ArchChunkId = 4"), 0);
    // The other job's assigned row shows that the release is limited to the job asked about.
    EXPECT_EQ(workRows(state::kAssigned, kVerifyJob + 1), 1);
    // The completion check reads the same status.
    int status = 0;
    EXPECT_TRUE(job.checkForJobCompletion(status, false, false));
    EXPECT_EQ(status, 3);
}

using Agents = std::map<int, std::string>;

class MediaAgentsTest : public CompletionTest {
protected:
    // Agent names are looked up in APP_Client, so each agent id needs a row there. Readers 1 and 2
    // should be listed; 3, 4 and 5 each break one condition.
    MediaAgentsTest() {
        job.forJob(AMChunkVerifyHandler::kDataVerification);
        for (int id : {51, 52, 53})
            exec("INSERT INTO APP_Client (id, name) VALUES (" + std::to_string(id) + ", 'ma" + std::to_string(id) +
                 "')");
        // Reader, source copy, source media agent, status.
        reader(1, 10, 51, 1);
        reader(2, 20, 52, 2);
        reader(3, 20, 53, 3);  // not active
        reader(4, 20, 0, 1);   // no media agent yet
        // Agent 53 reads copy 10 for another job; if jobs were mixed, ma53 would turn up for copy
        // 0 and copy 10.
        reader(5, 10, 53, 1, kVerifyJob + 1);
    }
    void reader(int id, int srcCopy, int srcMA, int status, int jobId = kVerifyJob) {
        exec("INSERT INTO ArchJobStreamStatus (JobId, StreamReaderId, DestCopyId, SrcCopyId, SrcMAId, Status)"
             " VALUES (" + std::to_string(jobId) + ", " + std::to_string(id) + ", 0, " + std::to_string(srcCopy) +
             ", " + std::to_string(srcMA) + ", " + std::to_string(status) + ")");
    }
};

// No resources of the job are asked for: a verification lists its readers' agents alone.
TEST_F(MediaAgentsTest, TheAgentsOfTheJobsActiveReaders) {
    // Copy 0 stands for all copies. Copy 20 gives ma52 alone although three readers use it, and
    // copy 30, which has no reader, gives an empty list and still succeeds.
    const struct {
        int copyId;
        Agents agents;
    } cases[] = {{0, {{51, "ma51"}, {52, "ma52"}}}, {10, {{51, "ma51"}}}, {20, {{52, "ma52"}}}, {30, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copyId);
        // The entry for 99 must vanish: the list is replaced, not added to.
        Agents agents{{99, "earlier"}};
        EXPECT_TRUE(job.getSourceMediaAgentListByJob(kVerifyJob, c.copyId, agents));
        EXPECT_EQ(agents, c.agents);
        agents = {{99, "earlier"}};
        EXPECT_TRUE(job.getDestinationMediaAgentListByJob(kVerifyJob, c.copyId, agents));
        EXPECT_TRUE(agents.empty());
    }
}

TEST_F(MediaAgentsTest, AFailedReadEmptiesTheList) {
    // The second fetch fails, after one agent was read.
    faults::injectAfter(faults::Point::Fetch, 1, 2001);
    Agents agents{{99, "earlier"}};
    EXPECT_FALSE(job.getSourceMediaAgentListByJob(kVerifyJob, 0, agents));
    EXPECT_TRUE(agents.empty());
    EXPECT_EQ(linesOf("AMChunkVerifyHandler::getSourceMediaAgentListByJob"),
              std::vector<std::string>{"injected fault at fetch"});
    // Unlike a failed progress query, this failure does set the job's error code and message.
    EXPECT_EQ(job.getErrorCode(), 0x10000002);
    EXPECT_EQ(job.messageId(), 0x0D00003F);
}

}  // namespace
}  // namespace verifytest
