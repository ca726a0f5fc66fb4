#pragma once
// The media-management settings that the server's handlers read from the
// MMConfigs table, one row per name. A reader keeps the setting's own default
// when the row is missing or cannot be read, and uses a stored value as it
// stands: nMin and nMax bound nothing.
#include <optional>

enum class MMConfigSetting {
    QueryTimeoutForProcsSec,                // seconds; 300
    AuxCopyDynamicStreamAllocationSegment,  // GB; 2
    AuxCopyDetailsInApplicationSize,        // switch, on above 0
    AuxCopyByArchiveFileOrder,              // switch, on above 0
    AuxCopyPickNewBackupData,               // switch, on above 0
    AuxCopyChunkPopulateIntervalMins,       // minutes; 45
    MaxNumberOfJobsPerBatch,                // jobs; 5000
    RunDV2Simplified,                       // 1 or more: jobs on disk and the DDB; below 1: the DDB only
    DDBAllowAutoFullReconOnInvalidBkpJob,   // switch, on at 1 or more
    DelIncrDiffNotForceFullOnNextBackup,    // switch, on at 1 or more; read outside any transaction's locks
    EncryptionSharingBasedOnClient,         // switch, on above 0
    SkipValidatingSafenetKey,               // switch, on above 0
};

// The setting's row name, as stored in MMConfigs.
const char* mmConfigName(MMConfigSetting setting);
// The value a reader keeps when the row is missing.
int mmConfigDefault(MMConfigSetting setting);

// The stored value; nothing when the row is missing or the read fails.
std::optional<int> readMMConfig(MMConfigSetting setting);
// The stored value, else the setting's default.
int getMMConfig(MMConfigSetting setting);
