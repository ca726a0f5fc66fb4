// An auxiliary copy end to end on a fresh catalogue: a backup written to the
// primary copy through the service object, selected for an encrypted
// secondary copy, then copied by a replication job whose controller the test
// plays (initialisation, the reader check, a reader with its reservations,
// next chunks until none remain) together with the destination media agent,
// which commits the copied chunks through the service object and reports one
// as failed. The job ends complete, marked copied on the secondary copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "chunkhandlers/base/AMChunkReportRecords.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/base/LocalDeployment.h"
#include "platform/jobs/EvTask.h"
#include "platform/seams/Seams.h"
#include "programs/road/RoadRun.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "tests/chunkhandlers/road/DestinationAgent.h"
#include "tests/road/RoadTestKit.h"
#include "tests/support/OwnSql.h"

namespace replicateroad {
namespace {

constexpr int kPolicy = static_cast<int>(road::kPlain.policy);
constexpr int kPrimary = static_cast<int>(road::kPlain.copy);
constexpr int kSecondary = 14;
constexpr int kAuxCopyJob = 900;
constexpr uint64_t kDestVolume = 11401;
constexpr int kMediaAgent = static_cast<int>(road::kMediaAgent);
constexpr int kStoreNewKeys = 0x800000;  // copy flag: the copy gets data keys of its own
constexpr int kArchiveFiles = 2, kChunks = 3;
constexpr long long kChunkBytes = 1 << 16;
// Job statuses of the completion check.
constexpr int kRunning = 3, kComplete = 4;
// The status at which a reader can be started.
constexpr int kReaderPossible = 8;

class AuxCopyRoad : public roadtest::RoadFolder {
protected:
    void SetUp() override {
        RoadFolder::SetUp();
        zk::settings::set("Platform", "RUN_DIR", folder + "/run");
        zk::seams::setSleeper([](uint64_t) {});
    }
    void TearDown() override {
        zk::seams::resetAll();
        RoadFolder::TearDown();
    }

    void sql(const std::string& statement) {
        std::string error;
        ASSERT_EQ(zk::test::execStatement(nullptr, statement, {}, &error), 0) << statement << ": " << error;
    }

    // The backup of the plain policy's primary copy, written through the service object.
    road::Outcome backup() {
        road::Plan plan;
        plan.catalogPath = catalogPath;
        plan.archiveFiles = kArchiveFiles;
        plan.chunks = kChunks;
        plan.chunkBytes = kChunkBytes;
        plan.progress = false;
        road::Outcome outcome;
        EXPECT_EQ(road::runRoad(plan, outcome), 0) << outcome.failure;
        return outcome;
    }

    // A synchronous secondary copy of the policy that encrypts under the
    // built-in key provider, with a data path and a volume on the road's media agent.
    void secondaryCopy() {
        sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive, type, flags, encType, encKeyLen)"
            " VALUES (14, 10, 2, 'secondary', 1, 1, " + std::to_string(kStoreNewKeys) + ", 3, 256)");
        sql("INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag, SpareGroupId)"
            " VALUES (48, 14, 42, 20, 1, 0)");
        sql("INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (1401, 42)");
        sql("INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, MediaGroupId) VALUES (11401, 'road-secondary', 60,"
            " 1401)");
        sql("INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES (10, 14, 1, 1401)");
        ArchiveManagerHX library(nullptr);
        ASSERT_EQ(library.setRsaPairForCopy(kSecondary, "builtin", nullptr), 0u);
    }

    // The job control at the end of the backup: its statistics on the primary
    // copy, then its selection for the secondary copies.
    void backupFinished(long long jobId, long long start) {
        const std::string job = std::to_string(jobId);
        sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate, dataArchGrpId) VALUES (" + job +
            ", 2, 50, 1, " + std::to_string(start) + ", 10)");
        sql("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, opType, status, appId, quadrelId)"
            " VALUES (" + job + ", 10, 11, 1, 4, 100, 50, 2)");
        AuxCopyPruneManager selection;
        ASSERT_EQ(selection.selectJobForAuxCopy(static_cast<int>(jobId), 50, 33, static_cast<int>(start), 1, 0,
                                                nullptr),
                  0);
    }

    // The auxiliary copy job of the policy's secondary copy, as the job
    // controller starts it: its task, its record, and the copy's jobs to be
    // copied claimed for it.
    void auxCopyJob() {
        ASSERT_TRUE(EvTask::seedTaskPolicy(kAuxCopyJob, kPolicy, kSecondary));
        sql("INSERT INTO JMAdminJobInfoTable (jobId, quadrelId, opType, servStart, archGrpID, archGrpCopyID) VALUES"
            " (900, 2, 37, " + std::to_string(zk::seams::nowSeconds()) + ", 10, 14)");
        AuxCopyPruneManager jobs;
        ASSERT_EQ(jobs.setAuxCopyJobId(kAuxCopyJob, kSecondary, nullptr), 0);
    }

    // The job's resource manager reserves the reader's streams on the road's media agent.
    void reserve(int readerId) {
        sql("UPDATE ArchJobStreamStatus SET SrcRCId = 9001, DestRCId = 9002, SrcMAId = 20, DestMAId = 20,"
            " SrcDrivePoolId = 42, DestDrivePoolId = 42, Status = 1 WHERE JobId = 900 AND StreamReaderId = " +
            std::to_string(readerId));
        sql("INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID) VALUES (90001, 900, 1, 9001),"
            " (90002, 900, 1, 9002)");
    }

    std::string jobStatusOnSecondary(uint64_t backupJob) const {
        return std::to_string(scalar("SELECT status FROM JMJobDataStats WHERE jobId = " + std::to_string(backupJob) +
                                     " AND archGrpCopyId = 14"));
    }
};

// The failure report of a chunk on the destination copy.
struct FailureReport {
    AM_ChunkHandler_CopyStreamReport110Msg sides[2];
    AM_ChunkHandler_ChunkReportStatus entry;
    AM_ChunkHandler_ReportStatus110Req request;
    AM_ChunkHandler_ReportStatus110Resp response;

    FailureReport(int readerId, int64_t chunkId) {
        sides[0].copyId = kPrimary;
        sides[1].copyId = kSecondary;
        sides[1].failureValue1 = 1;
        std::snprintf(sides[1].errorString, sizeof sides[1].errorString, "write error");
        entry.chunkId = static_cast<uint64_t>(chunkId);
        entry.chunkQuadrelId = kLocalDeployment;
        entry.reportType = AM_ChunkHandler_ChunkReportStatus::kFailure;
        entry.copyReportCount = 2;
        entry.copyReports = sides;
        request.jobId = kAuxCopyJob;
        request.opType = 37;
        request.streamReaderId = static_cast<uint64_t>(readerId);
        request.entryCount = 1;
        request.entries = &entry;
    }
    ~FailureReport() { releaseReportEntries(response); }
};

TEST_F(AuxCopyRoad, ABackupIsCopiedToAnEncryptedSecondaryCopy) {
    const road::Outcome written = backup();
    ASSERT_TRUE(written.failure.empty());
    const uint64_t backupJob = written.jobs.backupJob;
    secondaryCopy();
    backupFinished(static_cast<long long>(backupJob), zk::seams::nowSeconds() - 3600);
    EXPECT_EQ(jobStatusOnSecondary(backupJob), "101");
    auxCopyJob();

    AMChunkReplicateHandler handler;
    ASSERT_TRUE(handler.initialize(kAuxCopyJob, 0, 0, ZKOpType{37}, true));
    const long long chunks = kArchiveFiles * kChunks;
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE AdminJobId = 900 AND DestCopyId = 14"), chunks);
    int status = 0;
    ASSERT_TRUE(handler.isNewStreamReaderPossibleForJM(kAuxCopyJob, false, status));
    EXPECT_EQ(status, kReaderPossible);

    ASSERT_TRUE(handler.createNewReaders(kAuxCopyJob, 1, false));
    const int readerId =
        static_cast<int>(scalar("SELECT MIN(StreamReaderId) FROM ArchJobStreamStatus WHERE JobId = 900"));
    ASSERT_GT(readerId, 0);
    reserve(readerId);
    std::map<int, AMStreamReaderInfo> readers;
    ASSERT_TRUE(handler.getAllocatedResources(kAuxCopyJob, readers));
    ASSERT_EQ(readers.count(readerId), 1u);
    EXPECT_EQ(readers[readerId].srcCopy.copyId, kPrimary);
    EXPECT_EQ(readers[readerId].destCopies.count(kSecondary), 1u);
    std::map<int, std::string> agents;
    EXPECT_TRUE(handler.getDestinationMediaAgentListByJob(kAuxCopyJob, 0, agents));
    EXPECT_EQ(agents, (std::map<int, std::string>{{kMediaAgent, road::kMediaAgentName}}));

    // The reader copies until no chunk is left; the last chunk of the first
    // archive file fails once on the destination and is handed out again.
    DestinationAgent destination(road::kPlain.policy, kSecondary, kDestVolume, kAuxCopyJob);
    std::map<int64_t, int> handedOut;
    int64_t failedChunk = 0;
    long long committed = 0;
    for (int call = 0; call < 4 * chunks; ++call) {
        AMStreamReaderInfo reader;
        ASSERT_TRUE(handler.getNextChunks(kAuxCopyJob, readerId, 0, 0, reader)) << "call " << call;
        if (reader.chunks.empty()) break;
        for (const auto& [key, chunk] : reader.chunks) {
            ++handedOut[chunk.archChunkId];
            const AMArchFileInfo& file = chunk.archFiles.begin()->second;
            if (failedChunk == 0 && file.chunkNumber == file.lastChunkNumber) {
                failedChunk = chunk.archChunkId;
                FailureReport report(readerId, failedChunk);
                ASSERT_TRUE(handler.reportStatus(&report.request, &report.response));
                EXPECT_EQ(scalar("SELECT MAX(Status) FROM ArchChunkToReplicate WHERE AdminJobId = 900"
                                 " AND ArchChunkId = " + std::to_string(failedChunk)),
                          3);
                continue;
            }
            ASSERT_EQ(destination.write(chunk), "") << "chunk " << chunk.archChunkId;
            ++committed;
        }
        ASSERT_TRUE(handler.checkForJobCompletion(status, false, false));
        EXPECT_EQ(status, committed == chunks ? kComplete : kRunning) << committed << " chunks committed";
    }
    ASSERT_NE(failedChunk, 0);
    EXPECT_EQ(handedOut.size(), static_cast<size_t>(chunks));
    for (const auto& [chunkId, times] : handedOut) EXPECT_EQ(times, chunkId == failedChunk ? 2 : 1) << chunkId;
    EXPECT_EQ(destination.finalized().size(), static_cast<size_t>(kArchiveFiles));

    long long total = 0, processed = 0, left = 0;
    EXPECT_TRUE(handler.getJobProgress(kAuxCopyJob, 0, total, processed, left));
    EXPECT_EQ(total, chunks * kChunkBytes);
    EXPECT_EQ(processed, total);
    EXPECT_EQ(left, 0);

    ASSERT_TRUE(handler.checkForJobCompletion(status, false, false));
    EXPECT_EQ(status, kComplete);
    handler.updateOnAttemptEnd(ZKJobStatus{1}, static_cast<long>(zk::seams::nowSeconds()));
    EXPECT_EQ(handler.getErrorCode(), 0);

    // Copied: the job on the secondary copy, and each archive file whole there under a key of the copy's own.
    EXPECT_EQ(jobStatusOnSecondary(backupJob), "100");
    const std::string onSecondary = " FROM archFileCopy FC JOIN archFile F ON F.id = FC.archFileId WHERE F.jobId = " +
                                    std::to_string(backupJob) + " AND FC.archCopyId = 14";
    EXPECT_EQ(scalar("SELECT COUNT(*)" + onSecondary + " AND FC.isValid = 1 AND FC.lastChunkNumber = " +
                     std::to_string(kChunks) + " AND FC.physicalSize = " + std::to_string(kChunks * kChunkBytes)),
              kArchiveFiles);
    EXPECT_EQ(scalar("SELECT COUNT(*)" + onSecondary + " AND FC.encKey <> '' AND (FC.encRSA & 2) <> 0"),
              kArchiveFiles);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM archChunkMapping M JOIN archFile F ON F.id = M.archFileId WHERE F.jobId = " +
                     std::to_string(backupJob) + " AND M.archCopyId = 14"),
              chunks);
}

}  // namespace
}  // namespace replicateroad
