// initialize of a dedup-database run: the store's copy is populated, the
// job's progress decides whether the attempt has anything to verify, and a
// space reclamation that the operator started marks the store for its next
// resynchronisation.
#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/verifysetup/SetupHandler.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace verifytest {
namespace {

constexpr int kStore = 7;
constexpr int kStoreCopy = 30;

class DedupDatabaseRunTest : public VerifyTest {
protected:
    // Store 7 written by copy 30, which holds job 1001's two chunks; its
    // substores 71 and 72.
    DedupDatabaseRunTest() {
        copy(kStoreCopy, kSyncCopy, kPrimary, 0, 1, kDedupeFlag, kStore);
        exec("INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId) VALUES (30, 7, 2)");
        exec("INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBStoreName, QuadrelId) VALUES (7, 'store7', 2)");
        exec("INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, quadrelId) VALUES (7, 71, 2), (7, 72, 2)");
        subclient(5);
        backup(1001, 5, zk::seams::nowSeconds() - 3600);
        onCopy(1001, 5, kStoreCopy, 100);
        archiveFile(1, 1001, 5, {{7001, 1}, {7002, 2}}, kStoreCopy);
        verifyJob(0);
        EXPECT_TRUE(EvTask::seedTaskOption(kVerifyJob, kSourceStoreOption, kStore));
    }
    bool initialize(int populateOption = 0) {
        return setup.initialize(kVerifyJob, AMChunkVerifyHandler::kDedupDatabaseRun, populateOption, kVerifyOpType,
                                true);
    }

    SetupHandler setup;
};

// An attempt with nothing to verify ends there: the job's reader without a
// reservation stays; one ready to verify clears it.
TEST_F(DedupDatabaseRunTest, StoresCopyIsPopulatedAndAnEmptyProgressEndsTheAttempt) {
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kDedupDatabaseKindOption, 2));
    exec("INSERT INTO ArchJobStreamStatus (JobId, SrcCopyId, DestCopyId, StreamReaderId, QuadrelId) VALUES "
         "(950, 30, 0, 5, 2)");
    ASSERT_TRUE(initialize());
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkToVerify2 WHERE CopyId = 30 AND segmentId > 0"), 2);
    EXPECT_EQ(setup.progressCalls, 1);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchJobStreamStatus WHERE JobId = 950"), 1);

    zk::test::ProcedureStandIn agents("archChunkToVerifyPopulateMAsForDDBDataVerification",
                                      &zk::test::recordingBody);
    zk::test::g_recordedAnswer = {0LL, 0LL, 0LL, 0LL};
    setup.progressTotal = 1;
    ASSERT_TRUE(initialize());
    zk::test::g_recordedAnswer.clear();
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchJobStreamStatus WHERE JobId = 950"), 0);
}

// An attempt whose media agents cannot be chosen ends there.
TEST_F(DedupDatabaseRunTest, AnAttemptWhoseMediaAgentsCannotBeChosenEnds) {
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kDedupDatabaseKindOption, 2));
    setup.progressTotal = 1;
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001,
                               "archChunkToVerifyPopulateMAsForDDBDataVerification");
    EXPECT_FALSE(initialize());
    EXPECT_EQ(setup.getErrorCode(), AMChunkVerifyHandler::kTargetFailed);
}

// A space reclamation ends when its store's cloud library cannot be checked.
TEST_F(DedupDatabaseRunTest, AReclamationEndsWhenTheStoresCloudLibraryCannotBeChecked) {
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kDedupDatabaseKindOption, 4));
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "IsCloudLibraryConfiguredOnStore");
    EXPECT_FALSE(initialize());
    EXPECT_EQ(zk::db::faults::take(zk::db::faults::Point::Call, "IsCloudLibraryConfiguredOnStore"), 0);
    EXPECT_EQ(workRows(), 0);
    EXPECT_EQ(setup.progressCalls, 0);
}

TEST_F(DedupDatabaseRunTest, PopulateOptionStillAsksForProgress) {
    ASSERT_TRUE(initialize(1));
    EXPECT_EQ(workRows(), 0);
    EXPECT_EQ(setup.progressCalls, 1);
}

TEST_F(DedupDatabaseRunTest, FailedProgressFailsTheAttempt) {
    setup.progressAnswer = false;
    EXPECT_FALSE(initialize());
}

// An incremental run of a store whose backups may not run meanwhile tells the operator.
TEST_F(DedupDatabaseRunTest, AnIncrementalRunThatHoldsBackupsRaisesItsEvent) {
    zk::test::ProcedureStandIn agents("archChunkToVerifyPopulateMAsForDDBDataVerification",
                                      &zk::test::recordingBody);
    zk::test::g_recordedAnswer = {0LL, 0LL, 1LL, 0LL};  // backups not allowed
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kDedupDatabaseKindOption, 2));
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kIncrementalOption, 2));
    setup.progressTotal = 1;
    ASSERT_TRUE(initialize());
    zk::test::g_recordedAnswer.clear();
    const auto events = capture.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].severity, "Major");
    EXPECT_EQ(events[0].messageId, 0x0D0000C1);
    EXPECT_EQ(events[0].jobId, kVerifyJob);
}

// A plain reclamation (a defragmentation) of a store whose cloud library
// refuses it fails the attempt before anything is populated.
TEST_F(DedupDatabaseRunTest, AReclamationTheStoresCloudLibraryRefusesFailsBeforePopulating) {
    zk::test::ProcedureStandIn cloud("IsCloudLibraryConfiguredOnStore", &zk::test::recordingBody);
    zk::test::g_recordedAnswer = {2LL, 1LL, 0LL, 1LL};  // a cloud library without a pruner media agent
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kDedupDatabaseKindOption, 4));
    EXPECT_FALSE(initialize());
    zk::test::g_recordedAnswer.clear();
    zk::test::g_recordedInputs.clear();
    EXPECT_EQ(workRows(), 0);
    EXPECT_EQ(setup.progressCalls, 0);
    EXPECT_TRUE(capture.contains("Pruner media agent not found to run Defrag phase on DDB"));
}

TEST_F(DedupDatabaseRunTest, ReclamationStartedByTheOperatorMarksTheStore) {
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kDedupDatabaseKindOption, 4));
    // With the listing option the flags are 0x48: no check of the store's cloud library.
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kRunOrphanChunkListingOption, 1));
    exec("UPDATE JMJobInfo SET initFrom = 2 WHERE jobId = 950");
    exec("INSERT INTO JMJobInfo (jobId, quadrelId) VALUES (940, 2)");  // another job, scheduled
    ASSERT_TRUE(initialize());
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM IdxSIDBMaintenanceStatus WHERE SIDBStoreId = 7 AND Status = 9"), 2);
    EXPECT_TRUE(capture.contains("This is a GUI initiated DDB Space Reclamation Job"));
    EXPECT_TRUE(capture.contains("Successfully set DDB Store [7] for validation and pruning for next DDB Resync"));
}

TEST_F(DedupDatabaseRunTest, ScheduledReclamationLeavesTheStoreAlone) {
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kDedupDatabaseKindOption, 4));
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kRunOrphanChunkListingOption, 1));
    ASSERT_TRUE(initialize());
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM IdxSIDBMaintenanceStatus"), 0);
}

TEST_F(DedupDatabaseRunTest, OnlyASpaceReclamationMarksTheStore) {
    ASSERT_TRUE(EvTask::seedTaskOption(kVerifyJob, kDedupDatabaseKindOption, 2));
    exec("UPDATE JMJobInfo SET initFrom = 2 WHERE jobId = 950");
    ASSERT_TRUE(initialize());
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM IdxSIDBMaintenanceStatus"), 0);
    EXPECT_FALSE(capture.contains("This is a GUI initiated DDB Space Reclamation Job"));
}

}  // namespace
}  // namespace verifytest
