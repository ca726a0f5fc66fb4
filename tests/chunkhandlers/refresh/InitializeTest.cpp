// A media refresh job's attempts with the catalogue scripted: what a new
// attempt, a new attempt without qualification and a resumed attempt run, the
// copy that qualification works on, the active media lent on every attempt,
// and the reader test, whose periodic pick-up of new backup data never runs
// on a refresh job.
#include <string>
#include <vector>

#include "tests/chunkhandlers/refresh/RefreshKit.h"

namespace refreshtest {
namespace {

using zk::db::DBRowValues;

inline Script g_properties, g_qualify, g_addFiles, g_insert, g_segment, g_moveActive, g_repopulateRequired,
    g_replicateInsert, g_selection;

// Builds a copy-properties row of 22 columns, zero after the copy type. For 14 and 13 it starts 0,
// 14, "SP1", "copy14", the policy, 13, 0, 5.
DBRowValues transitiveRow(long long id, long long srcCopyId) {
    DBRowValues row = {0LL, id, std::string("SP1"), "copy" + std::to_string(id), (long long)kPolicy, srcCopyId, 0LL,
                       5LL};
    row.resize(22, 0LL);
    return row;
}

// There is no handler member: set-up fills the handler under test, so each test, and each case of
// a table, builds its own after the job has been seeded.
class InitializeTest : public RefreshTest {
protected:
    // The rows chosen here let a new attempt run through to its end; a test then breaks single
    // steps. Qualification keeps no rows, which counts as success.
    InitializeTest() {
        for (Script* s : {&g_properties, &g_qualify, &g_addFiles, &g_insert, &g_segment, &g_moveActive,
                          &g_repopulateRequired, &g_replicateInsert, &g_selection})
            *s = {};
        g_properties.rows = {transitiveRow(kTransitiveCopy, kSourceCopy), transitiveRow(14, 13)};
        g_addFiles.rows = {{0LL, 0LL, std::string()}};
        // Result code 0, nothing skipped and three chunks inserted, which is what turns on the
        // handler's flag for inserted chunks.
        g_insert.rows = {{0LL, 0LL, 3LL}};
        g_moveActive.rows = {{0LL}};
        g_repopulateRequired.rows = {{0LL, 1LL}};
        g_replicateInsert.rows = {{0LL, 0LL, 3LL}};
    }

    zk::test::ProcedureStandIn properties{"archGetMediaRefreshCopyProperties", &scriptedBody<g_properties>};
    zk::test::ProcedureStandIn qualify{"archMediaRefreshingQualifyMedia", &scriptedBody<g_qualify>};
    zk::test::ProcedureStandIn addFiles{"archMediaRefreshingAddArchFileCopy", &scriptedBody<g_addFiles>};
    zk::test::ProcedureStandIn insert{"archChunkToMediaRefreshInsert", &scriptedBody<g_insert>};
    zk::test::ProcedureStandIn segment{"archChunkToReplicateSegment", &scriptedBody<g_segment>};
    zk::test::ProcedureStandIn moveActive{"archMediaRefreshingMoveActiveMedia", &scriptedBody<g_moveActive>};
    zk::test::ProcedureStandIn repopulateRequired{"archChunkToReplicateIsRepopulateRequired",
                                                  &scriptedBody<g_repopulateRequired>};
    zk::test::ProcedureStandIn replicateInsert{"archChunkToReplicateInsert", &scriptedBody<g_replicateInsert>};
    zk::test::ProcedureStandIn selection{"AddToBeCopiedAfilesByCopy", &scriptedBody<g_selection>};
};

// Each procedure's recorded inputs show both whether a step ran and for which copies. Lending the
// active media is the one step expected in every case, the resumed attempt included.
TEST_F(InitializeTest, WhatEachAttemptRuns) {
    struct Case {
        const char* name;
        // The copy the job was started on; 0 stands for the whole policy.
        int jobCopy;
        bool newAttempt;
        // With 1 qualification is left out, but the archive file copies and the work list are
        // still built.
        int initArg3;
        std::vector<DBRowValues> qualified;
        std::vector<long long> addedFor;  // source copies
        std::vector<long long> insertedFor;  // transitive copies
        DBRowValues lent;
    };
    // A job started on copy 11 qualifies that source copy, then works on its transitive copy 12
    // for the work list and the lent media. The archive file copies are still added for both
    // sources, 11 and 13. A job on the policy passes 0 to qualification and lending and builds
    // work lists for 12 and 14.
    const Case cases[] = {
        {"new attempt on one copy", kSourceCopy, true, 0, {{1LL, 11LL, 0LL}}, {11, 13}, {12}, {1LL, 12LL}},
        {"new attempt on the policy", 0, true, 0, {{1LL, 0LL, 0LL}}, {11, 13}, {12, 14}, {1LL, 0LL}},
        {"new attempt without qualification", 0, true, 1, {}, {11, 13}, {12, 14}, {1LL, 0LL}},
        {"resumed attempt", kSourceCopy, false, 0, {}, {}, {}, {1LL, 12LL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls are cleared but rows kept, so every case gets the same answers and counts its own
        // calls.
        for (Script* s : {&g_qualify, &g_addFiles, &g_insert, &g_moveActive}) s->calls.clear();
        refreshJob(c.jobCopy);
        RefreshHandler handler;
        ASSERT_TRUE(handler.initialize(kRefreshJob, 0, c.initArg3, ZKOpType{25}, c.newAttempt));
        EXPECT_EQ(g_qualify.calls, c.qualified);
        EXPECT_EQ(inputsAt(g_addFiles, 0), c.addedFor);
        EXPECT_EQ(inputsAt(g_insert, 1), c.insertedFor);
        // Input 7 is 1 for each work list of a new attempt, where the completion check's
        // repopulation passes 0. The resumed attempt compares two empty lists.
        EXPECT_EQ(inputsAt(g_insert, 7), std::vector<long long>(c.insertedFor.size(), 1));
        EXPECT_EQ(inputsAt(g_insert, 8), std::vector<long long>(c.insertedFor.size(), 0));  // not new backups only
        EXPECT_EQ(g_moveActive.calls, (std::vector<DBRowValues>{c.lent}));
        EXPECT_TRUE(capture.contains("archGroupId [1] targetCopyId [" + std::to_string(zk::db::asInt64(c.lent[1])) +
                                     "]: "));
    }
}

// Each case breaks one step of an otherwise successful new attempt. The number of lending calls
// shows how far it got, as lending comes last.
TEST_F(InitializeTest, AFailedStepEndsTheAttempt) {
    struct Case {
        const char* name;
        Script* failing;
        bool noRow;  // the script answers no row instead of failing
        const char* line;
        // Qualification, population and the work list leave the database error in the handler; job
        // parameters and lending fail the attempt with error code 0.
        bool databaseFailure;
        size_t lent;
    };
    // Lending counts one call even where it fails, since the call is recorded before its answer is
    // judged. It also needs a row: an empty answer is a failure here, unlike for qualification.
    const Case cases[] = {
        {"job parameters", &g_properties, false, nullptr, false, 0},
        {"qualification", &g_qualify, false, "Error for archGroupId [1] copy [11]: ", true, 0},
        {"population", &g_addFiles, false, nullptr, true, 0},
        {"work list", &g_insert, false, "archChunkToMediaRefreshInsert: Failed for destCopyId [12]", true, 0},
        {"active media, no row", &g_moveActive, true, "archGroupId [1] targetCopyId [12]: ", false, 1},
        {"active media, error", &g_moveActive, false, "archGroupId [1] targetCopyId [12]: ", false, 1},
    };
    refreshJob(kSourceCopy);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        g_moveActive.calls.clear();
        // The script is global and the next case may use it again: without its row back, the last
        // case would no longer test the error alone.
        const std::vector<DBRowValues> rows = c.failing->rows;
        if (c.noRow)
            c.failing->rows.clear();
        else
            c.failing->failure = kHardError;
        RefreshHandler handler;
        EXPECT_FALSE(handler.initialize(kRefreshJob, 0, 0, ZKOpType{25}, true));
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line));
        }
        EXPECT_EQ(handler.getErrorCode(), c.databaseFailure ? kDatabaseError : 0);
        EXPECT_EQ(g_moveActive.calls.size(), c.lent);
        c.failing->rows = rows;
        c.failing->failure = 0;
    }
}

// A job on every copy builds the work list copy by copy: the first that fails ends the attempt.
TEST_F(InitializeTest, AFailedWorkListOfOneCopyEndsTheAttempt) {
    refreshJob(0);
    g_insert.failure = kHardError;
    RefreshHandler handler;
    EXPECT_FALSE(handler.initialize(kRefreshJob, 0, 0, ZKOpType{25}, true));
    // The properties describe copies 12 and 14, so a second call would mean that the work list
    // went on after the failure.
    EXPECT_EQ(g_insert.calls.size(), 1u);
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
}

// A repopulation stops at its first failed step: the work list is not rebuilt.
TEST_F(InitializeTest, ARepopulationStopsWhereTheArchiveFileCopiesFail) {
    refreshJob(kSourceCopy);
    RefreshHandler handler;
    // The first set-up must succeed, because the repopulation works on the copies it learnt. The
    // failure is scripted only afterwards.
    ASSERT_TRUE(handler.initialize(kRefreshJob, 0, 0, ZKOpType{25}, true));
    g_insert.calls.clear();
    g_addFiles.failure = kHardError;
    EXPECT_FALSE(handler.repopulate(false, false));
    EXPECT_TRUE(capture.contains("populateToBeRepfreshedArchFiles did not return success"));
    EXPECT_TRUE(g_insert.calls.empty());
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
}

// The completion check's repopulation rebuilds the work list of every backup, not of new ones only.
TEST_F(InitializeTest, TheCompletionChecksRepopulationRebuildsTheWholeWorkList) {
    refreshJob(kSourceCopy);
    RefreshHandler handler;
    ASSERT_TRUE(handler.initialize(kRefreshJob, 0, 0, ZKOpType{25}, true));
    // The flag has to be on beforehand, or finding it off after the rebuild would prove nothing.
    ASSERT_TRUE(handler.isChunksInserted());
    g_insert.calls.clear();
    g_insert.rows = {{0LL, 0LL, 0LL}};  // nothing new to refresh
    int status = 0;
    // The result is not examined: the test looks only at the inputs of the rebuilt work list and
    // at the flag.
    handler.checkForJobCompletion(status, false, true);
    EXPECT_EQ(inputsAt(g_insert, 7), std::vector<long long>{0});
    EXPECT_EQ(inputsAt(g_insert, 8), std::vector<long long>{0});
    // Zero inserted chunks turn the flag off again, so it tells of the latest build and not of any
    // earlier one.
    EXPECT_FALSE(handler.isChunksInserted());

    // A work list that cannot be rebuilt fails the repopulation.
    g_insert.failure = kHardError;
    EXPECT_FALSE(handler.repopulate(false, false));
    EXPECT_TRUE(capture.contains("setChunksToRefresh did not return success"));
}

// The controller hands a handler on by assignment: what the set-up learnt goes with it.
TEST_F(InitializeTest, AnAssignedHandlerCarriesTheJobsCopies) {
    refreshJob(kSourceCopy);
    RefreshHandler handler;
    ASSERT_TRUE(handler.initialize(kRefreshJob, 0, 0, ZKOpType{25}, true));
    // Guards the comparisons below: two empty maps would have equal sizes, and begin() of an empty
    // map must not be dereferenced.
    ASSERT_FALSE(handler.copyInfoMap().empty());
    handler.setJobStatus(6);
    RefreshHandler assigned(0);
    assigned = handler;
    EXPECT_EQ(assigned.copyInfoMap().size(), handler.copyInfoMap().size());
    EXPECT_EQ(assigned.copyInfoMap().begin()->second.srcCopyId, handler.copyInfoMap().begin()->second.srcCopyId);
    EXPECT_EQ(assigned.deploymentOrder(), handler.deploymentOrder());
    EXPECT_EQ(assigned.jobCopy(), handler.jobCopy());
    EXPECT_EQ(assigned.getJobStatus(), 6);
}

// Everything that could prompt a pick-up is arranged, the setting as well as an old population
// time, so the silence of all four procedures comes from the kind of job.
TEST_F(InitializeTest, TheReaderTestNeverRepopulatesARefreshJobWithNewBackupData) {
    exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_AUXCOPY_PICK_NEW_BACKUP_DATA', 1)");
    refreshJob(0);
    RefreshHandler handler;
    ASSERT_TRUE(handler.initialize(kRefreshJob, 0, 0, ZKOpType{25}, true));
    // Proves that the setting reached the handler; otherwise the test would pass merely because
    // picking up was off.
    ASSERT_TRUE(handler.getPickNewBackUpData());
    g_insert.calls.clear();
    // This is 2701 seconds back, one second past 45 minutes, so a waiting period of that length
    // would be over.
    handler.setLastPopulateTime(zk::seams::nowSeconds() - 45 * 60 - 1);
    EXPECT_FALSE(handler.isNewStreamReaderPossible(kRefreshJob));
    EXPECT_FALSE(capture.contains("attempting repopulate check to pick new backup jobs."));
    EXPECT_TRUE(g_repopulateRequired.calls.empty());
    EXPECT_TRUE(g_selection.calls.empty());
    EXPECT_TRUE(g_replicateInsert.calls.empty());
    EXPECT_TRUE(g_insert.calls.empty());
}

}  // namespace
}  // namespace refreshtest
