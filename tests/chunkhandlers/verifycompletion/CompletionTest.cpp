// The completion check, the repopulation it may ask for, the attempt end and
// the progress of a verification job: the archive-check status recorded on
// every copy of a data verification, the job status with the event of a job
// that skipped aged data, and the failures of each step.
#include <functional>
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "platform/sync/MDLock.h"
#include "tests/chunkhandlers/verifycompletion/CompletionKit.h"
#include "tests/platform/NamedMutexTestKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace verifytest {
namespace {

using namespace zk::db;
using zk::test::ProcedureStandIn;

// A database step that fails leaves this pair on the handler; the error code and the message id
// are kept apart, so the tests compare both.
constexpr int kDatabaseErrorCode = 0x10000002, kDatabaseErrorMessage = 0x0D00003F;
constexpr int kSkippedAgedDataEvent = 0x0D0000B1;
constexpr int kDataVerification = AMChunkVerifyHandler::kDataVerification;
constexpr int kDedupDatabaseRun = AMChunkVerifyHandler::kDedupDatabaseRun;

// What the catalogue heard, in order: "status <policy> <copy> <job> <status>"
// for each archive-check update, "job status <job> <keep partial>" for each
// status query.
std::vector<std::string> g_heard;
// Stands in for UpdateArchCheckStatus: it notes the four inputs in their call order, then answers
// one row of 0, which the handler takes as a recorded status.
int archiveCheckBody(ProcCall& call) {
    g_heard.push_back("status " + std::to_string(call.intInput(0)) + " " + std::to_string(call.intInput(1)) + " " +
                      std::to_string(call.intInput(2)) + " " + std::to_string(call.intInput(3)));
    call.yield({0LL});
    return DB_OK;
}
// The job status as the test scripts it (no row while empty).
DBRowValues g_statusRow;
// With g_statusRow empty the call still returns DB_OK but yields nothing, so "no row" can be told
// apart from a call that fails.
int statusBody(ProcCall& call) {
    g_heard.push_back("job status " + std::to_string(call.intInput(0)) + " " + std::to_string(call.intInput(1)));
    if (!g_statusRow.empty()) call.yield(g_statusRow);
    return DB_OK;
}

class JobCompletionTest : public CompletionTest {
protected:
    // The recordings and the scripted row are globals that outlive a test, so each test starts by
    // resetting them.
    JobCompletionTest() {
        g_heard.clear();
        status(3);
        job.forJob(kDataVerification);
        // The copies go in out of order, yet the tests expect them in ascending order. The policy
        // is a tenth of the copy id, so copy 30 has policy 3 and is heard as "status 3 30 950 12";
        // a mix-up of policy and copy would show.
        for (int copy : {30, 10, 20}) job.addCopy(copy, copy / 10);
    }
    // errorCode, jobStatus, agedChunksSkipped.
    static void status(long long jobStatus, long long aged = 0, long long errorCode = 0) {
        // The row follows the procedure's column order, not the parameter order: status(4, 0, 5)
        // scripts {5, 4, 0}, an error code of 5 beside job status 4.
        g_statusRow = {errorCode, jobStatus, aged};
    }
    // The status goes in as entry and comes back as the return value, because the handler takes it
    // by reference. The handler's own true or false lands in lastCheck, valid until the next
    // check.
    int check(int entry = 0, bool reset = false, bool repopulate = false) {
        int result = entry;
        lastCheck = job.checkForJobCompletion(result, reset, repopulate);
        return result;
    }

    ProcedureStandIn archiveCheck{"UpdateArchCheckStatus", &archiveCheckBody};
    ProcedureStandIn statusProcedure{"archChunkToVerify2GetJobStatus", &statusBody};
    bool lastCheck = false;
};

// The completion check writes status 12 to each copy; the end of an attempt writes 106 instead.
const std::vector<std::string> kMarkedTwelve = {"status 1 10 950 12", "status 2 20 950 12", "status 3 30 950 12"};

// The second input of the status query is the reverse of the reset argument: reset true asks with
// keep partial 0, reset false with 1.
TEST_F(JobCompletionTest, ADataVerificationRecordsEveryCopyBeforeAskingTheStatus) {
    EXPECT_EQ(check(0, true), 3);
    EXPECT_TRUE(lastCheck);
    std::vector<std::string> heard = kMarkedTwelve;
    heard.push_back("job status 950 0");
    EXPECT_EQ(g_heard, heard);
    g_heard.clear();
    status(4);
    EXPECT_EQ(check(0, false), 4);
    heard.back() = "job status 950 1";
    EXPECT_EQ(g_heard, heard);
    EXPECT_EQ(job.getJobStatus(), 4);
    // A status of 5 from the caller is kept without asking the catalogue.
    g_heard.clear();
    // The scripted row still says 4, so a result of 5 can only be the caller's. The copies are
    // marked all the same, which shows that the marking does not depend on the query.
    EXPECT_EQ(check(5), 5);
    EXPECT_TRUE(lastCheck);
    EXPECT_EQ(g_heard, kMarkedTwelve);
    EXPECT_EQ(job.getJobStatus(), 5);
    EXPECT_EQ(job.getErrorCode(), 0);
}

// The map still holds three copies, so the missing "status" lines come from the mode, both in the
// check and at the attempt end.
TEST_F(JobCompletionTest, ADedupDatabaseRunRecordsNothingAndDoesNotRepopulate) {
    job.forJob(kDedupDatabaseRun, 0);
    job.setSourceStore(7);
    EXPECT_EQ(check(0, false, true), 3);
    EXPECT_TRUE(lastCheck);
    EXPECT_EQ(g_heard, std::vector<std::string>{"job status 950 1"});
    g_heard.clear();
    job.updateOnAttemptEnd(ZKJobStatus{3}, 0);
    EXPECT_TRUE(g_heard.empty());
}

// The event needs both job status 6 and an aged count above 0: {6, 2} raises it, while {6, 0} and
// {9, 2} each miss one half. The status handed back is the catalogue's in every row, also when the
// event is raised.
TEST_F(JobCompletionTest, AFinishedJobThatSkippedAgedDataIsCompletedWithErrors) {
    struct Case {
        long long jobStatus, aged;
        bool event;
    } const cases[] = {{6, 2, true}, {6, 0, false}, {9, 2, false}, {4, 3, false}, {3, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.jobStatus << " aged " << c.aged);
        capture.clear();
        // One handler serves all the rows, so the id set by the first row would otherwise still be
        // there when the second expects 0.
        job.setMessageId(0);
        status(c.jobStatus, c.aged);
        EXPECT_EQ(check(), c.jobStatus);
        EXPECT_TRUE(lastCheck);
        EXPECT_EQ(job.getJobStatus(), c.jobStatus);
        EXPECT_EQ(job.messageId(), c.event ? kSkippedAgedDataEvent : 0);
        const auto events = capture.events();
        // This has to stop the test on a wrong count, since events[0] is read below.
        ASSERT_EQ(events.size(), c.event ? 1u : 0u);
        if (!c.event) continue;
        EXPECT_EQ(events[0].severity, "Critical");
        EXPECT_EQ(events[0].messageId, kSkippedAgedDataEvent);
        EXPECT_EQ(events[0].jobId, kVerifyJob);
        EXPECT_EQ(events[0].flags, 256);
        EXPECT_TRUE(events[0].args.empty());
        EXPECT_EQ(linesOf("AMChunkVerifyHandler::checkForJobCompletion"),
                  std::vector<std::string>{"Set job status as CWE after checking completion because some jobs were "
                                           "skipped due to aging on destination copy"});
    }
}

// Whatever step fails, the caller's variable and the stored job status keep their earlier values.
TEST_F(JobCompletionTest, AFailedCheckLeavesTheStatusAndSetsTheDatabaseFailure) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool repopulate;
        std::string line;
        std::vector<std::string> heard;
    } const cases[] = {
        {"no row", [] { g_statusRow.clear(); }, false,
         "Failed to execute ArchChunkToVerify2GetJobStatus store procedure, no (more) rows", {"job status 950 1"}},
        {"database error", [] { faults::injectNext(faults::Point::Call, 2001, "archChunkToVerify2GetJobStatus"); },
         false, "Failed to execute ArchChunkToVerify2GetJobStatus store procedure, injected fault in "
                "archChunkToVerify2GetJobStatus", {}},
        {"procedure error", [] { status(4, 0, 5); }, false,
         "Error occurred while executing ArchChunkToVerify2GetJobStatus store procedure, 5", {"job status 950 1"}},
        {"repopulation", [] { faults::injectNext(faults::Point::Call, 2001, "archChunkToVerify2Insert"); }, true,
         "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status(4);
        int result = 0;
        // A good check first stores job status 4, the value that must survive the failure. It runs
        // before arrange, or it would use up the injected fault itself.
        ASSERT_TRUE(job.checkForJobCompletion(result, false, false));
        job.setErrorCode(0);
        g_heard.clear();
        capture.clear();
        c.arrange();
        // No scripted status is -7, so finding it afterwards proves that the output was not
        // written.
        result = -7;
        EXPECT_FALSE(job.checkForJobCompletion(result, false, c.repopulate));
        faults::clearAll();
        EXPECT_EQ(result, -7);
        EXPECT_EQ(job.getJobStatus(), 4);
        EXPECT_EQ(job.getErrorCode(), kDatabaseErrorCode);
        EXPECT_EQ(job.messageId(), kDatabaseErrorMessage);
        // The copies are marked in every case, even when repopulation fails; in that case the
        // status is not asked for at all, so c.heard adds nothing.
        std::vector<std::string> heard = kMarkedTwelve;
        heard.insert(heard.end(), c.heard.begin(), c.heard.end());
        EXPECT_EQ(g_heard, heard);
        // A failed repopulation logs under its own method's tag, so the tag to search depends on
        // the case.
        const auto lines = linesOf("AMChunkVerifyHandler::" +
                                   std::string(c.repopulate ? "repopulate" : "checkForJobCompletion"));
        EXPECT_EQ(lines, std::vector<std::string>{c.repopulate ? "setChunksToVerify did not return success" : c.line});
    }
}

// The arguments of repopulate are new attempt, then pick new backups. With media given, a new
// attempt returns true without an insert.
TEST_F(JobCompletionTest, AJobOfGivenMediaIsRepopulatedOnlyForNewBackups) {
    job.addMedia(77);
    EXPECT_EQ(check(0, false, true), 3);
    EXPECT_TRUE(lastCheck);
    EXPECT_TRUE(job.repopulate(true, false));
    EXPECT_EQ(job.getErrorCode(), 0);
    // The periodic pick of new backups still populates: here it fails.
    faults::injectNext(faults::Point::Call, 2001, "archChunkToVerify2Insert");
    // The fault sits on the insert procedure, so this failure shows that the call got as far as
    // the insert despite the given media.
    EXPECT_FALSE(job.repopulate(false, true));
    EXPECT_EQ(job.getErrorCode(), kDatabaseErrorCode);
    EXPECT_EQ(job.messageId(), kDatabaseErrorMessage);
}

// The insert's inputs: job, copy, selection, new attempt, skip new backups, pick new backups.
DBRowValues insertCall(long long copyId, long long newAttempt, long long pickNewBackups) {
    return {(long long)kVerifyJob, copyId, 0LL, newAttempt, 0LL, pickNewBackups};
}

// Copy 7 is not in the map of 10, 20 and 30, so a single insert for 7 shows that the job's own
// copy is used without consulting the map.
TEST_F(JobCompletionTest, RepopulationTakesTheJobsCopyOrEveryCopyOfTheMap) {
    zk::test::g_recordedInputs.clear();
    zk::test::g_recordedAnswer = {0LL, 0LL};
    ProcedureStandIn insert("archChunkToVerify2Insert", &zk::test::recordingBody);
    job.forJob(kDataVerification, 7);
    EXPECT_EQ(check(0, true, true), 3);
    EXPECT_TRUE(lastCheck);
    EXPECT_EQ(zk::test::g_recordedInputs, (std::vector<DBRowValues>{insertCall(7, 1, 0)}));
    // The periodic pick of new backups, also for a job of given media.
    zk::test::g_recordedInputs.clear();
    job.addMedia(77);
    EXPECT_TRUE(job.repopulate(false, true));
    EXPECT_EQ(zk::test::g_recordedInputs, (std::vector<DBRowValues>{insertCall(7, 0, 1)}));
    // A dedup-database run populates every copy of the map, whatever the job's copy.
    zk::test::g_recordedInputs.clear();
    // Only the source store changes here; the mode and copy 7 stay as they were. That is enough to
    // switch from one insert to one per mapped copy, in ascending order.
    job.setSourceStore(7);
    EXPECT_TRUE(job.repopulate(false, true));
    EXPECT_EQ(zk::test::g_recordedInputs,
              (std::vector<DBRowValues>{insertCall(10, 0, 1), insertCall(20, 0, 1), insertCall(30, 0, 1)}));
    EXPECT_EQ(job.getErrorCode(), 0);
}

// The attempt's status does not alter what is recorded: 1, 3 and 4 all give 106, and no job status
// is queried.
TEST_F(JobCompletionTest, EveryAttemptEndOfADataVerificationRecordsEveryCopy) {
    for (int attemptStatus : {1, 3, 4}) {
        SCOPED_TRACE(attemptStatus);
        g_heard.clear();
        job.updateOnAttemptEnd(ZKJobStatus{attemptStatus}, 0);
        EXPECT_EQ(g_heard, (std::vector<std::string>{"status 1 10 950 106", "status 2 20 950 106",
                                                     "status 3 30 950 106"}));
    }
}

// Completion, attempt end, progress and media agents take no job lock.
TEST_F(JobCompletionTest, NoneWaitsForTheJobLock) {
    // The holder takes the lock and hands back the function that releases it; an empty function
    // means the lock was not obtained. The pointer is captured by value because it is local to the
    // outer lambda.
    zk::test::ForkedHolder holder([this] {
        MDLock* lock = job.lockJob("child", kVerifyJob, "", 0);
        if (!lock) return std::function<void()>();
        return std::function<void()>([this, lock] { job.unlockJob(lock, "child", 0, "", 0); });
    });
    // Each call from here on has to succeed while the lock is held elsewhere.
    EXPECT_EQ(check(), 3);
    job.updateOnAttemptEnd(ZKJobStatus{1}, 0);
    long long total = 0, processed = 0, left = 0;
    EXPECT_TRUE(job.getJobProgress(kVerifyJob, 0, total, processed, left));
    std::map<int, std::string> agents;
    EXPECT_TRUE(job.getSourceMediaAgentListByJob(kVerifyJob, 0, agents));
}

}  // namespace
}  // namespace verifytest
