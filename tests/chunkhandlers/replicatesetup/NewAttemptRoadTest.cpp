// A replication job from its first attempt to a filled work table, with the
// real catalogue bodies: a policy whose primary copy (10) holds two backups, a
// dedup copy (11) that copies from it and a selective copy (12) that copies
// from copy 11. initialize runs the copy levels, sealing, the hourly pass,
// selection at once or in batches, chunk population and, while batches
// remain, the hand-off to the populator service.
#include <string>

#include "platform/process/ZKOnDemandSvcClient.h"
#include "platform/settings/Settings.h"
#include "platform/settings/ZKPlatformInfo.h"
#include "tests/chunkhandlers/ReplicateFixture.h"
#include "tests/chunkhandlers/replicatesetup/SetupHandler.h"

namespace replicatetest {
namespace {

constexpr int kDedupCopy = 11, kSelective = 12, kStore = 30, kApp = 5;
constexpr ZKOpType kAuxCopy{37};

class NewAttemptRoad : public ReplicateTest {
protected:
    NewAttemptRoad() {
        ZKOnDemandSvcClient::reset();
        copy(kDedupCopy, kSyncCopy, kPrimary, 0, 1, kDedupeFlag, kStore);
        copy(kSelective, kSelectiveCopy, kDedupCopy);
        twoBackups(kApp);
        toBeCopied(100);
        toBeCopied(101);
        auxCopyJob();
    }
    ~NewAttemptRoad() override {
        zk::settings::erase("RuderAdurare", "AUXCOPY_PICK_AFILES_IN_BATCHES");
        ZKOnDemandSvcClient::reset();
    }

    // A backup job marked to be copied to the dedup copy, as the selection after a backup leaves it.
    void toBeCopied(int jobId) { onCopy(jobId, kApp, kDedupCopy, 101); }

    // The chunk ids of the job's work rows on a copy ("5001,5002").
    std::string workRows(int copyId) const {
        return catalog.text("SELECT group_concat(ArchChunkId) FROM (SELECT DISTINCT ArchChunkId FROM "
                            "ArchChunkToReplicate WHERE AdminJobId = 900 AND DestCopyId = " +
                            std::to_string(copyId) + " ORDER BY ArchChunkId)");
    }
    long long selectedFiles() const {
        return catalog.scalar("SELECT COUNT(*) FROM archToBeCopiedAfile WHERE auxCopyJobId = 900");
    }
    // Whether a line was logged under the operation's tag.
    bool logged(const std::string& tag) const {
        for (const auto& line : capture.lines())
            if (line.tag == tag) return true;
        return false;
    }
    static bool hourlyPassRan() {
        long long stamp = 0;
        return ZKPlatformInfo().getLongLong("RuderAdurare", "nUpdateAuxCopyPruneTime", &stamp) && stamp != 0;
    }
};

TEST_F(NewAttemptRoad, NewAttemptFillsTheWorkTableOfEveryDestinationCopy) {
    SetupHandler handler;
    ASSERT_TRUE(handler.initialize(kAuxCopyJob, 0, 0, kAuxCopy, true));
    EXPECT_TRUE(handler.isInitialized());
    EXPECT_TRUE(handler.isChunksInserted());
    EXPECT_EQ(handler.copyInfoMap().at(kSelective).copyLevel, 2);
    EXPECT_TRUE(hourlyPassRan());
    EXPECT_TRUE(logged("AMChunkReplicateHandler::sealActiveDedupStore"));
    // Both backups are selected for the dedup copy and their chunks are its
    // work; the selective copy waits for them to reach its source copy.
    EXPECT_EQ(selectedFiles(), 2);
    EXPECT_EQ(workRows(kDedupCopy), "5001,5002,5003");
    EXPECT_EQ(workRows(kSelective), "");
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE AdminJobId = 900 AND SegmentId > 0"),
              3);
    EXPECT_TRUE(ZKOnDemandSvcClient::launches().empty());
    EXPECT_FALSE(capture.contains("did not return success"));
}

TEST_F(NewAttemptRoad, BatchesLeftAreHandedToThePopulatorServiceWhichSelectsTheRest) {
    zk::settings::set("RuderAdurare", "AUXCOPY_PICK_AFILES_IN_BATCHES", "1");
    exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_MAX_NUMBER_OF_JOBS_PER_BATCH', 1)");
    SetupHandler handler;
    ASSERT_TRUE(handler.initialize(kAuxCopyJob, 0, 0, kAuxCopy, true));
    EXPECT_TRUE(capture.contains("Configured number of jobs per batch: 1"));
    EXPECT_TRUE(capture.contains("More Batches to Process"));
    EXPECT_FALSE(handler.isInitialized());
    ASSERT_EQ(ZKOnDemandSvcClient::launches().size(), 1u);
    EXPECT_EQ(ZKOnDemandSvcClient::launches()[0].service, "ZKJobReplicatorPopulator");
    EXPECT_EQ(workRows(kDedupCopy), "5001,5002");

    // The populator service continues the selection with a handler of its own.
    RuderAdurare::SprellCopyPopulatorArgs args = handler.getDestCopiesToBatchFurther();
    args.set(RuderAdurare::SprellCopyPopulatorArgs::kOpType, 37);
    SetupHandler populator;
    ASSERT_TRUE(populator.initializeFromPopulator(args));
    EXPECT_TRUE(populator.isInitialized());
    EXPECT_EQ(workRows(kDedupCopy), "5001,5002,5003");
    EXPECT_EQ(ZKOnDemandSvcClient::launches().size(), 1u);
}

TEST_F(NewAttemptRoad, ResumedAttemptsAndTheThirdArgumentSkipSelection) {
    SetupHandler first;
    ASSERT_TRUE(first.initialize(kAuxCopyJob, 0, 0, kAuxCopy, true));
    backup(102, kApp, localTime(2026, 3, 1, 12), 2);
    archiveFile(1002, 102, kApp, {{5004, 1}});
    toBeCopied(102);

    SetupHandler resumed;
    EXPECT_TRUE(resumed.initialize(kAuxCopyJob, 0, 0, kAuxCopy, false));
    EXPECT_EQ(selectedFiles(), 2);
    EXPECT_EQ(workRows(kDedupCopy), "5001,5002,5003");

    capture.clear();
    SetupHandler populateOnly;
    EXPECT_TRUE(populateOnly.initialize(kAuxCopyJob, 0, 1, kAuxCopy, true));
    EXPECT_EQ(selectedFiles(), 2);
    EXPECT_FALSE(logged("AMChunkReplicateHandler::populateToBeReplicatedArchFiles"));
    EXPECT_TRUE(logged("AMChunkReplicateHandler::setChunksToReplicateByStream"));

    // A repopulation while the job runs takes the new backup in and notes the
    // start of the minute it began in.
    time.setNow(localTime(2026, 3, 2, 12, 7) + 37);
    EXPECT_TRUE(populateOnly.repopulate(false, false));
    EXPECT_EQ(selectedFiles(), 3);
    EXPECT_EQ(workRows(kDedupCopy), "5001,5002,5003,5004");
    EXPECT_EQ(populateOnly.lastPopulateTime(), localTime(2026, 3, 2, 12, 7));
}

}  // namespace
}  // namespace replicatetest
