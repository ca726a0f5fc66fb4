#pragma once
// Global parameters of the deployment, read one at a time by name from the
// NBGlobalParam table. Each getter interprets the stored text itself.
#include <optional>
#include <string>

class EvDebug;

// 0 with value set (empty for a null value), 100 when no row has the name,
// otherwise the database's error.
int readGlobalParam(const char* name, std::string& value);

// "QueueConflictingAuxCopyJobs": on only for the exact text "1". A failed read
// other than a missing row is logged to log under tag.
bool isQueueConflictingAuxCopyJobsOn(EvDebug& log, const char* tag);

// "EnableOrphanChunkListing": the text's leading decimal integer, 0 without
// one or without a row. A failed read other than a missing row is logged.
int getOrphanChunkListingFlags(EvDebug& log, const char* tag);

// "ZkPwdV5_MasterKeyId": the id of the master key that now protects the
// password-encryption key; nothing when the row is missing or unreadable.
std::optional<std::string> getCurrentMasterKeyId();
