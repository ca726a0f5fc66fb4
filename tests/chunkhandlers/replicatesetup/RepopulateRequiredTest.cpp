// Whether a running auxiliary-copy job should repopulate: its destination
// copies have jobs to be copied that it has not taken yet.
#include <string>

#include "Db/Proc/archChunkToReplicateIsRepopulateRequired.h"
#include "tests/chunkhandlers/ReplicateFixture.h"

namespace replicatetest {
namespace {

class RepopulateRequiredTest : public ReplicateTest {
protected:
    // retCode * 10 + repopulate, or -1 when no row came.
    int ask(int jobId = kAuxCopyJob) {
        ArchChunkToReplicateIsRepopulateRequired proc(nullptr);
        proc.setValues(jobId);
        if (getOneRow(proc, false, -1, 0) != 0) return -1;
        return proc.getDataPtr()->retCode * 10 + proc.getDataPtr()->repopulate;
    }
};

TEST_F(RepopulateRequiredTest, UntakenJobsToBeCopiedCallForARepopulation) {
    struct Case {
        const char* name;
        int jobCopy;       // the job's copy (0: every copy)
        int markedCopy;    // the copy that holds the mark
        int status;
        int auxCopyJobId;  // the job that took the mark
        int disabled;
        int answer;
    };
    const Case cases[] = {
        {"untaken", 0, 11, 101, 0, 0, 1},
        {"taken by this job", 0, 11, 101, kAuxCopyJob, 0, 0},
        {"taken by another job", 0, 11, 103, 901, 0, 1},
        {"already copied", 0, 11, 100, 0, 0, 0},
        {"disabled on the copy", 0, 11, 101, 0, 1, 0},
        {"on an inactive copy", 0, 12, 101, 0, 0, 0},
        {"on a copy the job does not copy to", 13, 11, 101, 0, 0, 0},
        {"on the job's copy", 11, 11, 102, 0, 0, 1},
        {"on another policy's copy", 0, 14, 101, 0, 0, 0},
        {"on the primary copy, which no auxiliary copy copies to", 0, kPrimary, 101, 0, 0, 0},  // last: it stays
    };
    copy(11, kSyncCopy);
    copy(12, kSyncCopy, 0, 0, 0);
    copy(13, kSyncCopy);
    exec("INSERT INTO archGroup (id, name, defaultCopy) VALUES (2, 'SP2', 15)");
    retention::test::insertCopy(catalog, {14, 2});
    subclient(1);
    backup(100, 1, localTime(2026, 2, 1, 0));
    // Rows of the job in deployment 1 and of another job, both for copy 13 only.
    exec("INSERT INTO JMAdminJobInfoTable (jobId, quadrelId, opType, archGrpID, archGrpCopyID) VALUES (" +
         std::to_string(kAuxCopyJob) + ", 1, 37, 1, 13), (" + std::to_string(kAuxCopyJob + 1) + ", 2, 37, 1, 13)");
    EXPECT_EQ(ask(), 10);  // no such job
    for (const Case& c : cases) {
        auxCopyJob(c.jobCopy);
        exec("DELETE FROM JMJobDataStats WHERE archGrpCopyId <> 10");
        onCopy(100, 1, c.markedCopy, c.status);
        exec("UPDATE JMJobDataStats SET auxCopyJobId = " + std::to_string(c.auxCopyJobId) + ", disabled = " +
             std::to_string(c.disabled) + " WHERE archGrpCopyId = " + std::to_string(c.markedCopy));
        EXPECT_EQ(ask(), c.answer) << c.name;
    }
}

}  // namespace
}  // namespace replicatetest
