// The job parameters of a recovery job: the copy that feeds the store the job
// names, and the copies it reads from with their properties.
#include <string>
#include <utility>
#include <vector>

#include "tests/chunkhandlers/CopyPropertyFields.h"
#include "tests/chunkhandlers/recoversetup/SetupHandler.h"

namespace recovertest {
namespace {

using zk::db::DBRowValues;
using zk::db::DBValue;

// Only the job parameters, as the base initialize reaches them.
bool readParameters(SetupHandler& setup, int mode = 0, int jobId = kRecoverJob) {
    // Naming the base class in the call picks its own initialize, even where a derived handler
    // overrides it, so a failure here comes from the parameters and not from a later set-up step.
    return setup.AMChunkHandler::initialize(jobId, mode, 0, kRecoverOpType, false);
}

// Ids come out in the map's iteration order and are compared element by element, so an expected
// list must be written in that order.
std::vector<int> mapped(const SetupHandler& setup) {
    std::vector<int> copies;
    for (const auto& [copyId, copy] : setup.copyInfoMap()) copies.push_back(copyId);
    return copies;
}

using JobParametersTest = RecoverTest;

TEST_F(JobParametersTest, TheStoresCopyReplacesTheTasksAndMustSynchroniseItsDatabase) {
    constexpr int kLeftOut = 0x8000000;  // not one of the store's copies
    constexpr int kSynced = kDedupeFlag | kDedupDatabaseSync;
    struct Case {
        const char* name;
        long long storeOption;  // 0: the task names no store
        int copyDedupeFlags;
        int mode;
        bool ok;
        int copyId;
        std::vector<int> copies;
        bool dynamicStreams;  // every copy read by segments
        int pendingReason, errorCode;
        const char* line;
    };
    // Mode 1 appears both with and without a named store, because only the two together switch on
    // reading by segments. The wide store is 4294967296 + 40: cut to 32 bits it would be 40, a
    // real store, so the read must refuse it rather than truncate. The unsynchronised cases still
    // expect copy 20 as the handler's copy but an empty map: the copy is chosen first and turned
    // down before any properties are kept.
    const Case cases[] = {
        {"no store named", 0, kSynced, 1, true, 0, {kPrimary, kDedupCopy}, false, 0, 0, ""},
        {"the store's copy", kStore, kSynced, 0, true, kDedupCopy, {kDedupCopy}, false, 0, 0, ""},
        {"by dynamic streams", kStore, kSynced, 1, true, kDedupCopy, {kDedupCopy}, true, 0, 0, ""},
        {"no copy feeds the store", kStore + 1, kSynced, 0, false, 0, {}, false, kDatabaseFailureReason,
         kDatabaseFailureCode, ""},
        {"a store too wide for its column", (1LL << 32) + kStore, kSynced, 0, false, 0, {}, false,
         kDatabaseFailureReason, kDatabaseFailureCode, "does not fit its column"},
        {"its only copy left out", kStore, kSynced | kLeftOut, 0, false, 0, {}, false, kDatabaseFailureReason,
         kDatabaseFailureCode, ""},
        {"a neighbouring dedup flag leaves it in", kStore, kSynced | 0x1, 0, true, kDedupCopy, {kDedupCopy}, false, 0,
         0, ""},
        {"not synchronised", kStore, kDedupeFlag, 0, false, kDedupCopy, {}, false, 0x0D00007C, 0x10000004,
         "is for copy [20][copy20] only but this copy is not enabled for Dedup DB Sync."},
        {"a neighbouring flag does not synchronise", kStore, kDedupeFlag | 0x1, 0, false, kDedupCopy, {}, false,
         0x0D00007C, 0x10000004, "is for copy [20][copy20] only but this copy is not enabled for Dedup DB Sync."},
    };
    store();
    int jobId = kRecoverJob;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("UPDATE archGroupCopy SET dedupeFlags = " + std::to_string(c.copyDedupeFlags) + " WHERE id = 20");
        // Every case gets a job of its own, the first being 971, so options and policy seeded for
        // one case cannot reach the next.
        recoverJob(c.storeOption, ++jobId);
        // A task that names the store names no policy: the policy is its copy's.
        if (c.storeOption) ASSERT_TRUE(EvTask::seedTaskPolicy(jobId, 0, 0));
        SetupHandler setup;
        // One argument is planted beforehand so that the check below can tell a message that was
        // reset (0 arguments) from one left alone (still 1).
        setup.pendingReasonMessage() << "stale";
        capture.clear();
        EXPECT_EQ(readParameters(setup, c.mode, jobId), c.ok);
        EXPECT_EQ(setup.copyId(), c.copyId);
        // With a store named, the policy is known only through the copy found, so it stays 0 when
        // none is found. Without a store it is the task's own policy, although the copy id is 0.
        EXPECT_EQ(setup.policyId(), c.copyId || !c.storeOption ? kPolicy : 0);
        EXPECT_EQ(setup.sourceStoreId(), c.storeOption >> 32 ? 0 : c.storeOption);  // a wide store is none
        EXPECT_EQ(mapped(setup), c.copies);
        for (const auto& [copyId, copy] : setup.copyInfoMap()) {
            // Masking out the single bit keeps the check independent of whatever other flags the
            // policy sets.
            EXPECT_EQ((copy.spFlags & AMChunkRecoverDDBHandler::kDynamicStreamAllocation) != 0, c.dynamicStreams);
            EXPECT_EQ(copy.SIDBStoreId, copyId == kDedupCopy ? kStore : 0);
        }
        EXPECT_EQ(setup.pendingReason(), c.pendingReason);
        // A pending reason set here carries no argument of an earlier one.
        EXPECT_EQ(setup.pendingReasonMessage().arguments().size(), c.pendingReason ? 0u : 1u);
        EXPECT_EQ(setup.getErrorCode(), c.errorCode);
        EXPECT_TRUE(capture.contains(c.line));
    }
}

TEST_F(JobParametersTest, EachPropertyOfACopyComesFromItsOwnColumn) {
    constexpr int kSynced = kDedupeFlag | kDedupDatabaseSync;
    store();
    // Without a WHERE clause this reaches every policy present at this point; policy 2 is inserted
    // afterwards and is not touched.
    exec("UPDATE archGroup SET flags = " + std::to_string(chunkhandlertest::kDistinctPolicyFlags));
    exec(chunkhandlertest::distinctCopyProperties(kDedupCopy, kSynced));
    // Copy 50 of policy 2 is none of the job's copies.
    exec("INSERT INTO archGroup (id, name, defaultCopy) VALUES (2, 'SP2', 50)");
    retention::test::insertCopy(catalog, {50, 2, kSyncCopy, 0, 1, 0, 1});
    // No store is named, so the job takes all of its policy's copies. With a store, only copy 20
    // would be mapped, and the absence of copy 50 would prove nothing about the policy.
    recoverJob(0);
    SetupHandler setup;
    ASSERT_TRUE(readParameters(setup, 1));
    EXPECT_EQ(setup.copyInfoMap().count(50), 0u);
    const auto& copy = setup.copyInfoMap().at(kDedupCopy);
    chunkhandlertest::expectDistinctProperties(copy, kSynced);
    EXPECT_EQ(copy.policyName, "SP1");
    EXPECT_EQ(copy.copyName, "copy20");
    EXPECT_EQ(copy.archGroupId, kPolicy);
    EXPECT_EQ(copy.srcCopyId, kPrimary);
    EXPECT_EQ(copy.SIDBStoreId, kStore);
}

// The controller hands a handler on by assignment: what the set-up learnt goes with it.
TEST_F(JobParametersTest, AnAssignedHandlerCarriesWhatTheSetUpLearnt) {
    store();
    recoverJob();
    SetupHandler setup;
    ASSERT_TRUE(readParameters(setup));
    setup.setIsInitialized(true);
    setup.setJobStatus(6);
    // Declared first and assigned on the next line on purpose: an initialiser would run the copy
    // constructor instead of the assignment operator under test.
    SetupHandler assigned;
    assigned = setup;
    EXPECT_EQ(mapped(assigned), (std::vector<int>{kDedupCopy}));
    EXPECT_EQ(assigned.copyInfoMap().at(kDedupCopy).SIDBStoreId, kStore);
    EXPECT_EQ(assigned.sourceStoreId(), kStore);
    EXPECT_TRUE(assigned.isInitialized());
    EXPECT_EQ(assigned.copyId(), kDedupCopy);
    EXPECT_EQ(assigned.getJobStatus(), 6);
}

// A copy that names no source copy takes from the primary; one that names copy 1 takes from it.
TEST_F(JobParametersTest, TheSourceCopyIsTheOneNamedElseThePrimary) {
    constexpr int kSynced = kDedupeFlag | kDedupDatabaseSync;
    store();
    exec(chunkhandlertest::distinctCopyProperties(kDedupCopy, kSynced));
    recoverJob(0);
    for (const auto& [source, expected] : {std::pair{0, kPrimary}, std::pair{1, 1}}) {
        // The column is read during initialize, so each round changes the row first and then reads
        // it with a new handler.
        exec("UPDATE archGroupCopy SET sourceCopyId = " + std::to_string(source) + " WHERE id = " +
             std::to_string(kDedupCopy));
        SetupHandler setup;
        ASSERT_TRUE(readParameters(setup, 1));
        EXPECT_EQ(setup.copyInfoMap().at(kDedupCopy).srcCopyId, expected) << source;
    }
}

// Passed as a template argument to the scripted body, which requires an object with static
// storage. Its rows therefore outlast a read and must be set before each one.
ScriptedRows g_properties;

// A copy-properties row: its error code, copy and texts, the rest 0.
DBRowValues propertiesRow(long long errorCode, long long copyId, const std::string& policy, const std::string& copy) {
    // The row has 23 columns, 0 to 22; starting them all as the number 0 leaves only the ones
    // under test to fill in.
    DBRowValues row(23, DBValue(0LL));
    row[0] = errorCode;
    row[1] = copyId;
    row[2] = policy;
    row[3] = copy;
    row[22] = 1LL;  // active
    return row;
}

TEST_F(JobParametersTest, ARowThatSaysTheJobCannotRunLogsItsReasonAndKeepsTheCopiesBefore) {
    const zk::test::ProcedureStandIn standIn("archChunktoRecoverDDBCopyProperties",
                                             &scriptedRowsBody<g_properties>);
    struct Case {
        int errorCode;
        int taskCopy;
        int pendingReason;
        const char* line;
    };
    // Code 1 appears twice because its line depends on the task: with no copy named it speaks of
    // the policy, with copy 7 it names that copy. Codes 6 and 9 still fail the read, but without a
    // pending reason.
    const Case cases[] = {
        {1, 0, 0x0D000045, "No active copy for storage policy [SP1]"},
        {1, 7, 0x0D000045, "Job [970] is for copy [7][copy7] only but this copy is not active."},
        {2, 7, 0x0D000047, "Job [970] is for Storage Policy [1] copy [7] only but this copy no longer exists."},
        {3, 7, 0x0D000075,
         "Job [970] is for a default snap copy [7][copy7] and auxiliary copy can not run for a default snapshot copy."},
        {4, 0, 0x0D000045, "No active copy for storage policy [SP1]"},
        {5, 0, 0x0D0000B3, "No active copy for storage policy [SP1]"},
        {6, 0, 0, ""},
        {9, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorCode);
        // The same job is reseeded each time, since the expected lines contain its number, 970.
        ASSERT_TRUE(EvTask::seedTaskPolicy(kRecoverJob, kPolicy, c.taskCopy));
        // The good row comes first: for code 1 with copy 7, the primary is stored, then the second
        // row stops the read, so copy 7 never enters the map.
        g_properties.rows = {propertiesRow(0, kPrimary, "SP1", "copy10"),
                             propertiesRow(c.errorCode, c.taskCopy, "SP1", "copy" + std::to_string(c.taskCopy))};
        SetupHandler setup;
        capture.clear();
        EXPECT_FALSE(readParameters(setup));
        EXPECT_EQ(mapped(setup), std::vector<int>{kPrimary});
        EXPECT_EQ(setup.pendingReason(), c.pendingReason);
        EXPECT_EQ(setup.getErrorCode(), 0);
        EXPECT_TRUE(capture.contains(c.line));
    }
    // Later calls add and replace entries; none goes.
    SetupHandler setup;
    g_properties.rows = {propertiesRow(0, kPrimary, "SP1", "copy10"), propertiesRow(0, kDedupCopy, "SP1", "old")};
    EXPECT_TRUE(readParameters(setup));
    // Only copy 20 is returned this time: its name changes from "old" to "copy20", while the
    // primary stays from the first read.
    g_properties.rows = {propertiesRow(0, kDedupCopy, "SP1", "copy20")};
    EXPECT_TRUE(readParameters(setup));
    EXPECT_EQ(mapped(setup), (std::vector<int>{kPrimary, kDedupCopy}));
    EXPECT_EQ(setup.copyInfoMap().at(kDedupCopy).copyName, "copy20");
    // An empty result counts as success and leaves the map as it was.
    g_properties.rows.clear();
    EXPECT_TRUE(readParameters(setup));
    EXPECT_EQ(mapped(setup), (std::vector<int>{kPrimary, kDedupCopy}));
}

TEST_F(JobParametersTest, AFetchErrorOfTheCopyPropertiesFailsWithoutAPendingReason) {
    store();
    recoverJob();
    // Naming the procedure ties the fault to that call, so the job and store set up above are in
    // place when it strikes.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2601, "archChunktoRecoverDDBCopyProperties");
    SetupHandler setup;
    EXPECT_FALSE(readParameters(setup));
    EXPECT_TRUE(setup.copyInfoMap().empty());
    // Unlike a store without a usable copy, which sets the database failure reason and code, this
    // failure shows only in the false return.
    EXPECT_EQ(setup.pendingReason(), 0);
    EXPECT_EQ(setup.getErrorCode(), 0);
}

}  // namespace
}  // namespace recovertest
