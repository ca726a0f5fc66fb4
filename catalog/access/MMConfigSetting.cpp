/*
 * Maps each setting to its row name, default and way of reading, and reads its value from
 * MMConfigs. All functions find the setting's row in kSettings by using the enumerator as an
 * index, which a compile-time check of the table's order makes possible. getMMConfig builds on
 * readMMConfig and falls back to the default when that gives nothing.
 */
#include "catalog/access/MMConfigSetting.h"

#include <cstddef>
#include <iterator>

#include "Db/Tbl/MMConfigs.h"

namespace {

struct MMConfigRow {
    MMConfigSetting setting;
    const char* name;
    int defaultValue;
    bool dirtyRead;  // read at isolation type 4
};

// One row per setting, in the enumeration's order.
constexpr MMConfigRow kSettings[] = {
    {MMConfigSetting::QueryTimeoutForProcsSec, "MMS2_CONFIG_QUERY_TIMEOUT_FOR_PROCS_SEC", 300, false},
    {MMConfigSetting::AuxCopyDynamicStreamAllocationSegment, "MMS2_CONFIG_AUXCOPY_DYNAMIC_STREAM_ALLOCATION_SEGMENT", 2, false},
    {MMConfigSetting::AuxCopyDetailsInApplicationSize, "MMS2_CONFIG_STRING_AUXCOPY_DETAILS_IN_APPLICATION_SIZE", 0, false},
    {MMConfigSetting::AuxCopyByArchiveFileOrder, "MMS2_CONFIG_AUXCOPY_BY_ARCHIVE_FILE_ORDER", 0, false},
    {MMConfigSetting::AuxCopyPickNewBackupData, "MMS2_CONFIG_AUXCOPY_PICK_NEW_BACKUP_DATA", 0, false},
    {MMConfigSetting::AuxCopyChunkPopulateIntervalMins, "MMS2_CONFIG_AUXCOPY_CHUNK_POPULATE_INTERVAL_MINS", 45, false},
    {MMConfigSetting::MaxNumberOfJobsPerBatch, "MMS2_CONFIG_MAX_NUMBER_OF_JOBS_PER_BATCH", 5000, false},
    {MMConfigSetting::RunDV2Simplified, "MMS2_RUN_DV2_SIMPLIFIED", 1, false},
    {MMConfigSetting::DDBAllowAutoFullReconOnInvalidBkpJob, "MMCONFIG_DDB_ALLOW_AUTO_FULL_RECON_ON_INVALID_DDBBKPJOB", 0, false},
    {MMConfigSetting::DelIncrDiffNotForceFullOnNextBackup, "MMCONFIGS_DEL_INCR_DIFF_NOT_FORCE_FULL_ON_NEXT_BACKUP", 0, true},
    {MMConfigSetting::EncryptionSharingBasedOnClient, "MMCONFIG_ENABLE_ENCRYPTION_SHARING_BASED_ON_CLIENT", 0, false},
    {MMConfigSetting::SkipValidatingSafenetKey, "MMCONFIG_SKIP_VALIDATING_SAFENET_KEY", 0, false},
};

// Row i must hold the enumerator with value i: RunDV2Simplified is 7, so it must be the eighth
// row. A swapped pair of rows stops the build instead of giving one setting another's name and
// default.
constexpr bool inEnumerationOrder()
{
    for (std::size_t i = 0; i < std::size(kSettings); ++i)
        if (static_cast<std::size_t>(kSettings[i].setting) != i)
            return false;
    // Ties the row count to the last enumerator: 11 + 1 = 12 rows. A setting added after
    // SkipValidatingSafenetKey has to take its place in this line.
    return std::size(kSettings) == static_cast<std::size_t>(MMConfigSetting::SkipValidatingSafenetKey) + 1;
}
static_assert(inEnumerationOrder(), "kSettings must list every setting in the enumeration's order");

// No range check: setting must be one of the declared enumerators.
const MMConfigRow& rowOf(MMConfigSetting setting) { return kSettings[static_cast<std::size_t>(setting)]; }

}  // namespace

const char* mmConfigName(MMConfigSetting setting) { return rowOf(setting).name; }

int mmConfigDefault(MMConfigSetting setting) { return rowOf(setting).defaultValue; }

std::optional<int> readMMConfig(MMConfigSetting setting)
{
    const MMConfigRow& row = rowOf(setting);
    MMConfigs table(nullptr);
    if (row.dirtyRead)
        table.setIsolationType(4);
    table.setWhere("name = '%s'", row.name);
    // A missing row and a failed read both end here, and the caller cannot tell them apart.
    if (getOneRow(&table, false, -1, 0) != 0)
        return std::nullopt;
    return table.getDataPtr()->value;
}

int getMMConfig(MMConfigSetting setting)
{
    // Only an absent value yields the default. A stored 0 for MaxNumberOfJobsPerBatch is returned
    // as 0, not as 5000.
    return readMMConfig(setting).value_or(mmConfigDefault(setting));
}
