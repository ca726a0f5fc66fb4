// The catalogue's side of the completion check and the attempt end: the job
// status from the work rows' states, the reset of chunks held by readers, and
// the aging of copied jobs on their spool source copy.
#include <string>
#include <utility>
#include <vector>

#include "Db/Proc/archChunkToReplicateGetJobStatus.h"
#include "Db/Proc/archPruneSpoolCopies.h"
#include "tests/chunkhandlers/reports/ReportsKit.h"

namespace reportstest {
namespace {

class JobStatusBodiesTest : public ReportsTest {
protected:
    // A work row of the job in a state (4 skipped, with its reason).
    void work(long long chunk, int status, int skippedReason = 0, int jobId = kAuxCopyJob) {
        exec(
            "INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, DestCopyId, Status, "
            "SkippedReason, streamReaderID) VALUES (" +
            std::to_string(jobId) + ", " + std::to_string(chunk) + ", 2, 20, " + std::to_string(status) + ", " +
            std::to_string(skippedReason) + ", " + (status == 1 ? "3" : "0") + ")");
    }
    // "status aged/disabled/outside" as the procedure answers for the job.
    std::string jobStatus(bool keepPartialChunks = true) {
        ArchChunkToReplicateGetJobStatus procedure(nullptr);
        procedure.setValues(kAuxCopyJob, keepPartialChunks ? 1 : 0);
        if (getOneRow(procedure, false, -1, 0) != 0) return "no row";
        const ArchChunkToReplicateGetJobStatus_t& r = *procedure.getDataPtr();
        return std::to_string(r.errorCode) + ":" + std::to_string(r.jobStatus) + " " +
               std::to_string(r.agedChunksSkipped) + "/" + std::to_string(r.disabledChunksSkipped) + "/" +
               std::to_string(r.mediaOutSideChunksSkipped);
    }
};

TEST_F(JobStatusBodiesTest, WorkRemainsWhileARowIsNeitherCopiedNorSkipped) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> rows;  // status, skipped reason
        const char* answer;
    } const cases[] = {
        {"no rows", {}, "0:4 0/0/0"},
        {"all copied", {{2, 0}, {2, 0}}, "0:4 0/0/0"},
        {"copied and skipped", {{2, 0}, {4, 1}, {4, 2}, {4, 2}, {4, 3}}, "0:4 1/2/1"},
        {"one waiting", {{2, 0}, {0, 0}}, "0:3 0/0/0"},
        {"one held by a reader", {{1, 0}, {4, 3}}, "0:3 0/0/1"},
        {"one failed", {{3, 0}}, "0:3 0/0/0"},
    };
    work(1, 0, 0, 901);  // another job's work is not this job's
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM ArchChunkToReplicate WHERE AdminJobId = 900");
        long long chunk = 100;
        for (const auto& [status, reason] : c.rows) work(++chunk, status, reason);
        EXPECT_EQ(jobStatus(), c.answer);
    }
}

TEST_F(JobStatusBodiesTest, ResettingPartialChunksPutsHeldRowsBackToWaiting) {
    work(1, 1);
    work(2, 2);
    work(3, 1, 0, 901);
    EXPECT_EQ(jobStatus(true), "0:3 0/0/0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE Status = 1"), 2);
    EXPECT_EQ(jobStatus(false), "0:3 0/0/0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE AdminJobId = 900 AND Status = 0 AND "
                     "streamReaderID = 0"),
              1);
    EXPECT_EQ(scalar("SELECT Status FROM ArchChunkToReplicate WHERE AdminJobId = 901"), 1);
}

// Backup 77 went from the primary copy 10 to copies 20 and 21; copy 30 takes
// it from copy 20. A spool copy keeps it only until every copy fed from it has it.
// Job 77 of deployment 3 still waits for copy 21; backup 78 was copied
// everywhere by another auxiliary-copy job: neither is this job's to age.
// Copy 30 is a spool copy too, feeding copy 31, but this job copied nothing
// from it; job 79 was withdrawn from copy 20 before this job copied it, and
// job 80 still waits for copy 21: only its own waiting rows hold a job back.
TEST_F(JobStatusBodiesTest, ACopiedJobIsAgedOnItsSpoolSourceOnceEveryCopyFedFromItHasIt) {
    copy(20, kSyncCopy);
    copy(21, kSyncCopy);
    copy(30, kSyncCopy, 20);
    copy(31, kSyncCopy, 30);
    exec("INSERT INTO archAgingRule (copyId, retentionDays, fullCycles) VALUES (30, 0, 0)");
    backup(77, 3, localTime(2026, 3, 1, 12));
    exec("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, appId, quadrelId) VALUES"
         " (77, 1, 10, 1, 100, 3, 3), (77, 1, 21, 1, 101, 3, 3)");
    backup(78, 3, localTime(2026, 3, 1, 13));
    onCopy(78, 3, 20, 100);
    onCopy(78, 3, 21, 100);
    exec("UPDATE JMJobDataStats SET auxCopyJobId = 901 WHERE jobId = 78 AND archGrpCopyId IN (20, 21)");
    backup(79, 3, localTime(2026, 3, 1, 14));
    onCopy(79, 3, 20, 101);
    exec("UPDATE JMJobDataStats SET auxCopyJobId = 900, disabled = 1 WHERE jobId = 79 AND archGrpCopyId = 20");
    backup(80, 3, localTime(2026, 3, 1, 15));
    onCopy(80, 3, 21, 101);
    struct Case {
        const char* name;
        int primaryRetentionDays, primaryFullCycles;
        int copy21Status, copy21Disabled;
        bool aged;
        long long agedBefore;  // the primary row's aging time before the pass, 0: not aged
    } const cases[] = {
        {"copied everywhere", 0, 0, 100, 0, true, 0},
        {"copy 21 still waits", 0, 0, 101, 0, false, 0},
        {"copy 21 does not take it", 0, 0, 101, 1, true, 0},
        {"the primary keeps data", 30, 0, 100, 0, false, 0},
        {"the primary keeps full cycles", 0, 2, 100, 0, false, 0},
        {"aged already", 0, 0, 100, 0, true, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("INSERT OR REPLACE INTO archAgingRule (copyId, retentionDays, fullCycles) VALUES (10, " +
             std::to_string(c.primaryRetentionDays) + ", " + std::to_string(c.primaryFullCycles) + ")");
        exec("UPDATE JMJobDataStats SET disabled = 0, agedTime = 0 WHERE archGrpCopyId = 10");
        if (c.agedBefore != 0)
            exec("UPDATE JMJobDataStats SET disabled = 256, agedTime = " + std::to_string(c.agedBefore) +
                 " WHERE jobId = 77 AND quadrelId = 2 AND archGrpCopyId = 10");
        onCopy(77, 3, 20, 100);
        onCopy(77, 3, 21, c.copy21Status);
        onCopy(77, 3, 30, 101);  // fed from copy 20, which is no spool copy
        exec("UPDATE JMJobDataStats SET auxCopyJobId = 900 WHERE jobId = 77 AND archGrpCopyId IN (20, 21)");
        exec("UPDATE JMJobDataStats SET disabled = " + std::to_string(c.copy21Disabled) +
             " WHERE jobId = 77 AND quadrelId = 2 AND archGrpCopyId = 21");
        ArchPruneSpoolCopies prune(nullptr);
        prune.setValues(kAuxCopyJob);
        ASSERT_EQ(getOneRow(prune, false, -1, 0), 0);
        EXPECT_EQ(prune.getDataPtr()->retVal, 0);
        const std::string primaryRow = " FROM JMJobDataStats WHERE jobId = 77 AND quadrelId = 2 AND archGrpCopyId = 10";
        EXPECT_EQ(scalar("SELECT disabled & 256" + primaryRow), c.aged ? 256 : 0);
        EXPECT_EQ(scalar("SELECT agedTime" + primaryRow),
                  c.agedBefore != 0 ? c.agedBefore : c.aged ? zk::seams::nowSeconds() : 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE (jobId <> 77 OR quadrelId <> 2 OR"
                         " archGrpCopyId <> 10) AND (disabled & 256) <> 0"),
                  0);
    }
}

}  // namespace
// Copy 22 names copy 1, a spool copy that is not the policy's default copy,
// as its source, and so does copy 24: job 77 is aged on copy 1 once both have it.
// Spool copy 25 names itself as its source: it is no source of the job it got.
TEST_F(JobStatusBodiesTest, ACopyNamingCopyOneAsItsSourceIsFedFromIt) {
    copy(1, kSyncCopy);
    copy(22, kSyncCopy, 1);
    copy(24, kSyncCopy, 1);
    copy(25, kSyncCopy, 25);
    exec("INSERT INTO archAgingRule (copyId, retentionDays, fullCycles) VALUES (1, 0, 0), (10, 30, 0), (25, 0, 0)");
    backup(77, 3, localTime(2026, 3, 1, 12));
    onCopy(77, 3, 1, 100);
    onCopy(77, 3, 22, 100);
    onCopy(77, 3, 25, 100);
    exec("UPDATE JMJobDataStats SET auxCopyJobId = 900 WHERE jobId = 77 AND archGrpCopyId IN (22, 25)");
    for (const auto& [copy24Status, aged] : {std::pair{101, false}, std::pair{100, true}}) {
        SCOPED_TRACE(copy24Status);
        onCopy(77, 3, 24, copy24Status);
        ArchPruneSpoolCopies prune(nullptr);
        prune.setValues(kAuxCopyJob);
        ASSERT_EQ(getOneRow(prune, false, -1, 0), 0);
        EXPECT_EQ(scalar("SELECT disabled & 256 FROM JMJobDataStats WHERE jobId = 77 AND archGrpCopyId = 1"),
                  aged ? 256 : 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE archGrpCopyId <> 1 AND (disabled & 256) <> 0"), 0);
    }
}

}  // namespace reportstest
