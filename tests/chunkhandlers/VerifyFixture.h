#pragma once
// The fixture of the verification handler's tests: the replication fixture's
// catalogue (policy 1, primary copy 10, copies, backups, archive files with
// their chunks on volume 500) and a data-verification job (950) whose task
// names the policy and a copy.
#include <string>

#include "chunkhandlers/verify/AMChunkVerifyHandler.h"
#include "tests/chunkhandlers/ReplicateFixture.h"

namespace verifytest {

using namespace replicatetest;

constexpr int kVerifyJob = 950;
// The operation type of a data-verification job.
constexpr ZKOpType kVerifyOpType = ZKOpType{31};

class VerifyTest : public ReplicateTest {
protected:
    // The verification job's task and job record: for the policy and a copy
    // (0: every copy), in a job phase.
    void verifyJob(int copyId = kPrimary, int phase = 0, int jobId = kVerifyJob) {
        ASSERT_TRUE(EvTask::seedTaskPolicy(jobId, kPolicy, copyId));
        exec("INSERT OR REPLACE INTO JMAdminJobInfoTable (jobId, quadrelId, opType, servStart, archGrpID, "
             "archGrpCopyID) VALUES (" + std::to_string(jobId) + ", 2, 31, " +
             std::to_string(zk::seams::nowSeconds()) + ", 1, " + std::to_string(copyId) + ")");
        exec("INSERT OR REPLACE INTO JMJobInfo (jobId, quadrelId, opType, currentPhase) VALUES (" +
             std::to_string(jobId) + ", 2, 31, " + std::to_string(phase) + ")");
    }

    // The job's work rows, counted by status (-1: every status).
    int workRows(int status = -1, int jobId = kVerifyJob) {
        return (int)catalog.scalar("SELECT COUNT(*) FROM archChunkToVerify2 WHERE AdminJobId = " +
                                std::to_string(jobId) + " AND (" + std::to_string(status) +
                                " < 0 OR Status = " + std::to_string(status) + ")");
    }

    AMChunkVerifyHandler handler;
};

}  // namespace verifytest
