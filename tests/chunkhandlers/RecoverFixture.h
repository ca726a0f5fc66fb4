#pragma once
// The fixture of the dedup-database recovery handler's tests: the replication
// fixture's catalogue (policy 1, primary copy 10, copies, backups, archive
// files with their chunks on volume 500), a dedup store (40) with sub-stores,
// the dedup copy (20) that writes into it, and a recovery job (970) whose task
// names the store.
#include <string>
#include <vector>

#include "chunkhandlers/recover/AMChunkRecoverDDBHandler.h"
#include "platform/mm/ZKMMDBIdxSIDBStoreInfo.h"
#include "tests/chunkhandlers/ReplicateFixture.h"

namespace recovertest {

using namespace replicatetest;

constexpr int kRecoverJob = 970;
constexpr int kStore = 40;
constexpr int kDedupCopy = 20;
// The backup job and archive file whose chunks volumesOnDedupCopy lays on the dedup copy.
constexpr int kStoreBackup = 880;
constexpr int kStoreArchiveFile = 8800;
// The operation type of a dedup-database recovery job.
constexpr ZKOpType kRecoverOpType = ZKOpType{80};
constexpr int kDedupDatabaseSync = 0x2000000;  // the copy synchronises its dedup database

class RecoverTest : public ReplicateTest {
protected:
    // The store, its sub-stores (1 .. subStores) and the dedup copy that
    // writes into it, with the given copy dedup flags.
    void store(int subStores = 2, int copyDedupeFlags = kDedupeFlag | kDedupDatabaseSync) {
        copy(kDedupCopy, kSyncCopy, kPrimary, 0, 1, copyDedupeFlags, kStore);
        exec("INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBStoreName, QuadrelId, SubStoreCount) VALUES (" +
             std::to_string(kStore) + ", 'store40', 2, " + std::to_string(subStores) + ")");
        for (int subStore = 1; subStore <= subStores; ++subStore)
            exec("INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, quadrelId) VALUES (" + std::to_string(kStore) +
                 ", " + std::to_string(subStore) + ", 2)");
        exec("INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId) VALUES (" + std::to_string(kDedupCopy) +
             ", " + std::to_string(kStore) + ", 2)");
    }

    // The recovery job's task: the policy, and the store to rebuild (0: none named).
    void recoverJob(long long storeId = kStore, int jobId = kRecoverJob) {
        ASSERT_TRUE(EvTask::seedTaskPolicy(jobId, kPolicy, 0));
        if (storeId > 0) {
            ASSERT_TRUE(EvTask::seedTaskOption(jobId, 0x69F072D5, storeId));
        }
        exec("INSERT OR REPLACE INTO JMAdminJobInfoTable (jobId, quadrelId, opType, servStart, archGrpID, "
             "archGrpCopyID) VALUES (" + std::to_string(jobId) + ", 2, 80, " +
             std::to_string(zk::seams::nowSeconds()) + ", 1, 0)");
    }

    // The job's work rows, counted by status (-1: every status).
    int workRows(int status = -1, int jobId = kRecoverJob) {
        return (int)catalog.scalar("SELECT COUNT(*) FROM archChunkToRecoverDDB WHERE AdminJobId = " +
                                   std::to_string(jobId) + " AND (" + std::to_string(status) +
                                   " < 0 OR Status = " + std::to_string(status) + ")");
    }

    // count volumes from firstVolume, each a medium on mountPath holding one
    // chunk (ids from firstChunk, 1000 bytes) of an archive file of backup job
    // kStoreBackup written to the dedup copy.
    void volumesOnDedupCopy(int firstVolume, int count, long long firstChunk, int mountPath = 0) {
        const std::string first = std::to_string(firstVolume), last = std::to_string(firstVolume + count - 1),
                          chunkBase = std::to_string(firstChunk - firstVolume), copyId = std::to_string(kDedupCopy);
        const std::string volumes =
            "WITH RECURSIVE V(n) AS (SELECT " + first + " UNION ALL SELECT n + 1 FROM V WHERE n < " + last + ") ";
        exec("INSERT OR IGNORE INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, appId, "
             "quadrelId) VALUES (" + std::to_string(kStoreBackup) + ", 1, " + copyId + ", 1, 100, 1, 2)");
        exec(volumes + "INSERT INTO MMVolume (VolumeId, MediaId) SELECT n, n FROM V");
        exec(volumes + "INSERT INTO MMMediaLocation (MediaId, MountPathId) SELECT n, " + std::to_string(mountPath) +
             " FROM V");
        exec(volumes + "INSERT INTO archChunk (id, quadrelId, volumeId, physicalSize, logicalSize) SELECT n + " +
             chunkBase + ", 2, n, 1000, 1000 FROM V");
        exec(volumes + "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, "
             "physicalSize, logicalSize, chunkQuadrelId, jobId) SELECT n + " + chunkBase + ", " +
             std::to_string(kStoreArchiveFile) + ", 2, " + copyId + ", n, 1000, 1000, 2, " +
             std::to_string(kStoreBackup) + " FROM V");
    }

    // The task manager finds these sub-stores corrupted for the job; lastSnapJobs
    // gives each its last database backup job (0: none).
    void corruptedSubStores(const std::vector<int>& subStores, const std::vector<int>& lastSnapJobs,
                            int jobId = kRecoverJob) {
        ASSERT_TRUE(ZKMMDBIdxSIDBStoreInfo::seedCorruptedSubStores(jobId, subStores));
        for (size_t i = 0; i < subStores.size() && i < lastSnapJobs.size(); ++i)
            exec("UPDATE IdxSIDBSubStore SET LastSnapJobId = " + std::to_string(lastSnapJobs[i]) +
                 " WHERE SubStoreId = " + std::to_string(subStores[i]));
    }

    AMChunkRecoverDDBHandler handler;
};

}  // namespace recovertest
