#pragma once
// Global parameters of the deployment, kept by name in the NBGlobalParam
// table: the one store of them, which ZKGlobalParam reads and writes too (the
// library registers it when it loads). Each getter interprets the stored text
// itself.
#include <optional>
#include <string>

class EvDebug;

// 0 with value set (empty for a null value), 100 when no row has the name,
// otherwise the database's error.
int readGlobalParam(const char* name, std::string& value);
// Sets the parameter on every row of its name, or adds a row when none has it,
// in a transaction of its own: 0 or the database's error.
int writeGlobalParam(const char* name, const std::string& value);

// "QueueConflictingAuxCopyJobs": on only for the exact text "1". A failed read
// other than a missing row is logged to log under tag.
bool isQueueConflictingAuxCopyJobsOn(EvDebug& log, const char* tag);

// "EnableOrphanChunkListing": the text's leading decimal integer, 0 without
// one or without a row. A failed read other than a missing row is logged.
int getOrphanChunkListingFlags(EvDebug& log, const char* tag);

// "ZkPwdV5_MasterKeyId": the id of the master key that now protects the
// password-encryption key; nothing when the row is missing or unreadable.
std::optional<std::string> getCurrentMasterKeyId();
