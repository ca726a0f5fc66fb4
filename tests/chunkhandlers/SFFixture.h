#pragma once
// The fixture of the synthetic-full handler's tests: the replication
// fixture's catalogue (policy 1, primary copy 10, copies, backups, archive
// files with their chunks on volume 500) and a synthetic-full job (960) of a
// subclient whose running-backup row names the policy and the copies it
// writes.
#include <optional>
#include <string>

#include "chunkhandlers/syntheticfull/AMChunkSFHandler.h"
#include "tests/chunkhandlers/ReplicateFixture.h"

namespace sftest {

using namespace replicatetest;

constexpr int kSFJob = 960;
constexpr int kSFApp = 70;
// The operation type of a backup job.
constexpr ZKOpType kBackupOpType = ZKOpType{14};

class SFTest : public ReplicateTest {
protected:
    // The job's task and its running-backup row; targetCopyList absent when not given.
    void syntheticFullJob(std::optional<std::string> targetCopyList = std::nullopt, int jobId = kSFJob) {
        subclient(kSFApp);
        ASSERT_TRUE(EvTask::seedTaskPolicy(jobId, kPolicy, 0));
        exec("INSERT OR REPLACE INTO JMBkpJobInfo (jobId, quadrelId, applicationId, dataPolicy, targetCopyList) "
             "VALUES (" + std::to_string(jobId) + ", 2, " + std::to_string(kSFApp) + ", " + std::to_string(kPolicy) +
             ", " + (targetCopyList ? "'" + *targetCopyList + "'" : std::string("NULL")) + ")");
    }

    AMChunkSFHandler handler;
};

}  // namespace sftest
