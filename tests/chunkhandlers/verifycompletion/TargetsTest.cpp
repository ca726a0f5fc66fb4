// The dedup-database targets of a verification job: the cloud pre-check of a
// defragmentation, the catalogue's choice of media agents with its table of
// refusals, and the store's mark as under verification.
#include <string>
#include <vector>

#include "Db/Proc/IsCloudLibraryConfiguredOnStore.h"
#include "catalog/access/IDXSIDBStoreDB.h"
#include "platform/db/DBFaults.h"
#include "platform/mm/MMDebug.h"
#include "tests/chunkhandlers/verifycompletion/CompletionKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace verifytest {
namespace {

using namespace zk::db;
using zk::test::g_recordedAnswer;
using zk::test::g_recordedInputs;
using zk::test::ProcedureStandIn;

// The same id is written as a literal 7 in the SQL below (the copy's store row and the
// IdxSIDBStore row), so changing it here alone would break those tests.
constexpr int kStore = 7;
// Every reason for a refusal leaves this one error code; only the message id and the logged line
// tell the reasons apart.
constexpr int kTargetFailed = 0x1000000C;
constexpr int kDatabaseFailureMessage = 0x0D00003F;
constexpr int kDefrag = AMChunkVerifyHandler::kDefragmentation;
constexpr int kFullVerification = AMChunkVerifyHandler::kFullVerification;

class TargetsTest : public CompletionTest {
protected:
    TargetsTest() {
        // The recorded inputs and the scripted answer are globals shared by the tests, so each
        // test starts by emptying them. The tests of a missing answer rely on this: they script
        // nothing and so get no row.
        g_recordedInputs.clear();
        g_recordedAnswer.clear();
        job.forJob(AMChunkVerifyHandler::kDedupDatabaseRun, 0);
        // The default target is a defragmentation; the table tests call this again with the flags
        // of each case.
        job.setSourceStore(kStore, kDefrag);
    }
    // A refused target: its error code, pending reason and lines (after its detail line).
    void expectRefused(const std::string& tag, int messageId, const std::string& line) {
        EXPECT_EQ(job.getErrorCode(), kTargetFailed);
        EXPECT_EQ(job.messageId(), messageId);
        // reset() plants an argument beforehand, so an empty list shows that setting the new
        // reason dropped the old one's arguments.
        EXPECT_TRUE(job.pendingReasonMessage().arguments().empty()) << "no argument of an earlier reason";
        std::vector<std::string> lines{line};
        // The two checks that ask a procedure log a detail line before the refusal. The store mark
        // logs none, so for its tag the refusal line stands alone.
        if (tag == "isCloudLibraryConfiguredOnStore") lines.insert(lines.begin(), "Check data exist on cloud for store");
        if (tag == "populateMediagentsForDDBDataVerification")
            lines.insert(lines.begin(), "Populate MediaAgents for DDB Verification");
        // The whole list is compared, so an extra line under this tag fails too. The capture
        // therefore has to be cleared between two refusals of one test.
        EXPECT_EQ(linesOf("AMChunkVerifyHandler::" + tag), lines);
    }
    void expectPassed() {
        EXPECT_EQ(job.getErrorCode(), 0);
        EXPECT_EQ(job.messageId(), 0);
    }
    // Puts the job back to a state without error between cases. The scripted answer and the
    // catalogue rows are left alone, so a case that needs another answer must set it, and marks on
    // a store carry over.
    void reset() {
        job.setErrorCode(0);
        job.setMessageId(0);
        // This leftover argument is what expectRefused looks for; expectPassed does not look at
        // arguments.
        job.pendingReasonMessage() << "stale";
        capture.clear();
        g_recordedInputs.clear();
    }
};

constexpr const char* kMicroPruningOff =
    "Micro pruning is not enabled on some/all of the mountpath(s) to run Defrag phase on DDB, Please enable using "
    "mountpah properties.";
constexpr const char* kNoPrunerAgent =
    "Pruner media agent not found to run Defrag phase on DDB, Please configure pruner media agent.";
constexpr const char* kSourceNotPruner =
    "Selected source media agent is not a Pruner media agent to run Defrag phase on DDB, Please configure pruner "
    "media agent.";

// A reason refuses only when the store is on a cloud library and the job is a defragmentation.
// Reasons 1, 2 and 3 refuse, while 0 and 4 let the job pass; adding the orphan chunk pruning flag
// to a defragmentation changes nothing.
TEST_F(TargetsTest, ACloudStoreRefusesADefragmentationForItsReason) {
    ProcedureStandIn cloud("IsCloudLibraryConfiguredOnStore", &zk::test::recordingBody);
    struct Case {
        long long cloud, retVal;
        int flags;
        int messageId;  // 0: passes
        const char* line;
    } const cases[] = {
        {1, 1, kDefrag, 0x50000116, kMicroPruningOff},
        {1, 2, kDefrag, 0x50000111, kNoPrunerAgent},
        {1, 3, kDefrag, 0x50000117, kSourceNotPruner},
        {1, 3, kDefrag | AMChunkVerifyHandler::kOrphanChunkPruning, 0x50000117, kSourceNotPruner},
        {1, 4, kDefrag, 0, ""},
        {1, 0, kDefrag, 0, ""},
        {0, 2, kDefrag, 0, ""},            // no cloud library: whatever the reason says
        {1, 2, kFullVerification, 0, ""},  // not a defragmentation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cloud " << c.cloud << " retVal " << c.retVal << " flags " << c.flags);
        reset();
        job.setSourceStore(kStore, c.flags);
        // The row holds retVal first and the cloud answer second, the reverse of the order in
        // Case. The case {1, 2, kDefrag, ...} thus becomes the row {2, 1, 0, 1}.
        g_recordedAnswer = {c.retVal, c.cloud, 0LL, 1LL};
        EXPECT_EQ(job.isCloudLibraryConfiguredOnStore(), c.messageId == 0);
        // Comparing the full list also proves a single call per case. The full verification makes
        // that call as well, so its flags matter only once the answer is there.
        EXPECT_EQ(g_recordedInputs, (std::vector<DBRowValues>{{(long long)kVerifyJob, (long long)kStore}}));
        if (c.messageId == 0)
            expectPassed();
        else
            expectRefused("isCloudLibraryConfiguredOnStore", c.messageId, c.line);
    }
}

// A check that gets no answer must refuse rather than pass. First the procedure yields no row, as
// the constructor emptied the answer; then the call itself fails.
TEST_F(TargetsTest, ACloudCheckWithoutAnAnswerIsADatabaseFailure) {
    ProcedureStandIn cloud("IsCloudLibraryConfiguredOnStore", &zk::test::recordingBody);
    reset();
    EXPECT_FALSE(job.isCloudLibraryConfiguredOnStore());
    // The expected text is taken from the procedure class for DB_NO_DATA, so the test does not
    // repeat the database layer's wording.
    expectRefused("isCloudLibraryConfiguredOnStore", kDatabaseFailureMessage,
                  "Error in stored procedure IsCloudLibraryConfiguredOnStore:  " +
                      std::string(IsCloudLibraryConfiguredOnStore(nullptr).getErrorStr(DB_NO_DATA)));
    reset();
    // The fault hits the next call of this procedure. Only the fixed start of its log line is
    // checked below, since the rest depends on the error.
    faults::injectNext(faults::Point::Call, 2001, "IsCloudLibraryConfiguredOnStore");
    EXPECT_FALSE(job.isCloudLibraryConfiguredOnStore());
    EXPECT_EQ(job.getErrorCode(), kTargetFailed);
    EXPECT_EQ(job.messageId(), kDatabaseFailureMessage);
    EXPECT_TRUE(capture.contains("Error in stored procedure IsCloudLibraryConfiguredOnStore:  "));
}

// The catalogue's answer: a store is on a cloud library when a data path of
// one of its copies leads to a cloud mount path. Store 9 serves copy 11, which
// has no data path.
TEST_F(TargetsTest, TheCatalogueFindsACloudLibraryThroughTheStoresDataPaths) {
    // Stores 7 and 8 share copy 10. The rows below lead from that copy over data path 1 and drive
    // pool 40 to master pool 60, whose only mount path is of type 4. The mount path of type 7 sits
    // on pool 61, which no data path reaches.
    exec("INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId) VALUES (10, 7, 2), (10, 8, 2), (11, 9, 2)");
    exec("INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId) VALUES (1, 10, 40)");
    exec("INSERT INTO MMDrivePool (DrivePoolId, MasterPoolId) VALUES (40, 60), (41, 61)");
    exec("INSERT INTO MMMountPath (MountPathId, MasterPoolId, MountPathTypeId) VALUES (1, 60, 4), (2, 61, 7)");
    auto cloudOf = [](int store) {
        IsCloudLibraryConfiguredOnStore cloud(nullptr);
        cloud.setValues(kVerifyJob, store);
        EXPECT_EQ(getOneRow(cloud, false, -1, 0), DB_OK);
        return cloud.getDataPtr()->o_isCloudLibraryConfiguredOnStore;
    };
    EXPECT_EQ(cloudOf(kStore), 0);
    // Moving mount path 2 to pool 60 puts it at the end of store 7's chain, and this alone turns
    // the answer from 0 to 1.
    exec("UPDATE MMMountPath SET MasterPoolId = 60 WHERE MountPathId = 2");
    EXPECT_EQ(cloudOf(kStore), 1);
    EXPECT_EQ(cloudOf(9), 0) << "another copy's data path does not count";
    EXPECT_EQ(cloudOf(10), 0) << "no such store";
    // The job is a defragmentation on a store now found on a cloud library, and still passes: the
    // cloud answer refuses nothing without one of the refusing reasons.
    EXPECT_TRUE(job.isCloudLibraryConfiguredOnStore());
}

// The return value is matched as a whole, not bit by bit: 8 and 16 have their own refusals, but 24
// is an unknown code and ends as a database failure, as does -1. With a return value of 0, a
// denied defragmentation refuses only a job that is one.
TEST_F(TargetsTest, TheMediaAgentChoiceRefusesForEachReason) {
    ProcedureStandIn agents("archChunkToVerifyPopulateMAsForDDBDataVerification", &zk::test::recordingBody);
    const std::string belowLevel =
        " are below the required service pack level to run DDB based Data Verification job. Please install the "
        "latest service pack and restart the job.";
    struct Case {
        long long retVal, allowDefrag;
        int flags;
        int messageId;  // 0: passes
        std::string line;
    } const cases[] = {
        {0, 1, kDefrag, 0, ""},
        {0, 0, kFullVerification, 0, ""},
        {0, 0, kDefrag, 0x500000AD,
         "One or more media agents hosting the deduplication engines and libraries are below the required service "
         "pack level to run Defragment Data on MountPath(s) for Deduplication Database. Please install the latest "
         "service pack and restart the job."},
        {1, 1, kDefrag, 0x5000009B, "All media agents hosting the libraries" + belowLevel},
        {2, 1, kDefrag, 0x5000009C, "All media agents hosting the deduplication engines" + belowLevel},
        {3, 1, kDefrag, 0x5000009D, "All media agents hosting the deduplication engines and libraries" + belowLevel},
        {4, 1, kDefrag, 0x5000010C,
         "Selected source media agent does not have access to mount paths to run DDB based Data Verification job. "
         "Please select the correct media agent."},
        {5, 1, kDefrag, 0x50000113,
         "Selected Source MediaAgent is below 11.20 version and cannot be used for the current DDB based Data "
         "Verification job. Please upgrade all Media agents that are below version 11.20 and restart the job."},
        {8, 1, kFullVerification, 0x5000009B,
         "All media agents hosting the libraries are below the required service pack level to run DDB based Data "
         "Verification job with Use Scalable Resource Option selected. Please install the latest service pack and "
         "restart the job."},
        {16, 1, kDefrag, 0x50000111, kNoPrunerAgent},
        {32, 1, kDefrag, 0x50000117, kSourceNotPruner},
        {64, 1, kDefrag, 0x50000116, kMicroPruningOff},
        {24, 1, kDefrag, kDatabaseFailureMessage,
         "ArchError [24] in stored procedure archChunkToVerifyPopulateMAsForDDBDataVerification."},
        {-1, 1, kDefrag, kDatabaseFailureMessage,
         "ArchError [-1] in stored procedure archChunkToVerifyPopulateMAsForDDBDataVerification."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "retVal " << c.retVal << " flags " << c.flags);
        reset();
        job.setSourceStore(kStore, c.flags);
        // 5 is a value the answer never holds, so it shows whether the call wrote the field: a
        // pass turns it into 0, a refusal leaves it at 5.
        job.setAllowBackup(5);
        // On a pass the fourth column, 3, comes back in pick. The third decides whether a
        // defragmentation is allowed.
        g_recordedAnswer = {c.retVal, 0LL, c.allowDefrag, 3LL};
        int pick = -7;
        EXPECT_EQ(job.populateMediagentsForDDBDataVerification(pick), c.messageId == 0);
        // The procedure is given the job and a zero; unlike the cloud check, it does not receive
        // the store id.
        EXPECT_EQ(g_recordedInputs, (std::vector<DBRowValues>{{(long long)kVerifyJob, 0LL}}));
        if (c.messageId == 0) {
            expectPassed();
            EXPECT_EQ(pick, 3);
            EXPECT_EQ(job.allowBackup(), 0);
        } else {
            expectRefused("populateMediagentsForDDBDataVerification", c.messageId, c.line);
            // A refusal leaves both outputs as the caller set them, although the row did carry
            // values for them.
            EXPECT_EQ(pick, -7);
            EXPECT_EQ(job.allowBackup(), 5);
        }
    }
}

// With no row scripted the choice fails, and pick keeps the caller's value.
TEST_F(TargetsTest, AMediaAgentChoiceWithoutAnAnswerIsADatabaseFailure) {
    ProcedureStandIn agents("archChunkToVerifyPopulateMAsForDDBDataVerification", &zk::test::recordingBody);
    reset();
    int pick = -7;
    EXPECT_FALSE(job.populateMediagentsForDDBDataVerification(pick));
    EXPECT_EQ(pick, -7);
    EXPECT_EQ(job.getErrorCode(), kTargetFailed);
    EXPECT_EQ(job.messageId(), kDatabaseFailureMessage);
    EXPECT_TRUE(capture.contains("Error in stored procedure ArchChunkToVerifyPopulateMAsForDDBDataVerification:  "));
}

// Runs the catalogue's own procedure instead of a scripted row: it accepts the defragmentation,
// returns pick 0 and lets backups run.
TEST_F(TargetsTest, TheCataloguesChoiceLetsBackupsRun) {
    int pick = -7;
    EXPECT_TRUE(job.populateMediagentsForDDBDataVerification(pick));
    expectPassed();
    EXPECT_EQ(pick, 0);
    EXPECT_EQ(job.allowBackup(), 1);
    EXPECT_EQ(linesOf("AMChunkVerifyHandler::populateMediagentsForDDBDataVerification"),
              std::vector<std::string>{"Populate MediaAgents for DDB Verification"});
}

class StoreMarkTest : public TargetsTest {
protected:
    // The store starts with flags 5, so a mark that overwrote the column instead of adding its
    // bits would show.
    StoreMarkTest() { exec("INSERT INTO IdxSIDBStore (SIDBStoreId, ExtendedFlags) VALUES (7, 5)"); }
    long long storeFlags() { return catalog.scalar("SELECT ExtendedFlags FROM IdxSIDBStore WHERE SIDBStoreId = 7"); }
};

// Verification in progress is marked in each case; the hold on backups is added for 0 and -1 but
// not for 1 and 2. The cases share one row and their order matters: the last, 2, must remove the
// hold that -1 left behind.
TEST_F(StoreMarkTest, TheStoreIsMarkedWithWhetherBackupsMayRun) {
    constexpr long long kInProgress = IDXSIDBStoreDB::kDDBVerificationInProgress;
    constexpr long long kHeld = IDXSIDBStoreDB::kBackupsHeldForVerification;
    const struct {
        int allowBackup;
        long long flags;
    } cases[] = {{1, 5 | kInProgress}, {0, 5 | kInProgress | kHeld}, {-1, 5 | kInProgress | kHeld}, {2, 5 | kInProgress}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.allowBackup);
        reset();
        job.setAllowBackup(c.allowBackup);
        EXPECT_TRUE(job.setStoreFlagForDDBDataVerification());
        expectPassed();
        EXPECT_EQ(storeFlags(), c.flags);
    }
    // Clearing the mark keeps the store's other bits.
    MMDebug debug;
    IDXSIDBStoreDB stores(debug);
    // Starting from -1 shows that a success writes 0 into the code.
    int errorCode = -1;
    EXPECT_EQ(stores.setDDBVerficationInProgress(kStore, false, errorCode, nullptr, false), 0);
    EXPECT_EQ(errorCode, 0);
    EXPECT_EQ(storeFlags(), 5);
}

// Covers two failures with different reasons: store 8 has no row to read, and store 7 has a row
// whose update the trigger refuses.
TEST_F(StoreMarkTest, AStoreThatCannotBeMarkedFailsTheJob) {
    job.setSourceStore(kStore + 1);
    EXPECT_FALSE(job.setStoreFlagForDDBDataVerification());
    expectRefused("setStoreFlagForDDBDataVerification", 0x3E0009B2,
                  "DDB cannot be verified because failed to fetch store information.");
    // The store is read, then its update fails: the code's text and event.
    exec("CREATE TRIGGER refuseStoreMark BEFORE UPDATE ON IdxSIDBStore BEGIN SELECT RAISE(ABORT, 'refused'); END");
    MMDebug debug;
    IDXSIDBStoreDB stores(debug);
    int errorCode = 0;
    // The return value is 0 although the update failed, just as it is on success; only errorCode
    // tells the two apart. This direct call is made to learn the code from which the job's
    // expected event and text are built.
    EXPECT_EQ(stores.setDDBVerficationInProgress(kStore, true, errorCode, nullptr, true), 0);
    // The expectations below are built from this code, so the test stops here if the trigger
    // caused no error.
    ASSERT_NE(errorCode, 0);
    reset();
    job.setSourceStore(kStore);
    EXPECT_FALSE(job.setStoreFlagForDDBDataVerification());
    expectRefused("setStoreFlagForDDBDataVerification", ErrorTrans::getEvEventErrorCodeID(errorCode),
                  "Media management error [" + std::to_string(errorCode) + "].");
    // Neither of the two refused updates changed the row.
    EXPECT_EQ(storeFlags(), 5);
}

}  // namespace
}  // namespace verifytest
