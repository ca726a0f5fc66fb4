#pragma once
// The catalogue a road runs on: the settings that name it and its key files,
// and the rows a backup needs (a storage policy with its primary copy, a media
// agent with a library, a drive pool, a data path and disk volumes, a client
// with a subclient), put in once and kept for later runs; then, for each run,
// a backup job with a stream reserved per thread and a restore job, their ids
// drawn in the same transaction so that processes sharing the catalogue never
// meet.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/LocalDeployment.h"

namespace road {

constexpr uint64_t kMediaAgent = 20;
constexpr const char* kMediaAgentName = "road-ma";
constexpr const char* kMediaAgentHost = "road-ma.local";
constexpr uint64_t kClient = 30;
constexpr const char* kClientName = "road-client";
constexpr uint64_t kAppType = 33;
constexpr uint64_t kClientToken = 33;

// The policy, copy and subclient of a plain and of an encrypted backup.
struct Target {
    uint64_t policy;
    uint64_t copy;
    uint64_t app;
};
constexpr Target kPlain{10, 11, 50};
constexpr Target kEncrypted{12, 13, 51};

// One stream reserved for the backup job.
struct StreamSlot {
    uint64_t rcid = 0;
    uint64_t mediaGroupId = 0;
    uint64_t volumeId = 0;
};

struct Jobs {
    uint64_t backupJob = 0;
    uint64_t restoreJob = 0;
    std::vector<StreamSlot> streams;
};

// Names the catalogue (and its history file beside it) in the settings, and
// the key files in a private folder beside it, the built-in pass-phrase made
// there when missing. 0, or 2 with error set.
int openCatalog(const std::string& catalogPath, std::string& error);

// Puts in what is missing of the setup rows (the copy of an encrypted run gets
// its key pair through the library), then the run's jobs with streams
// reserved on the copy of target. 0, or a failure code with error set.
int prepareRun(const Target& target, int streams, Jobs& jobs, std::string& error);

}  // namespace road
