// Whether one more verification reader is possible: a trial creation, and at
// most once per populate interval a question whether new backup jobs must be
// taken in, after which the job's chunks are populated again.
#include <string>
#include <vector>

#include "Db/Proc/archChunkToVerify2IsRepopulateRequired.h"
#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/verifyreaders/VerifyReadersKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace verifytest {
namespace {

using zk::db::DBRowValues;
using zk::db::faults::Point;

constexpr const char* kRequired = "archChunkToVerify2IsRepopulateRequired";
constexpr const char* kCheckLine = "attempting repopulate check to pick new backup jobs.";
constexpr const char* kRepopulateLine = "repopulating archChunkToVerify2 table with new backup Jobs data.";

class ReaderPossible : public VerifyReadersTest {
protected:
    ReaderPossible()
        : m_create("AMChunkVerifyCreateNewReaders", &scriptedCreateBody),
          m_required(kRequired, &zk::test::recordingBody) {
        verifyJob();
        clearRecording();
    }
    ~ReaderPossible() override { clearRecording(); }
    static void clearRecording() {
        zk::test::g_recordedInputs.clear();
        zk::test::g_recordedAnswer.clear();
        zk::test::g_recordedTimeouts.clear();
    }

    zk::test::ProcedureStandIn m_create, m_required;
};

TEST_F(ReaderPossible, TheTrialAndADueCheckDecide) {
    const std::vector<DBRowValues> reader = {madeReader(1)}, none = {}, limit = {errorRow(kLimit)};
    const DBRowValues newJobs = {0LL, 1LL}, nothingNew = {0LL, 0LL}, noJob = {1LL, 1LL}, noAnswer = {};
    struct Case {
        const char* name;
        std::vector<DBRowValues> trial;
        bool trialFails;
        bool skipNewBackups;
        bool batching;
        int elapsed;  // seconds since the last check
        DBRowValues required;
        bool checked;
        bool repopulated;
        bool settled;  // the result follows the trial alone
        bool possible;
        int errorCode;
    };
    const Case cases[] = {
        {"a reader, nothing due", reader, false, false, false, 2700, {}, false, false, true, true, 0},
        {"no data, nothing due", none, false, false, false, 2700, {}, false, false, true, false, kNoData},
        {"the limit", limit, false, false, false, 2701, newJobs, false, false, true, false, kNoData},
        {"a database error", none, true, false, false, 2701, newJobs, false, false, true, false, kNoData},
        {"a reader, nothing new", reader, false, false, false, 2701, nothingNew, true, false, true, true, 0},
        {"no data, no answer", none, false, false, false, 2701, noAnswer, true, false, true, false, kNoData},
        {"no such job", none, false, false, false, 2701, noJob, true, false, true, false, kNoData},
        {"new backups skipped", none, false, true, false, 99999, newJobs, false, false, true, false, kNoData},
        {"new backups skipped, batching", reader, false, true, true, 2701, nothingNew, true, false, true, true, 0},
        {"new backup jobs", none, false, false, false, 2701, newJobs, true, true, false, false, 0},
    };
    const long long now = zk::seams::nowSeconds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        resetCreateScript();
        clearRecording();
        g_createAnswers = {c.trial};
        zk::test::g_recordedAnswer = c.required;
        if (c.trialFails) zk::db::faults::injectNext(Point::Call, kHardError, "AMChunkVerifyCreateNewReaders");
        ReaderHandler handler;
        handler.setNewBackupChoices(c.skipNewBackups, c.batching);
        handler.setLastPopulateTime(now - c.elapsed);
        const bool possible = handler.isNewStreamReaderPossible(kVerifyJob);
        if (c.settled) {
            EXPECT_EQ(possible, c.possible);
            EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        }
        EXPECT_EQ(g_createInputs.size(), c.trialFails ? 0u : 1u);
        for (const DBRowValues& inputs : g_createInputs)
            EXPECT_EQ(inputs, (DBRowValues{950LL, std::string(), 0LL, 0LL, 1LL, 1LL}));
        EXPECT_EQ(capture.contains(kCheckLine), c.checked);
        EXPECT_EQ(handler.lastPopulateTime(), c.checked ? now : now - c.elapsed);
        const std::vector<DBRowValues> asked =
            c.checked ? std::vector<DBRowValues>{{950LL, c.skipNewBackups ? 1LL : 0LL}} : std::vector<DBRowValues>{};
        EXPECT_EQ(zk::test::g_recordedInputs, asked);
        // The question runs under the handler's query time-out.
        EXPECT_EQ(zk::test::g_recordedTimeouts, std::vector<int>(asked.size(), handler.getQueryTimeout()));
        EXPECT_EQ(capture.contains(kRepopulateLine), c.repopulated);
        zk::db::faults::clearAll();
    }
}

// The insert step of population brought chunks (retVal 0, three inserted); the inputs heard.
std::vector<DBRowValues> g_insertInputs;
int chunksInserted(zk::db::ProcCall& call) {
    g_insertInputs.push_back(call.inputs());
    call.yield({0LL, 3LL});
    return 0;
}

// A due check whose repopulation brought chunks earns a second trial, which decides.
TEST_F(ReaderPossible, ARepopulationThatBroughtChunksEarnsASecondTrial) {
    zk::test::ProcedureStandIn insert("archChunkToVerify2Insert", &chunksInserted);
    const long long now = zk::seams::nowSeconds();
    struct Case {
        const char* name;
        std::vector<DBRowValues> second;  // the second trial's answer
        bool possible;
        int errorCode;
    };
    const Case cases[] = {
        {"a reader", {madeReader(1)}, true, 0},
        {"no data", {}, false, kNoData},
        {"the limit", {errorRow(kLimit)}, false, kNoData},  // the trial's own answer is no data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetCreateScript();
        clearRecording();
        g_createAnswers = {{}, c.second};
        zk::test::g_recordedAnswer = {0LL, 1LL};
        ReaderHandler handler;
        handler.forCopy(kPrimary);
        handler.setLastPopulateTime(now - 2701);
        EXPECT_EQ(handler.isNewStreamReaderPossible(kVerifyJob), c.possible);
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        EXPECT_EQ(g_createInputs.size(), 2u);
        // Both are trials: job, names, wanted, trial.
        EXPECT_EQ(g_createInputs, std::vector<DBRowValues>(2, DBRowValues{950LL, std::string(), 0LL, 0LL, 1LL, 1LL}));
        EXPECT_TRUE(handler.isChunksInserted());
    }
    // Each pick of new backups is no new attempt: job, copy, selection, attempt, skip, pick.
    EXPECT_EQ(g_insertInputs, std::vector<DBRowValues>(3, DBRowValues{950LL, 10LL, 0LL, 0LL, 0LL, 1LL}));
}

TEST_F(ReaderPossible, TheIntervalIsReadAgainAndAFreshHandlerChecksAtOnce) {
    zk::test::g_recordedAnswer = {0LL, 0LL};
    // A clock wider than 32 bits: the time of the check is kept whole.
    zk::seams::setWallClock([] { return static_cast<int64_t>((1LL << 32) + 100000); });
    const long long now = zk::seams::nowSeconds();
    ReaderHandler handler;
    handler.isNewStreamReaderPossible(kVerifyJob);
    EXPECT_EQ(handler.populateIntervalMins(), 45);
    EXPECT_EQ(handler.lastPopulateTime(), now);
    EXPECT_EQ(zk::test::g_recordedInputs.size(), 1u);

    exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_AUXCOPY_CHUNK_POPULATE_INTERVAL_MINS', 0)");
    handler.isNewStreamReaderPossible(kVerifyJob);
    EXPECT_EQ(handler.populateIntervalMins(), 0);
    EXPECT_EQ(zk::test::g_recordedInputs.size(), 1u);
    handler.setLastPopulateTime(now - 1);
    handler.isNewStreamReaderPossible(kVerifyJob);
    EXPECT_EQ(zk::test::g_recordedInputs.size(), 2u);

    exec("DELETE FROM MMConfigs");
    handler.setLastPopulateTime(now - 1);
    handler.isNewStreamReaderPossible(kVerifyJob);
    EXPECT_EQ(handler.populateIntervalMins(), 0);
    EXPECT_EQ(zk::test::g_recordedInputs.size(), 3u);
}

// Chunks an earlier population inserted earn no second trial: a check that
// finds nothing new leaves the trial's answer.
TEST_F(ReaderPossible, ChunksOfAnEarlierPopulationEarnNoSecondTrial) {
    zk::test::ProcedureStandIn insert("archChunkToVerify2Insert", &chunksInserted);
    resetCreateScript();
    g_createAnswers = {{}, {madeReader(1)}};
    zk::test::g_recordedAnswer = {0LL, 0LL};
    ReaderHandler handler;
    handler.forCopy(kPrimary);
    ASSERT_TRUE(handler.setChunksToVerify({kPrimary}, true, false));
    ASSERT_TRUE(handler.isChunksInserted());
    handler.setLastPopulateTime(zk::seams::nowSeconds() - 2701);
    EXPECT_FALSE(handler.isNewStreamReaderPossible(kVerifyJob));
    EXPECT_EQ(g_createInputs.size(), 1u);
    EXPECT_EQ(handler.getErrorCode(), kNoData);
}

// In a phase whose readers come from the stream procedure, a second trial
// that finds no data tells of no data, as the first did; the first's code is
// no error of the second.
TEST_F(ReaderPossible, ASecondStreamTrialThatFindsNoDataTellsOfNoData) {
    zk::test::ProcedureStandIn insert("archChunkToVerify2Insert", &chunksInserted);
    zk::test::ProcedureStandIn stream("AMChunkVerify2CreateNewStream", &scriptedCreateBody);
    verifyJob(kPrimary, 1);
    resetCreateScript();
    g_createAnswers = {{}, {}};
    zk::test::g_recordedAnswer = {0LL, 1LL};
    ReaderHandler handler;
    handler.forCopy(kPrimary);
    handler.setLastPopulateTime(zk::seams::nowSeconds() - 2701);
    EXPECT_FALSE(handler.isNewStreamReaderPossible(kVerifyJob));
    EXPECT_EQ(g_createInputs.size(), 2u);
    EXPECT_EQ(handler.getErrorCode(), kNoData);
    EXPECT_EQ(handler.messageId(), kNoData);
}

// A handler takes the interval set when it is made, and keeps it when the
// setting is gone by its first check: a second after its last population the
// check is due at once.
TEST_F(ReaderPossible, AHandlerKeepsTheIntervalSetWhenItWasMade) {
    zk::test::g_recordedAnswer = {0LL, 0LL};
    exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_AUXCOPY_CHUNK_POPULATE_INTERVAL_MINS', 0)");
    ReaderHandler handler;
    exec("DELETE FROM MMConfigs");
    handler.setLastPopulateTime(zk::seams::nowSeconds() - 1);
    handler.isNewStreamReaderPossible(kVerifyJob);
    EXPECT_EQ(handler.populateIntervalMins(), 0);
    EXPECT_EQ(zk::test::g_recordedInputs.size(), 1u);
}

}  // namespace
}  // namespace verifytest

namespace verifytest {
namespace {

using RepopulateRequired = VerifyReadersTest;

// The catalogue's answer: backup jobs of the job's copies marked to be
// verified that the job has no work row of yet; with new backups skipped,
// only those that started before the verification job.
TEST_F(RepopulateRequired, AsksForMarkedJobsThatTheJobHasNotTaken) {
    const long long jobStart = zk::seams::nowSeconds();
    const auto ask = [](int skipNewBackups) {
        ArchChunkToVerify2IsRepopulateRequired required(nullptr);
        required.setValues(kVerifyJob, skipNewBackups);
        EXPECT_EQ(getOneRow(required, false, -1, 0), zk::db::DB_OK);
        return std::to_string(required.getDataPtr()->retCode) + ":" + std::to_string(required.getDataPtr()->repopulate);
    };
    // Rows of the job in deployment 1 and of another job, for a policy without copies.
    exec("INSERT INTO JMAdminJobInfoTable (jobId, quadrelId, opType, archGrpID, archGrpCopyID) VALUES (" +
         std::to_string(kVerifyJob) + ", 1, 0, 99, 0), (" + std::to_string(kVerifyJob + 1) + ", 2, 0, 99, 0)");
    EXPECT_EQ(ask(0), "1:0");
    verifyJob(0);
    subclient(3);
    backup(100, 3, jobStart - 60);
    EXPECT_EQ(ask(0), "0:0");
    exec("UPDATE JMJobDataStats SET archCheckStatus = 0x101 WHERE jobId = 100");
    EXPECT_EQ(ask(0), "0:1");
    EXPECT_EQ(ask(1), "0:1");
    // A backup that started with the verification job is not a new one.
    exec("UPDATE JMBkpStats SET servStartDate = (SELECT servStart FROM JMAdminJobInfoTable WHERE jobId = " +
         std::to_string(kVerifyJob) + " AND quadrelId = 2) WHERE jobId = 100");
    EXPECT_EQ(ask(1), "0:1");
    exec("UPDATE JMBkpStats SET servStartDate = " + std::to_string(jobStart + 60) + " WHERE jobId = 100");
    EXPECT_EQ(ask(0), "0:1");
    EXPECT_EQ(ask(1), "0:0");
    exec("INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
         "BackupJobId) VALUES (950, 10, 1, 2, 1, 2, 100)");
    EXPECT_EQ(ask(0), "0:0");

    // Job 101, marked: still running, then complete on the inactive copy 12,
    // then on copy 11 while the job covers copy 10 only: nothing to take.
    copy(12, kSyncCopy, kPrimary, 0, 0);
    backup(101, 3, jobStart - 60);
    exec("UPDATE JMJobDataStats SET archCheckStatus = 1, status = 101 WHERE jobId = 101");
    EXPECT_EQ(ask(0), "0:0");
    exec("UPDATE JMJobDataStats SET status = 100, archGrpCopyId = 12 WHERE jobId = 101");
    EXPECT_EQ(ask(0), "0:0");
    exec("UPDATE JMJobDataStats SET archGrpCopyId = 11 WHERE jobId = 101");
    exec("UPDATE JMAdminJobInfoTable SET archGrpCopyID = 10 WHERE jobId = 950");
    EXPECT_EQ(ask(0), "0:0");
    exec("UPDATE JMAdminJobInfoTable SET archGrpCopyID = 0 WHERE jobId = 950");
    // Nor on a copy of another policy.
    exec("INSERT INTO archGroup (id, name, defaultCopy) VALUES (2, 'SP2', 14)");
    retention::test::insertCopy(catalog, {14, 2});
    exec("UPDATE JMJobDataStats SET archGrpCopyId = 14 WHERE jobId = 101");
    EXPECT_EQ(ask(0), "0:0");
    exec("UPDATE JMJobDataStats SET archGrpCopyId = 11 WHERE jobId = 101");
    // Rows of another verification job, or of this job on another copy, leave
    // it untaken; a job 101 of deployment 3 that started later is another job.
    exec("INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
         "BackupJobId) VALUES (951, 11, 2, 2, 2, 2, 101), (950, 10, 3, 2, 2, 2, 101)");
    exec("INSERT INTO JMBkpStats (jobId, quadrelId, appId, servStartDate) VALUES (101, 3, 3, " +
         std::to_string(jobStart + 60) + ")");
    EXPECT_EQ(ask(0), "0:1");
    EXPECT_EQ(ask(1), "0:1");
}

}  // namespace
}  // namespace verifytest
