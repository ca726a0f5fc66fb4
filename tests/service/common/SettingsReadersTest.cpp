// The media-management settings and the global-parameter readers over their
// catalogue tables.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "catalog/access/GlobalParam.h"
#include "catalog/access/MMConfigSetting.h"
#include "platform/db/DBFaults.h"
#include "platform/log/EvDebug.h"
#include "platform/log/LogCapture.h"
#include "platform/settings/ZKGlobalParam.h"
#include "tests/support/TestCatalog.h"

namespace {

class SettingsReaders : public zk::test::CatalogTest {
protected:
    // A failed assertion leaves only this helper: the test goes on but is marked as failed, with
    // the SQL in the message.
    void seed(const std::string& sql) { ASSERT_EQ(catalog.exec(sql), 0) << sql; }
};

TEST_F(SettingsReaders, MissingSettingsGiveTheirDefaults) {
    // Defaults differ per setting, and three of them are neither 0 nor 1, so a common fallback
    // value could not pass.
    const std::map<MMConfigSetting, int> defaults = {
        {MMConfigSetting::QueryTimeoutForProcsSec, 300},
        {MMConfigSetting::AuxCopyDynamicStreamAllocationSegment, 2},
        {MMConfigSetting::AuxCopyDetailsInApplicationSize, 0},
        {MMConfigSetting::AuxCopyByArchiveFileOrder, 0},
        {MMConfigSetting::AuxCopyPickNewBackupData, 0},
        {MMConfigSetting::AuxCopyChunkPopulateIntervalMins, 45},
        {MMConfigSetting::MaxNumberOfJobsPerBatch, 5000},
        {MMConfigSetting::RunDV2Simplified, 1},
        {MMConfigSetting::DDBAllowAutoFullReconOnInvalidBkpJob, 0},
        {MMConfigSetting::DelIncrDiffNotForceFullOnNextBackup, 0},
        {MMConfigSetting::EncryptionSharingBasedOnClient, 0},
        {MMConfigSetting::SkipValidatingSafenetKey, 0},
    };
    for (const auto& [setting, value] : defaults) {
        // The two readers differ on purpose: readMMConfig tells that there is no row, while
        // getMMConfig hides that behind the default.
        EXPECT_FALSE(readMMConfig(setting).has_value()) << mmConfigName(setting);
        EXPECT_EQ(getMMConfig(setting), value) << mmConfigName(setting);
    }

    // Opened after the loop, so it covers just the global-parameter readers that follow.
    zk::log::Capture capture;
    EvDebug log;
    EXPECT_FALSE(isQueueConflictingAuxCopyJobsOn(log, "test"));
    EXPECT_EQ(getOrphanChunkListingFlags(log, "test"), 0);
    EXPECT_FALSE(getCurrentMasterKeyId().has_value());
    EXPECT_FALSE(capture.contains("Failed to read global params"));  // a missing row is no failure
}

TEST_F(SettingsReaders, StoredSettingsAreUsedUnbounded) {
    // The first two values lie outside their own row's limits: 0 is below the minimum of 10, and
    // 9000 is above the maximum of 60. Both must come back as stored, neither clamped nor replaced
    // by the default.
    seed("INSERT INTO MMConfigs (name, value, nMin, nMax) VALUES "
         "('MMS2_CONFIG_QUERY_TIMEOUT_FOR_PROCS_SEC', 0, 10, 3600), "
         "('MMS2_CONFIG_AUXCOPY_CHUNK_POPULATE_INTERVAL_MINS', 9000, 1, 60), "
         "('MMS2_RUN_DV2_SIMPLIFIED', 0, 0, 1), "
         "('MMCONFIGS_DEL_INCR_DIFF_NOT_FORCE_FULL_ON_NEXT_BACKUP', 1, 0, 1), "
         "('MMS2_CONFIG_AUXCOPY_PICK_NEW_BACKUP_DATA', 0, 0, 1)");
    EXPECT_EQ(getMMConfig(MMConfigSetting::QueryTimeoutForProcsSec), 0);
    EXPECT_EQ(getMMConfig(MMConfigSetting::AuxCopyChunkPopulateIntervalMins), 9000);
    // The default here is 1, so a stored 0 must not be mistaken for a missing value.
    EXPECT_EQ(getMMConfig(MMConfigSetting::RunDV2Simplified), 0);
    EXPECT_EQ(getMMConfig(MMConfigSetting::DelIncrDiffNotForceFullOnNextBackup), 1);
    // A row that holds 0 is still a row: the populate timing starts from its read.
    EXPECT_EQ(readMMConfig(MMConfigSetting::AuxCopyPickNewBackupData), 0);
}

TEST_F(SettingsReaders, UnreadableSettingKeepsTheDefault) {
    seed("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_MAX_NUMBER_OF_JOBS_PER_BATCH', 20)");
    // The fault hits one fetch only. The first read falls back to 5000 and the second gives the
    // stored 20, which shows that the fallback is not remembered.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2001);
    EXPECT_EQ(getMMConfig(MMConfigSetting::MaxNumberOfJobsPerBatch), 5000);
    EXPECT_EQ(getMMConfig(MMConfigSetting::MaxNumberOfJobsPerBatch), 20);
}

// The table is the one store of the deployment's global parameters: what the
// platform's reader writes, the table's readers read, and the other way round.
TEST_F(SettingsReaders, GlobalParametersHaveOneStore) {
    // AutoCopyPrecedence gets two rows, ids 5 and 6, for the checks on duplicate names further
    // down.
    seed("INSERT INTO NBGlobalParam (id, name, value) VALUES (3, 'EnableOrphanChunkListing', '7'),"
         " (5, 'AutoCopyPrecedence', '1'), (6, 'AutoCopyPrecedence', '1')");
    int number = 0;
    // The value is stored as text and converted for an integer output.
    ASSERT_EQ(ZKGlobalParam::get("EnableOrphanChunkListing", number, nullptr), 0);
    EXPECT_EQ(number, 7);
    std::string text = "kept";
    // A missing name has its own return code and leaves the caller's text alone, so a caller can
    // preset a default.
    EXPECT_EQ(ZKGlobalParam::get("ZkPwdV5_MasterKeyId", text, nullptr), ZKGlobalParam::kGlobalParamNotSet);
    EXPECT_EQ(text, "kept");

    EvDebug log;
    ASSERT_EQ(ZKGlobalParam::set("QueueConflictingAuxCopyJobs", "1"), 0);
    EXPECT_TRUE(isQueueConflictingAuxCopyJobsOn(log, "test"));
    ASSERT_EQ(ZKGlobalParam::set("QueueConflictingAuxCopyJobs", "0"), 0);
    EXPECT_FALSE(isQueueConflictingAuxCopyJobsOn(log, "test"));
    // The first set had to insert the row and the second had to update it; two inserts would give
    // a count of 2 here.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM NBGlobalParam WHERE name = 'QueueConflictingAuxCopyJobs'"), 1);
    // Every row of a name takes the new value.
    ASSERT_EQ(ZKGlobalParam::set("AutoCopyPrecedence", 2), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM NBGlobalParam WHERE name = 'AutoCopyPrecedence' AND value = '2'"), 2);

    // A write that fails leaves nothing behind.
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 2005);
    EXPECT_NE(ZKGlobalParam::set("Tarnel API Credential ID", 12), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM NBGlobalParam WHERE name = 'Tarnel API Credential ID'"), 0);
    // So does an update that the catalogue refuses: no row of the name takes the new value.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE UPDATE ON NBGlobalParam WHEN NEW.id = 6"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    // The trigger refuses only the row of id 6. Row 5 alone could have taken the 3, yet both must
    // still hold 2, so the update succeeds or fails for all rows of the name together.
    EXPECT_NE(ZKGlobalParam::set("AutoCopyPrecedence", 3), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM NBGlobalParam WHERE name = 'AutoCopyPrecedence' AND value = '2'"), 2);
}

TEST_F(SettingsReaders, GlobalParameterTextsAreReadAsTheirReadersDo) {
    struct Case {
        const char* text;
        bool queueConflicting;
        int orphanFlags;
    };
    // The switch is on for the exact text 1 and for nothing else, so 01 is off. The flags are read
    // as a leading integer: 01 gives 1, 12abc gives 12 and -3 gives -3, but a leading blank gives
    // 0.
    const Case cases[] = {
        {"1", true, 1},    {"0", false, 0},  {"01", false, 1}, {" 1", false, 0},
        {"true", false, 0}, {"12abc", false, 12}, {"", false, 0}, {"-3", false, -3},
    };
    EvDebug log;
    for (const Case& c : cases) {
        // Names are not unique in this table, so rows from the case before would be found first
        // and hide the new ones.
        seed("DELETE FROM NBGlobalParam");
        seed(std::string("INSERT INTO NBGlobalParam (name, value) VALUES ('QueueConflictingAuxCopyJobs', '") + c.text +
             "'), ('EnableOrphanChunkListing', '" + c.text + "'), ('ZkPwdV5_MasterKeyId', '" + c.text + "')");
        EXPECT_EQ(isQueueConflictingAuxCopyJobsOn(log, "test"), c.queueConflicting) << '"' << c.text << '"';
        EXPECT_EQ(getOrphanChunkListingFlags(log, "test"), c.orphanFlags) << '"' << c.text << '"';
        // The key id is handed back as the stored text, with no conversion: 01 stays 01.
        EXPECT_EQ(getCurrentMasterKeyId(), std::optional<std::string>(c.text)) << '"' << c.text << '"';
    }
}

TEST_F(SettingsReaders, GlobalParameterFirstRowWinsAndFailuresAreLogged) {
    // No key keeps names unique: of two rows, the one first in id order counts.
    seed("INSERT INTO NBGlobalParam (id, name, value) VALUES (3, 'EnableOrphanChunkListing', '5'), "
         "(9, 'EnableOrphanChunkListing', '6'), (4, 'QueueConflictingAuxCopyJobs', NULL)");
    zk::log::Capture capture;
    EvDebug log;
    // Rows 3 and 9 share the name; id 3 comes first, so the answer is 5 and not 6.
    EXPECT_EQ(getOrphanChunkListingFlags(log, "test"), 5);
    EXPECT_FALSE(isQueueConflictingAuxCopyJobsOn(log, "test"));  // a null value is off

    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2001);
    // The value is the same 0 as for a missing row; only the log line tells the two apart.
    EXPECT_EQ(getOrphanChunkListingFlags(log, "test"), 0);
    EXPECT_TRUE(capture.contains("Failed to read global params. Error [2001]"));
}

}  // namespace
