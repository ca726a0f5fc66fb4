#pragma once
// The fixture of the replication handler's tests: a fresh catalogue with one
// storage policy (1) and its primary copy (10), the zone pinned to UTC, a
// clock the test sets, a run folder of its own (job locks and the machine-wide
// hour stamp live there), log lines at debug level 5 captured, and the rows
// that destination copies, backups, archive files and chunks stand on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "platform/jobs/EvTask.h"
#include "platform/log/LogCapture.h"
#include "platform/seams/Seams.h"
#include "platform/settings/Settings.h"
#include "tests/retention/CopyRows.h"
#include "tests/retention/rules/PinnedTime.h"
#include "tests/support/TestCatalog.h"

namespace replicatetest {

using retention::test::localTime;

constexpr int kPolicy = 1;
constexpr int kPrimary = 10;
constexpr int kSyncCopy = 1, kSelectiveCopy = 2;
constexpr int kDedupeFlag = 0x40000;
constexpr int kAuxCopyJob = 900;
constexpr int kVolume = 500;

// One chunk of an archive file on a copy.
struct ChunkRow {
    long long chunkId;
    int chunkNumber;
    long long physicalSize = 1000;
};

class ReplicateTest : public zk::test::CatalogTest {
protected:
    ReplicateTest() {
        char folder[] = "/tmp/replicaterunXXXXXX";
        m_runFolder = mkdtemp(folder);
        zk::settings::set("Platform", "RUN_DIR", m_runFolder);
        zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", "5");
        zk::settings::resetOnceValues();
        exec("INSERT INTO archGroup (id, name, defaultCopy) VALUES (1, 'SP1', 10)");
        retention::test::insertCalendar(catalog, {});
        copy(kPrimary, kSyncCopy);
        exec("INSERT INTO MMVolume (VolumeId) VALUES (" + std::to_string(kVolume) + ")");
    }
    ~ReplicateTest() override {
        zk::db::faults::clearAll();
        zk::seams::resetAll();
        std::filesystem::remove_all(m_runFolder);
    }

    void exec(const std::string& sql) { ASSERT_EQ(catalog.exec(sql), 0) << sql; }

    // A copy of the policy; source is the copy it copies from (0: none).
    void copy(int id, int type, int source = 0, int flags = 0, int active = 1, int dedupeFlags = 0,
              int storeId = 0) {
        retention::test::insertCopy(catalog, {id, kPolicy, type, flags, active, 0, 1});
        exec("UPDATE archGroupCopy SET name = 'copy" + std::to_string(id) + "', sourceCopyId = " +
             std::to_string(source) + ", dedupeFlags = " + std::to_string(dedupeFlags) +
             ", SIDBStoreId = " + std::to_string(storeId) + " WHERE id = " + std::to_string(id));
    }

    // The auxiliary copy job's task: for the policy and a copy (0: every copy).
    void auxCopyJob(int copyId = 0, int jobId = kAuxCopyJob) {
        ASSERT_TRUE(EvTask::seedTaskPolicy(jobId, kPolicy, copyId));
        exec("INSERT OR REPLACE INTO JMAdminJobInfoTable (jobId, quadrelId, opType, servStart, archGrpID, "
             "archGrpCopyID) VALUES (" + std::to_string(jobId) + ", 2, 37, " +
             std::to_string(zk::seams::nowSeconds()) + ", 1, " + std::to_string(copyId) + ")");
    }

    // A subclient that backs up to the policy.
    void subclient(int appId, int clientId = 2) {
        exec("INSERT OR IGNORE INTO APP_Application (id, clientId, dataArchGrpID) VALUES (" + std::to_string(appId) +
             ", " + std::to_string(clientId) + ", 1)");
    }

    // A finished backup job of a subclient on the primary copy.
    void backup(int jobId, int appId, long long start, int level = 1) {
        const std::string job = std::to_string(jobId);
        exec("INSERT OR IGNORE INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate, dataArchGrpId) "
             "VALUES (" + job + ", 2, " + std::to_string(appId) + ", " + std::to_string(level) + ", " +
             std::to_string(start) + ", 1)");
        onCopy(jobId, appId, kPrimary, 100);
    }
    // The job's data statistics row on a copy: 100 copied (or written), 101 to be copied.
    void onCopy(int jobId, int appId, int copyId, int status) {
        exec("INSERT OR REPLACE INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, appId, "
             "quadrelId) VALUES (" + std::to_string(jobId) + ", 1, " + std::to_string(copyId) + ", 1, " +
             std::to_string(status) + ", " + std::to_string(appId) + ", 2)");
    }

    // Two backups of a subclient on the primary copy the day before: job 100
    // (archive file 1000, chunks 5001 and 5002) and job 101 an hour later
    // (archive file 1001, chunk 5003).
    void twoBackups(int appId) {
        subclient(appId);
        const long long start = localTime(2026, 3, 1, 10);
        backup(100, appId, start);
        backup(101, appId, start + 3600, 2);
        archiveFile(1000, 100, appId, {{5001, 1}, {5002, 2}});
        archiveFile(1001, 101, appId, {{5003, 1}});
    }

    // An archive file of a job with its chunks on a copy (the primary by default).
    void archiveFile(int archFileId, int jobId, int appId, const std::vector<ChunkRow>& chunks,
                     int copyId = kPrimary) {
        const std::string afile = std::to_string(archFileId), copyText = std::to_string(copyId);
        exec("INSERT OR IGNORE INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) "
             "VALUES (" + afile + ", 'afile" + afile + "', 2, 1, " + std::to_string(appId) + ", 1, " +
             std::to_string(jobId) + ", 1)");
        exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, lastChunkNumber, physicalSize) "
             "VALUES (" + afile + ", 2, " + copyText + ", 1, " + std::to_string(chunks.size()) + ", " +
             std::to_string(totalSize(chunks)) + ")");
        for (const ChunkRow& c : chunks) {
            const std::string chunk = std::to_string(c.chunkId), size = std::to_string(c.physicalSize);
            exec("INSERT OR IGNORE INTO archChunk (id, quadrelId, volumeId, physicalSize, logicalSize) VALUES (" +
                 chunk + ", 2, " + std::to_string(kVolume) + ", " + size + ", " + size + ")");
            exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, "
                 "physicalSize, logicalSize, chunkQuadrelId, jobId) VALUES (" + chunk + ", " + afile + ", 2, " +
                 copyText + ", " + std::to_string(c.chunkNumber) + ", " + size + ", " + size + ", 2, " +
                 std::to_string(jobId) + ")");
        }
    }

    // Gives a chunk, its piece of an archive file on a copy and that file copy
    // values that no other of their columns holds, so that a work row that
    // takes one into its neighbour's column shows in kPieceAndChunkColumns.
    void distinctValues(long long chunkId, int archFileId, int copyId) {
        const std::string piece = " WHERE archFileId = " + std::to_string(archFileId) +
                                  " AND archCopyId = " + std::to_string(copyId);
        exec("UPDATE archChunkMapping SET physicalOffset = 21, logicalOffset = 22, physicalSize = 23, "
             "logicalSize = 24, unCompSize = 25" + piece + " AND archChunkId = " + std::to_string(chunkId));
        exec("UPDATE archChunk SET fileMarkerNo = 31, createTime = 32, version = 33, physicalSize = 34, "
             "logicalSize = 35, hwEncKey = 'hw36' WHERE id = " + std::to_string(chunkId));
        exec("UPDATE archFileCopy SET flags = 41, encKeyType = 42, encKey = 'key43'" + piece);
    }
    // A work row's columns that distinctValues sets, in the order of its text:
    // "21:22:23:24:25/41:42/31:32:33:34:35:hw36".
    static constexpr const char* kPieceAndChunkColumns =
        "printf('%s:%s:%s:%s:%s/%s:%s/%s:%s:%s:%s:%s:%s', PhysicalOffset, LogicalOffset, PhysicalSize, LogicalSize, "
        "unCompBytesSize, archFileCopyFlags, encKeyType, fileMarkerNo, chunkCreateTime, chunkVersion, "
        "chunkPhysicalSize, chunkLogicalSize, chunkHwEncKey)";

    // The work rows' columns that they copy from their chunk, piece and file
    // copy, with the chunk's number, the file's last, its policy, the
    // destination stream and the file's key: "<kPieceAndChunkColumns>/1:2:1:0:key43".
    std::string copiedColumns(const std::string& where) {
        return catalog.text(std::string("SELECT group_concat(r, ',') FROM (SELECT ") + kPieceAndChunkColumns +
                            " || printf('/%s:%s:%s:%s:%s', ChunkNumber, lastChunkNumber, ArchGroupId, "
                            "DestStreamNum, archFileEncKey) AS r FROM ArchChunkToReplicate WHERE " + where +
                            " ORDER BY ArchChunkId, DestCopyId)");
    }

    // The job's resource manager reserves a reader's streams on its rows of a
    // destination copy (0: every one): RC ids, media agents, and the reserved status.
    void reserveReader(int readerId, int srcRC, int destRC, int destCopy = 0, int srcMA = 0, int destMA = 0,
                       int jobId = kAuxCopyJob) {
        exec("UPDATE ArchJobStreamStatus SET SrcRCId = " + std::to_string(srcRC) + ", DestRCId = " +
             std::to_string(destRC) + ", SrcMAId = " + std::to_string(srcMA) + ", DestMAId = " +
             std::to_string(destMA) + ", Status = 1 WHERE JobId = " + std::to_string(jobId) +
             " AND StreamReaderId = " + std::to_string(readerId) + " AND (" + std::to_string(destCopy) +
             " = 0 OR DestCopyId = " + std::to_string(destCopy) + ")");
    }

    static long long totalSize(const std::vector<ChunkRow>& chunks) {
        long long total = 0;
        for (const ChunkRow& c : chunks) total += c.physicalSize;
        return total;
    }

    std::string m_runFolder;
    retention::test::PinnedTime time{"UTC", localTime(2026, 3, 2, 12)};
    zk::log::Capture capture;
};

}  // namespace replicatetest
