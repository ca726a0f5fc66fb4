// Whether one more reader is possible: a trial creation, and at most once per
// populate interval a check whether new backup data should be taken in, after
// which a repopulation that brought chunks earns a second trial.
#include <string>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/readers/ReadersKit.h"
#include "tests/support/RecordingProcedure.h"

namespace replicatetest {
namespace {

using zk::db::DBRowValues;
using zk::db::faults::Point;

// The chunks that the insert step of population says it inserted, and the
// inputs of its calls.
long long g_insertedChunks = 0;
std::vector<DBRowValues> g_insertInputs;

class ReaderPossible : public ReadersTest {
protected:
    ReaderPossible()
        : m_create("AMChunkReplicateCreateNewReaders", &scriptedCreateBody),
          m_required("archChunkToReplicateIsRepopulateRequired", &zk::test::recordingBody),
          m_insert("archChunkToReplicateInsert", &insertBody) {
        zk::test::g_recordedInputs.clear();
    }
    ~ReaderPossible() override { zk::test::g_recordedAnswer.clear(); }

    static int insertBody(zk::db::ProcCall& call) {
        g_insertInputs.push_back(call.inputs());
        call.yield({0LL, 0LL, g_insertedChunks});
        return 0;
    }

    zk::test::ProcedureStandIn m_create, m_required, m_insert;
};

enum Flags { kNone = 0, kPickNew = 1, kCopyPicksNew = 2, kCopyNeedsRepopulate = 4 };

TEST_F(ReaderPossible, TrialAndPeriodicRepopulationDecide) {
    const std::vector<DBRowValues> reader = {madeReader(1)}, none = {}, limit = {errorRow(kLimit)};
    const DBRowValues newData = {0LL, 1LL}, nothingNew = {0LL, 0LL}, noAnswer = {};
    struct Case {
        const char* name;
        std::vector<DBRowValues> trial;
        bool trialFails;
        int flags;
        int elapsed;  // seconds since the last population
        DBRowValues required;
        long long inserted;
        bool insertFails;
        std::vector<DBRowValues> secondTrial;
        bool possible;
        int errorCode;
        size_t trials;  // that reached the procedure
        bool checked;
        bool repopulated;
    };
    const Case cases[] = {
        {"a reader, nothing due", reader, false, kNone, 9999, {}, 0, false, {}, true, 0, 1, false, false},
        {"no data, nothing due", none, false, kNone, 9999, {}, 0, false, {}, false, kNoData, 1, false, false},
        {"the limit, interval passed", limit, false, kPickNew, 2701, newData, 4, false, reader, false, kNoData, 1,
         false, false},
        {"a database error, interval passed", none, true, kPickNew, 2701, newData, 4, false, reader, false, kNoData,
         0, false, false},
        {"no data, 2700 s", none, false, kPickNew, 2700, newData, 4, false, reader, false, kNoData, 1, false, false},
        {"no data, 2701 s, new chunks", none, false, kPickNew, 2701, newData, 4, false, reader, true, 0, 2, true,
         true},
        {"a copy picks new data", none, false, kCopyPicksNew, 2701, newData, 4, false, reader, true, 0, 2, true,
         true},
        // Population takes in new data only for a copy that picks it: the check runs, no chunk comes.
        {"a copy needs repopulation", none, false, kCopyNeedsRepopulate, 2701, newData, 4, false, reader, false,
         kNoData, 1, true, true},
        {"no chunks inserted", none, false, kPickNew, 2701, newData, 0, false, reader, false, kNoData, 1, true,
         true},
        {"nothing new", none, false, kPickNew, 2701, nothingNew, 4, false, reader, false, kNoData, 1, true, false},
        {"no answer", none, false, kPickNew, 2701, noAnswer, 4, false, reader, false, kNoData, 1, true, false},
        {"a reader, new chunks, no second", reader, false, kPickNew, 2701, newData, 4, false, none, false, kNoData,
         2, true, true},
        {"new chunks, the limit at the second", none, false, kPickNew, 2701, newData, 4, false, limit, false,
         kNoData, 2, true, true},
        {"the repopulation fails", none, false, kPickNew, 2701, newData, 4, true, reader, false, kDatabaseError, 1,
         true, true},
    };
    // A clock wider than 32 bits, on a minute: the times noted are kept whole.
    time.setNow((1LL << 32) + 7184);
    const long long now = zk::seams::nowSeconds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        g_createAnswers = {c.trial, c.secondTrial};
        g_createInputs.clear();
        g_createTimeouts.clear();
        g_insertInputs.clear();
        zk::test::g_recordedInputs.clear();
        zk::test::g_recordedTimeouts.clear();
        zk::test::g_recordedAnswer = c.required;
        g_insertedChunks = c.inserted;
        if (c.trialFails) zk::db::faults::injectNext(Point::Call, kHardError, "AMChunkReplicateCreateNewReaders");
        if (c.insertFails) zk::db::faults::injectNext(Point::Call, kHardError, "archChunkToReplicateInsert");
        // The copy's extended flags, as the job parameters and copy levels read them.
        exec("UPDATE archGroupCopy SET extendedFlags = " +
             std::to_string(c.flags & kCopyPicksNew ? 0x8000 : c.flags & kCopyNeedsRepopulate ? 0x20000 : 0) +
             " WHERE id = 11");
        ReaderHandler handler;
        ASSERT_TRUE(handler.getJobParameters(kAuxCopyJob));
        handler.setPickNewBackupData(c.flags & kPickNew);
        handler.setCopyFlags(c.flags & kCopyPicksNew, c.flags & kCopyNeedsRepopulate);
        handler.setLastPopulateTime(now - c.elapsed);
        handler.setChunksInserted(true);  // of an earlier population: only this check's counts
        EXPECT_EQ(handler.isNewStreamReaderPossible(kAuxCopyJob), c.possible);
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        EXPECT_EQ(g_createInputs.size(), c.trials);
        for (const DBRowValues& inputs : g_createInputs)
            EXPECT_EQ(inputs, (DBRowValues{900LL, std::string(), 0LL, 0LL, 1LL, 1LL}));
        EXPECT_EQ(g_createTimeouts, std::vector<int>(c.trials, handler.getQueryTimeout()));
        // The check asks about this job under the handler's query time-out.
        EXPECT_EQ(zk::test::g_recordedInputs, std::vector<DBRowValues>(c.checked ? 1 : 0, DBRowValues{900LL}));
        EXPECT_EQ(zk::test::g_recordedTimeouts, std::vector<int>(c.checked ? 1 : 0, handler.getQueryTimeout()));
        // The repopulation keeps partly copied chunks as they are and takes new backups only.
        for (const DBRowValues& inputs : g_insertInputs) {
            EXPECT_EQ(inputs[7], DBRowValues::value_type(0LL));
            EXPECT_EQ(inputs[8], DBRowValues::value_type(1LL));
        }
        EXPECT_EQ(capture.contains("attempting repopulate check to pick new backup jobs."), c.checked);
        EXPECT_EQ(handler.lastPopulateTime() >= now, c.checked);
        EXPECT_EQ(capture.contains("repopulating archChunkToReplicate table with new backup Jobs data."),
                  c.repopulated);
        zk::db::faults::clearAll();
    }
}

TEST_F(ReaderPossible, SettingsAreReadAgainAndPickingNewDataStaysOn) {
    time.setNow((1LL << 32) + 7184);
    const long long now = zk::seams::nowSeconds();
    ReaderHandler handler;
    handler.isNewStreamReaderPossible(kAuxCopyJob);
    EXPECT_FALSE(handler.pickNewBackupData());
    EXPECT_EQ(handler.lastPopulateTime(), 0);
    EXPECT_EQ(handler.populateIntervalMins(), 45);
    exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_AUXCOPY_PICK_NEW_BACKUP_DATA', 1), "
         "('MMS2_CONFIG_AUXCOPY_CHUNK_POPULATE_INTERVAL_MINS', -5)");
    handler.isNewStreamReaderPossible(kAuxCopyJob);
    EXPECT_TRUE(handler.pickNewBackupData());
    EXPECT_TRUE(capture.contains("MMConfig to pick new jobs enabled"));
    EXPECT_EQ(handler.lastPopulateTime(), now);
    EXPECT_EQ(handler.populateIntervalMins(), -5);
    exec("UPDATE MMConfigs SET value = 0 WHERE name = 'MMS2_CONFIG_AUXCOPY_PICK_NEW_BACKUP_DATA'");
    handler.isNewStreamReaderPossible(kAuxCopyJob);
    EXPECT_TRUE(handler.pickNewBackupData());
    // A handler made while the setting is 0 does not pick new data; the setting's row still stamps the time.
    ReaderHandler later;
    EXPECT_FALSE(later.pickNewBackupData());
    EXPECT_EQ(later.lastPopulateTime(), now);
    later.isNewStreamReaderPossible(kAuxCopyJob);
    EXPECT_FALSE(later.pickNewBackupData());
    // A handler made before the setting's row existed stamps the time at its
    // first check, though it picks nothing new and runs no repopulation check.
    exec("DELETE FROM MMConfigs");
    ReaderHandler before;
    exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_AUXCOPY_PICK_NEW_BACKUP_DATA', 0)");
    before.isNewStreamReaderPossible(kAuxCopyJob);
    EXPECT_FALSE(before.pickNewBackupData());
    EXPECT_EQ(before.lastPopulateTime(), now);
}

TEST_F(ReaderPossible, NoReaderWhileAnotherProcessHoldsTheJobLock) {
    g_createAnswers = {{madeReader(1)}};
    ReaderHandler handler;
    zk::test::ForkedHolder holder(jobLockTaker(handler));
    zk::test::FakeClock clock;
    EXPECT_FALSE(handler.isNewStreamReaderPossible(kAuxCopyJob));
    EXPECT_EQ(handler.getErrorCode(), kLockRefused);
    EXPECT_TRUE(g_createInputs.empty());
}

}  // namespace
}  // namespace replicatetest
