// The full-reconstruction check of a recovery's population: a corrupted
// sub-store without a restorable backup of its database turns the job into a
// full reconstruction (flag 0x1 written back to its task) when the setting
// allows it.
#include <string>
#include <vector>

#include "tests/chunkhandlers/recoversetup/SetupHandler.h"

namespace recovertest {
namespace {

constexpr const char* kAutoFullRecon = "MMCONFIG_DDB_ALLOW_AUTO_FULL_RECON_ON_INVALID_DDBBKPJOB";
// Backups of the sub-stores' databases: 700 restorable, 701 disabled on its copy.
constexpr int kRestorableBackup = 700, kDisabledBackup = 701;

class ReconstructionTest : public RecoverTest {
protected:
    ReconstructionTest() {
        store();
        exec("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, disabled, quadrelId)"
             " VALUES (700, 1, 10, 1, 100, 0, 2), (701, 1, 10, 1, 100, 64, 2)");
    }
    void setting(int value) {
        exec("DELETE FROM MMConfigs WHERE name = '" + std::string(kAutoFullRecon) + "'");
        if (value >= 0)
            exec("INSERT INTO MMConfigs (name, value) VALUES ('" + std::string(kAutoFullRecon) + "', " +
                 std::to_string(value) + ")");
    }
};

TEST_F(ReconstructionTest, ACorruptedSubStoreWithoutARestorableBackupTurnsTheJobIntoAFullReconstruction) {
    struct Case {
        const char* name;
        long long flags;  // the task's reconstruction flags (-1: none)
        int setting;      // -1: no row
        std::vector<int> corrupted, lastSnapJobs;
        bool ok;
        long long flagsAfter;
        const char* line;
    };
    const Case cases[] = {
        // Sub-store 3 does not exist: reading it would fail the population.
        {"already a full reconstruction", 1, 1, {3}, {}, true, 1, ""},
        {"setting missing", -1, -1, {3}, {}, true, -1, ""},
        {"setting off", 0, 0, {3}, {}, true, 0, ""},
        {"nothing corrupted", -1, 1, {}, {}, true, -1, ""},
        {"every backup restorable", 4, 1, {1, 2}, {kRestorableBackup, kRestorableBackup}, true, 4, ""},
        {"the second without a backup", 4, 1, {1, 2, 3}, {kRestorableBackup, 0}, true, 5,
         "SubStoreId [2] does not have valid DDB backup job for restore. Marking for full recon."},
        {"a backup not restorable", -1, 2, {1, 3}, {kDisabledBackup}, true, 1, "JobId [701] is not valid for restore."},
        {"a sub-store unreadable", -1, 1, {3}, {}, false, -1,
         "Failed to get substore Info for SubStoreId [3]. Err[100]."},
    };
    int jobId = kRecoverJob;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recoverJob(kStore, ++jobId);
        if (c.flags >= 0) {
            ASSERT_TRUE(EvTask::seedTaskOption(jobId, kReconstructionFlagsOption, c.flags));
        }
        setting(c.setting);
        exec("UPDATE IdxSIDBSubStore SET LastSnapJobId = 0");
        corruptedSubStores(c.corrupted, c.lastSnapJobs, jobId);
        SetupHandler setup;
        ASSERT_TRUE(setup.AMChunkHandler::initialize(jobId, 0, 0, kRecoverOpType, false));
        capture.clear();
        EXPECT_EQ(setup.setVolumesToRecoverDDB({kDedupCopy}, true, 0), c.ok);
        EXPECT_EQ(reconstructionFlags(jobId), c.flagsAfter);
        EXPECT_TRUE(capture.contains(c.line));
        EXPECT_EQ(capture.contains("Performing full reconstruction as the config param is ON."),
                  c.flagsAfter != c.flags && c.flagsAfter > 0);
        EXPECT_EQ(setup.pendingReason(), c.ok ? 0 : kDatabaseFailureReason);
    }
}

TEST_F(ReconstructionTest, AFailedReadOrWriteBackFailsThePopulation) {
    setting(1);
    recoverJob();
    corruptedSubStores({1}, {kRestorableBackup});
    SetupHandler setup;
    ASSERT_TRUE(setup.AMChunkHandler::initialize(kRecoverJob, 0, 0, kRecoverOpType, false));

    // The task's options cannot be read (a task without the flags option is no failure).
    exec("ALTER TABLE JMJobOptions RENAME TO JMJobOptionsAway");
    EXPECT_FALSE(setup.setVolumesToRecoverDDB({kDedupCopy}, true, 0));
    exec("ALTER TABLE JMJobOptionsAway RENAME TO JMJobOptions");
    EXPECT_TRUE(capture.contains("Unable to fetch reconstruction dedupe flag job option."));

    capture.clear();
    ZKMMDBIdxSIDBStoreInfo::failNextCorruptedList(2601);
    EXPECT_FALSE(setup.setVolumesToRecoverDDB({kDedupCopy}, true, 0));
    EXPECT_TRUE(capture.contains("Failed to get corrupted substoreId List for jobId [970]. Err[2601]."));
    EXPECT_EQ(setup.pendingReason(), kDatabaseFailureReason);
    EXPECT_EQ(setup.getErrorCode(), kDatabaseFailureCode);

    // Nor when the catalogue cannot give the list: its own code.
    capture.clear();
    exec("ALTER TABLE JMJobOptions RENAME COLUMN optionType TO optionKind");
    EXPECT_FALSE(setup.setVolumesToRecoverDDB({kDedupCopy}, true, 0));
    exec("ALTER TABLE JMJobOptions RENAME COLUMN optionKind TO optionType");
    EXPECT_TRUE(capture.contains("Failed to get corrupted substoreId List for jobId [970]. Err[2001]."));

    capture.clear();
    exec("UPDATE IdxSIDBSubStore SET LastSnapJobId = 0");
    EvTask::failNextOptionWrite();
    EXPECT_FALSE(setup.setVolumesToRecoverDDB({kDedupCopy}, true, 0));
    EXPECT_TRUE(capture.contains("Unable to set reconstruction dedupe flag job option."));
    exec("UPDATE IdxSIDBSubStore SET LastSnapJobId = 700");

    // The setting and the sub-store's record are read; the validity check fails.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 2, 2602);
    EXPECT_FALSE(setup.setVolumesToRecoverDDB({kDedupCopy}, true, 0));
    EXPECT_TRUE(capture.contains("Failed to check job status for DDBjobId[700] QDId[2] SubStore[1]"));
    EXPECT_EQ(reconstructionFlags(), -1);
    EXPECT_EQ(workRows(), 0);
}

}  // namespace
}  // namespace recovertest
