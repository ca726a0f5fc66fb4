// A recovery job's initialize: a first batch of volumes on a new attempt, the
// rest handed to the populator service, whose own handler (in another process)
// lists the next batch through initializeFromPopulator under the lock
// "ArchChunkToRecoverDDB".
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "catalog/bodies/chunks/ChunkToRecoverDDBStates.h"
#include "platform/db/DBFaults.h"
#include "platform/process/ZKOnDemandSvcClient.h"
#include "platform/sync/MDLock.h"
#include "tests/chunkhandlers/recoversetup/SetupHandler.h"

namespace recovertest {
namespace {

namespace state = archmgr::catalog::chunktorecoverddb;
using Args = RuderAdurare::SprellCopyPopulatorArgs;

class InitializeTest : public RecoverTest {
protected:
    InitializeTest() {
        ZKOnDemandSvcClient::reset();
        zk::settings::set("Platform", "HOST_NAME", "cs.example");
        store();
        recoverJob();
    }
    ~InitializeTest() override {
        ZKOnDemandSvcClient::reset();
        zk::settings::erase("Platform", "HOST_NAME");
    }

    // More volumes on the store's copy than one batch lists.
    void moreThanABatch() { volumesOnDedupCopy(600, state::kVolumesPerBatch + 3, 100000); }
    // Chunk 1 of the store's copy, held by reader 4 of the job; its "status:reader".
    void heldRow() {
        exec("INSERT INTO archChunkToRecoverDDB (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, VolumeId, Status, "
             "streamReaderID) VALUES (" + std::to_string(kRecoverJob) + ", " + std::to_string(kDedupCopy) +
             ", 1, 2, 600, " + std::to_string(state::kAssigned) + ", 4)");
    }
    std::string heldRowState() const {
        return catalog.text("SELECT Status || ':' || streamReaderID FROM archChunkToRecoverDDB WHERE ArchChunkId = 1");
    }

    SetupHandler setup;
};

TEST_F(InitializeTest, AJobThatFitsInOneBatchIsReadyWithoutThePopulator) {
    volumesOnDedupCopy(600, 3, 100000);
    // A reader of the job that holds no reservation is removed.
    exec("INSERT INTO ArchJobStreamStatus (JobId, SrcCopyId, DestCopyId, StreamReaderId, QuadrelId) VALUES (970, 20, 0, "
         "5, 2)");
    ASSERT_TRUE(setup.initialize(kRecoverJob, 0, 0, kRecoverOpType, true));
    EXPECT_EQ(workRows(state::kWaiting), 3);
    EXPECT_TRUE(setup.isInitialized());
    EXPECT_TRUE(ZKOnDemandSvcClient::launches().empty());
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchJobStreamStatus WHERE JobId = 970"), 0);
}

TEST_F(InitializeTest, BatchesLeftGoToThePopulatorServiceWhoseHandlerListsTheNextInAnotherProcess) {
    moreThanABatch();
    ASSERT_TRUE(setup.initialize(kRecoverJob, 0, 0, kRecoverOpType, true));
    EXPECT_FALSE(setup.isInitialized());
    EXPECT_TRUE(capture.contains("More Batches to Process"));
    EXPECT_EQ(workRows(), state::kVolumesPerBatch);
    const auto launches = ZKOnDemandSvcClient::launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].service, "ZKJobReplicatorPopulator");
    Args received;
    ASSERT_EQ(received.unserialize(launches[0].arguments), 0);
    EXPECT_EQ(received.get(Args::kJobId), kRecoverJob);
    ASSERT_NE(received.destCopies(), nullptr);
    EXPECT_EQ(*received.destCopies(), Args::IntList{kDedupCopy});

    // The service's handler, in its own process, waits for the population lock
    // that this process holds, then lists the rest.
    MDLock held(AMChunkRecoverDDBHandler::kRecoveryLockName);
    ASSERT_TRUE(held.set(0));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetupHandler service;
        const bool listed = service.initializeFromPopulator(received) && !service.getMoreBatchesToPopulate() &&
                            ZKOnDemandSvcClient::launches().size() == 1;
        _exit(listed ? 0 : 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = -1;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the child waits for the lock";
    EXPECT_EQ(workRows(), state::kVolumesPerBatch);
    held.unset();
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(workRows(), state::kVolumesPerBatch + 3);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(DISTINCT segmentId) FROM archChunkToRecoverDDB"), 2);

    // A later attempt that populates nothing still hands on the batches this handler was told of.
    ASSERT_TRUE(setup.initialize(kRecoverJob, 0, 0, kRecoverOpType, false));
    EXPECT_EQ(ZKOnDemandSvcClient::launches().size(), 2u);
    EXPECT_EQ(workRows(), state::kVolumesPerBatch + 3);
}

TEST_F(InitializeTest, OnlyAFailedAttachFailsTheHandOff) {
    moreThanABatch();
    ZKOnDemandSvcClient::failNextSubmit(COxError(0x80000010u, "launcher busy"));
    EXPECT_TRUE(setup.initialize(kRecoverJob, 0, 0, kRecoverOpType, true));
    EXPECT_TRUE(capture.contains("ZKOnDemandSvcClient::SubmitTask failed with error [launcher busy]"));

    ZKOnDemandSvcClient::failNextAttach(COxError(0x80000020u, "no agent"));
    EXPECT_FALSE(setup.initialize(kRecoverJob, 0, 0, kRecoverOpType, false));
    EXPECT_TRUE(capture.contains("ZKOnDemandSvcClient::Attach failed for agent on host [cs.example], Err: [no agent]"));
    EXPECT_FALSE(setup.isInitialized());
}

// A new attempt lists the volumes as one: the rows that the job's readers
// held go back to waiting, with no reader.
TEST_F(InitializeTest, ANewAttemptPutsTheRowsItsReadersHeldBackToWaiting) {
    heldRow();
    ASSERT_TRUE(setup.initialize(kRecoverJob, 0, 0, kRecoverOpType, true));
    EXPECT_EQ(heldRowState(), std::to_string(state::kWaiting) + ":0");
}

TEST_F(InitializeTest, WithoutItsJobsParametersTheJobIsNotSetUp) {
    recoverJob(kStore + 1, 971);  // a job whose task names a store that no copy feeds
    volumesOnDedupCopy(600, 3, 100000);
    EXPECT_FALSE(setup.initialize(971, 0, 0, kRecoverOpType, true));
    EXPECT_FALSE(setup.isInitialized());
    EXPECT_EQ(workRows(), 0);
}

// The populator's handler lists its batch as a new attempt too.
TEST_F(InitializeTest, ThePopulatorsHandlerPutsTheRowsReadersHeldBackToWaiting) {
    heldRow();
    Args args;
    args.set(Args::kJobId, kRecoverJob);
    *args.destCopies(true) = Args::IntList{kDedupCopy};
    ASSERT_TRUE(setup.initializeFromPopulator(args));
    EXPECT_EQ(heldRowState(), std::to_string(state::kWaiting) + ":0");
}

TEST_F(InitializeTest, ThePopulatorsHandlerFailsWithoutItsJobsParameters) {
    Args args;
    args.set(Args::kJobId, 971);  // a job whose task names a store that no copy feeds
    recoverJob(kStore + 1, 971);
    EXPECT_FALSE(setup.initializeFromPopulator(args));
    EXPECT_TRUE(capture.contains("Failed to get JobParameters"));
    EXPECT_EQ(setup.pendingReason(), kDatabaseFailureReason);

    // A job too wide for its column names no job, never the recovery job of its low half.
    volumesOnDedupCopy(600, 2, 100000);
    args.set(Args::kJobId, (1LL << 32) + kRecoverJob);
    SetupHandler wide;
    EXPECT_FALSE(wide.initializeFromPopulator(args));
    EXPECT_EQ(workRows(), 0);

    // An empty copy list: the insert runs for the store's copy, nothing is segmented.
    args.set(Args::kJobId, kRecoverJob);
    SetupHandler service;
    EXPECT_TRUE(service.initializeFromPopulator(args));
    EXPECT_TRUE(capture.contains("Job option: Pick Volumes in Batches"));
    EXPECT_EQ(workRows(), 2);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkToRecoverDDB WHERE segmentId > 0"), 0);

    // A batch that cannot be listed fails it.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2601, "archChunkToRecoverDDBInsert");
    SetupHandler failing;
    EXPECT_FALSE(failing.initializeFromPopulator(args));
    EXPECT_EQ(failing.pendingReason(), kDatabaseFailureReason);
    zk::db::faults::clearAll();
}

}  // namespace
}  // namespace recovertest
