#pragma once
// The fixture of the media refresh tests: the replication fixture's catalogue
// (policy 1, primary copy 10) with a copy that refreshes its media (11, which
// copies from the primary), its settings row in archCopyMediaRefreshProp and
// its hidden transitive copy (12: copy type 5, source copy 11); media
// (MMMedia and MMVolume rows with barcodes, and the media manager's condition
// of each) with archive files and chunks of the source copy on them; and the
// media refresh job.
#include <string>
#include <vector>

#include "catalog/bodies/media/MediaRefreshStates.h"
#include "catalog/values/ChunkToReplicateStates.h"
#include "tests/chunkhandlers/ReplicateFixture.h"

namespace refreshtest {

using namespace replicatetest;
namespace workstate = archmgr::catalog::chunktoreplicate;
namespace refreshstate = archmgr::catalog::mediarefresh;

constexpr int kSourceCopy = 11;
constexpr int kTransitiveCopy = 12;
constexpr int kTransitiveCopyType = refreshstate::kTransitiveCopyType;
constexpr int kRefreshJob = 950;
// The operation type of a media refresh job in the job table.
constexpr int kRefreshOpType = 25;
// The backup job and subclient of the archive files on the source copy.
constexpr int kRefreshBackup = 870;
constexpr int kRefreshApp = 7;
constexpr long long kDay = 86400;

// The media-refresh settings of a copy (0: the setting is off).
struct RefreshSettings {
    int daysAfterWritten = 30;
    int daysBeforeAged = 0;
    int percentage = 0;
    int flags = 0;
};

// What the media manager says of a medium.
struct MediumCondition {
    bool bad = false;
    bool full = true;
    bool exported = false;
};

// One chunk of an archive file on a volume (each volume its own medium).
struct MediumChunk {
    long long chunkId;
    int chunkNumber;
    int volumeId;
    long long physicalSize = 1000;
};

class RefreshTest : public ReplicateTest {
protected:
    RefreshTest() {
        subclient(kRefreshApp);
        refreshCopy(kSourceCopy, kTransitiveCopy);
    }

    // A copy of the policy (copying from the primary) that refreshes its
    // media, its transitive copy and its settings row.
    void refreshCopy(int copyId, int transitiveCopyId, const RefreshSettings& settings = {}, int active = 1) {
        copy(copyId, kSyncCopy, kPrimary, 0, active);
        copy(transitiveCopyId, kTransitiveCopyType, copyId, 0, active);
        exec("INSERT INTO archCopyMediaRefreshProp (copyId, targetCopyId, flags, daysAfterWritten, daysBeforeAged, "
             "percentage) VALUES (" + std::to_string(copyId) + ", " + std::to_string(transitiveCopyId) + ", " +
             std::to_string(settings.flags) + ", " + std::to_string(settings.daysAfterWritten) + ", " +
             std::to_string(settings.daysBeforeAged) + ", " + std::to_string(settings.percentage) + ")");
    }
    void refreshSettings(const RefreshSettings& settings, int copyId = kSourceCopy) {
        exec("UPDATE archCopyMediaRefreshProp SET flags = " + std::to_string(settings.flags) +
             ", daysAfterWritten = " + std::to_string(settings.daysAfterWritten) + ", daysBeforeAged = " +
             std::to_string(settings.daysBeforeAged) + ", percentage = " + std::to_string(settings.percentage) +
             " WHERE copyId = " + std::to_string(copyId));
    }

    // A medium with one volume of the same id, its barcode and its condition.
    void medium(int volumeId, const std::string& barcode, const MediumCondition& condition = {}) {
        const std::string id = std::to_string(volumeId);
        exec("INSERT INTO MMMedia (MediaId, BarCode) VALUES (" + id + ", '" + barcode + "')");
        exec("INSERT INTO MMVolume (VolumeId, VolumeName, MediaId) VALUES (" + id + ", 'vol" + id + "', " + id + ")");
        exec("INSERT INTO MMMediaCondition (MediaId, IsBad, IsFull, IsExported) VALUES (" + id + ", " +
             std::to_string(condition.bad) + ", " + std::to_string(condition.full) + ", " +
             std::to_string(condition.exported) + ")");
    }

    // A medium that a copy writes to now.
    void activeMedium(int volumeId, int copyId = kSourceCopy) {
        exec("INSERT OR REPLACE INTO archCopyActiveMedia (MediaId, CopyId) VALUES (" + std::to_string(volumeId) +
             ", " + std::to_string(copyId) + ")");
    }
    // The copy that writes to a medium now (0: none).
    int activeCopyOf(int volumeId) {
        return (int)catalog.scalar("SELECT COALESCE(MAX(CopyId), 0) FROM archCopyActiveMedia WHERE MediaId = " +
                                   std::to_string(volumeId));
    }

    // An archive file of the backup job kRefreshBackup valid on a copy (the
    // source copy by default), its chunks on their media, written daysAgo days ago.
    void fileOnMedia(int archFileId, const std::vector<MediumChunk>& chunks, int daysAgo = 100,
                     int copyId = kSourceCopy, int jobId = kRefreshBackup) {
        const std::string afile = std::to_string(archFileId), copyText = std::to_string(copyId);
        const std::string written = std::to_string(zk::seams::nowSeconds() - daysAgo * kDay);
        long long total = 0;
        for (const MediumChunk& c : chunks) total += c.physicalSize;
        exec("INSERT OR IGNORE INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate, dataArchGrpId) "
             "VALUES (" + std::to_string(jobId) + ", 2, " + std::to_string(kRefreshApp) + ", 1, " + written + ", 1)");
        exec("INSERT OR IGNORE INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) "
             "VALUES (" + afile + ", 'afile" + afile + "', 2, 1, " + std::to_string(kRefreshApp) + ", 1, " +
             std::to_string(jobId) + ", 1)");
        exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, lastChunkNumber, physicalSize, "
             "logicalSize) VALUES (" + afile + ", 2, " + copyText + ", 1, " + std::to_string(chunks.size()) + ", " +
             std::to_string(total) + ", " + std::to_string(total) + ")");
        long long offset = 0;
        for (const MediumChunk& c : chunks) {
            const std::string chunk = std::to_string(c.chunkId), size = std::to_string(c.physicalSize);
            exec("INSERT INTO archChunk (id, quadrelId, volumeId, physicalSize, logicalSize, createTime, writeTime) "
                 "VALUES (" + chunk + ", 2, " + std::to_string(c.volumeId) + ", " + size + ", " + size + ", " +
                 written + ", " + written + ")");
            exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, "
                 "logicalOffset, physicalSize, logicalSize, chunkQuadrelId, jobId) VALUES (" + chunk + ", " + afile +
                 ", 2, " + copyText + ", " + std::to_string(c.chunkNumber) + ", " + std::to_string(offset) + ", " +
                 size + ", " + size + ", 2, " + std::to_string(jobId) + ")");
            offset += c.physicalSize;
        }
    }

    // The copy's retention rule: its data age retentionDays after they were written.
    void agingRule(int retentionDays, int copyId = kSourceCopy) {
        retention::test::insertBasicRule(catalog, {copyId, retentionDays});
    }

    // The media refresh job's task: the policy and the job's copy (0: every
    // media-refresh copy of the policy).
    void refreshJob(int copyId = kSourceCopy, int jobId = kRefreshJob) {
        ASSERT_TRUE(EvTask::seedTaskPolicy(jobId, kPolicy, copyId));
        exec("INSERT OR REPLACE INTO JMAdminJobInfoTable (jobId, quadrelId, opType, servStart, archGrpID, "
             "archGrpCopyID) VALUES (" + std::to_string(jobId) + ", 2, " + std::to_string(kRefreshOpType) + ", " +
             std::to_string(zk::seams::nowSeconds()) + ", 1, " + std::to_string(copyId) + ")");
    }

    // The job's work rows, counted by status (-1: every status) and
    // destination copy (0: every copy).
    int workRows(int status = -1, int destCopy = 0, int jobId = kRefreshJob) {
        return (int)catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE AdminJobId = " +
                                   std::to_string(jobId) + " AND (" + std::to_string(status) + " < 0 OR Status = " +
                                   std::to_string(status) + ") AND (" + std::to_string(destCopy) +
                                   " = 0 OR DestCopyId = " + std::to_string(destCopy) + ")");
    }

    // The media refresh state of a volume (0: not taken up).
    int refreshState(int volumeId) {
        return (int)catalog.scalar("SELECT COALESCE(MAX(Status), 0) FROM archMediaRefreshVolume WHERE VolumeId = " +
                                   std::to_string(volumeId));
    }

    // The chunk close of a refreshed chunk: a new chunk on a volume of the
    // transitive copy holds the data of the archive file's work rows in its
    // logical range, which it marks copied.
    void chunkRefreshed(int archFileId, long long newChunkId, int newVolumeId, long long logicalOffset = 0,
                        long long size = 1000, int transitiveCopyId = kTransitiveCopy) {
        const std::string afile = std::to_string(archFileId), chunk = std::to_string(newChunkId),
                          copyText = std::to_string(transitiveCopyId), sizeText = std::to_string(size);
        exec("INSERT INTO archChunk (id, quadrelId, volumeId, physicalSize, logicalSize) VALUES (" + chunk + ", 2, " +
             std::to_string(newVolumeId) + ", " + sizeText + ", " + sizeText + ")");
        exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, "
             "logicalOffset, physicalSize, logicalSize, chunkQuadrelId) SELECT " + chunk + ", " + afile + ", 2, " +
             copyText + ", COALESCE(MAX(chunkNumber), 0) + 1, " + std::to_string(logicalOffset) + ", " + sizeText +
             ", " + sizeText + ", 2 FROM archChunkMapping WHERE archFileId = " + afile + " AND quadrelId = 2 AND "
             "archCopyId = " + copyText);
        exec("UPDATE ArchChunkToReplicate SET Status = " + std::to_string(workstate::kCopied) +
             ", streamReaderID = 0 WHERE ArchFileId = " + afile + " AND DestCopyId = " + copyText +
             " AND LogicalOffset >= " + std::to_string(logicalOffset) + " AND LogicalOffset + LogicalSize <= " +
             std::to_string(logicalOffset + size));
    }
};

}  // namespace refreshtest
