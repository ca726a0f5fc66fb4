// The road of a dedup-database recovery job, driven through the handler's
// virtual operations as the job-side controller drives it: the store's copy
// and its dedup-synchronisation check, the full-reconstruction check, a first
// batch of volumes that leaves more for the populator service, whose handler
// lists the next batch in another process, readers and their volume ranges,
// volume reports with their events and pending reason, and the completion
// check of a job that skipped aged data.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "catalog/bodies/chunks/ChunkToRecoverDDBStates.h"
#include "catalog/bodies/jobs/WorkJobStatus.h"
#include "platform/jobs/EvTask.h"
#include "platform/process/ZKOnDemandSvcClient.h"
#include "tests/chunkhandlers/recoverreaders/RecoverReadersKit.h"
#include "tests/support/ProcedureStandIn.h"

namespace recovertest {
namespace {

namespace state = archmgr::catalog::chunktorecoverddb;
using zk::db::DBRowValues;
using Args = RuderAdurare::SprellCopyPopulatorArgs;
using ReaderReport = AM_ChunkHandler_VolReportPerReaderStatus;

constexpr int kFirstVolume = 600;
constexpr long long kFirstChunk = 100000;
constexpr int kMediaAgent = 8;
constexpr long long kCompleteWithErrors = 6;

// The hand-out procedure as a join over archive files would give it: every row twice.
zk::db::ProcBody g_realNextChunks = nullptr;
int repeatingNextChunks(zk::db::ProcCall& call) {
    if (const int rc = g_realNextChunks(call)) return rc;
    const std::vector<DBRowValues> rows = call.rows();
    for (const DBRowValues& row : rows) call.yield(row);
    return 0;
}

// The controller's status of a job that finished having skipped data: complete with errors (6).
zk::db::ProcBody g_realJobStatus = nullptr;
int completeWithErrorsStatus(zk::db::ProcCall& call) {
    if (const int rc = g_realJobStatus(call)) return rc;
    DBRowValues& row = call.rows().back();
    if (zk::db::asInt64(row[1]) == archmgr::catalog::workjobstatus::kJobDone && zk::db::asInt64(row[2]) > 0)
        row[1] = kCompleteWithErrors;
    return 0;
}

// One reader's report of the ranges it was handed: every chunk read, except
// those given an error code or a skipped reason.
struct RangeReport {
    std::vector<std::vector<ChunkReportEntry>> chunks;
    std::vector<VolumeReportEntry> volumes;
    ReaderReport entry;
    AM_ChunkHandler_VolReportStatusReq request;
    AM_ChunkHandler_VolReportStatusResp response;

    RangeReport(const AMStreamReaderInfo& reader, const std::map<uint64_t, std::pair<int64_t, uint64_t>>& outcomes) {
        for (const auto& [key, volume] : reader.volumes) {
            std::vector<ChunkReportEntry> list;
            for (const auto& [chunkId, chunk] : volume.chunks) {
                ChunkReportEntry e;
                e.chunkId = static_cast<int64_t>(chunkId);
                e.unCompBytesSize = chunk.logicalSize;
                if (auto it = outcomes.find(chunkId); it != outcomes.end()) {
                    e.errorCode = it->second.first;
                    e.skippedReason = it->second.second;
                    std::snprintf(e.errorString, sizeof e.errorString, "read error <%lld>",
                                  static_cast<long long>(e.errorCode));
                }
                list.push_back(e);
            }
            chunks.push_back(std::move(list));
            VolumeReportEntry v;
            v.volumeId = volume.volumeId;
            v.minChunkId = volume.minChunkId;
            v.maxChunkId = volume.maxChunkId;
            v.chunkQuadrelId = static_cast<uint64_t>(volume.chunkQuadrelId);
            volumes.push_back(v);
        }
        for (size_t i = 0; i < volumes.size(); ++i) {
            volumes[i].chunkCount = static_cast<uint32_t>(chunks[i].size());
            volumes[i].chunkReports = chunks[i].data();
        }
        entry.streamReaderId = static_cast<uint64_t>(reader.streamReaderId);
        entry.copyReport.copyId = static_cast<uint64_t>(reader.srcCopy.copyId);
        entry.copyReport.streamNum = static_cast<uint64_t>(reader.srcCopy.streamNum);
        entry.volumeCount = static_cast<uint32_t>(volumes.size());
        entry.volumeEntries = volumes.empty() ? nullptr : volumes.data();
        request.jobId = kRecoverJob;
        request.opType = 80;
        request.entryCount = 1;
        request.entries = &entry;
    }
    ~RangeReport() { releaseReportEntries(response); }
};

class RecoveryRoad : public RecoverReadersTest {
protected:
    RecoveryRoad() {
        ZKOnDemandSvcClient::reset();
        zk::settings::set("Platform", "HOST_NAME", "cs.example");
        exec("INSERT INTO MMConfigs (name, value) VALUES "
             "('MMCONFIG_DDB_ALLOW_AUTO_FULL_RECON_ON_INVALID_DDBBKPJOB', 1)");
        exec("INSERT INTO MMMountPath (MountPathId, MountPathName) VALUES (44, '/mnt/p44')");
        exec("INSERT INTO APP_Client (id, name) VALUES (8, 'ma-src')");
    }
    ~RecoveryRoad() override {
        ZKOnDemandSvcClient::reset();
        zk::settings::erase("Platform", "HOST_NAME");
    }

    // A chunk written to a volume after the first batch listed it.
    void laterChunk(long long chunkId, int volumeId) {
        exec("INSERT INTO archChunk (id, quadrelId, volumeId, physicalSize, logicalSize) VALUES (" +
             std::to_string(chunkId) + ", 2, " + std::to_string(volumeId) + ", 1000, 1000)");
        exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, "
             "physicalSize, logicalSize, chunkQuadrelId, jobId) VALUES (" + std::to_string(chunkId) + ", " +
             std::to_string(kStoreArchiveFile) + ", 2, 20, 9, 1000, 1000, 2, " + std::to_string(kStoreBackup) + ")");
    }
    int reconstructionFlags() const {
        int flags = -1;
        EvTask::getOptionInt(kRecoverJob, 0x05910693, flags);  // the reconstruction flags
        return flags;
    }
    std::vector<zk::log::Event> criticalEvents() const {
        std::vector<zk::log::Event> out;
        for (const auto& e : capture.events())
            if (e.severity == "Critical") out.push_back(e);
        return out;
    }
    // The populator service's handler, in a process of its own, lists the next batch.
    void populatorListsTheNextBatch(const std::string& arguments) {
        Args received;
        ASSERT_EQ(received.unserialize(arguments), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AMChunkRecoverDDBHandler service;
            _exit(service.initializeFromPopulator(received) && !service.getMoreBatchesToPopulate() ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    ReaderHandler road;
    AMChunkHandler& job = road;
};

TEST_F(RecoveryRoad, AJobRebuildsTheStoreFromTheVolumesOfItsCopy) {
    // More volumes on the store's copy than one batch lists; sub-store 1 has
    // no backup of its database, so the job becomes a full reconstruction.
    volumesOnDedupCopy(kFirstVolume, state::kVolumesPerBatch + 1, kFirstChunk, 44);
    corruptedSubStores({1, 2}, {0, 0});
    ASSERT_TRUE(job.initialize(kRecoverJob, 0, 0, kRecoverOpType, true));
    EXPECT_EQ(road.sourceStoreId(), kStore);
    EXPECT_EQ(road.copyInfoMap().count(kDedupCopy), 1u);
    EXPECT_EQ(reconstructionFlags() & 0x1, 1);  // a full reconstruction
    EXPECT_EQ(workRows(), state::kVolumesPerBatch);
    EXPECT_FALSE(road.isInitialized());
    EXPECT_TRUE(job.getMoreBatchesToPopulate());
    const auto launches = ZKOnDemandSvcClient::launches();
    ASSERT_EQ(launches.size(), 1u);

    // Chunks written later to the first volume join the next batch: that
    // volume is read in two ranges.
    laterChunk(kFirstChunk + 900, kFirstVolume);
    laterChunk(kFirstChunk + 901, kFirstVolume);
    populatorListsTheNextBatch(launches[0].arguments);
    EXPECT_EQ(workRows(state::kWaiting), state::kVolumesPerBatch + 3);

    // Two readers, reserved by the job's resource manager.
    ASSERT_TRUE(job.isNewStreamReaderPossible(kRecoverJob));
    ASSERT_TRUE(job.createNewReaders(kRecoverJob, 4, false));
    EXPECT_EQ(readers(), "1:20,2:20");
    reserve(1, 70, kMediaAgent);
    reserve(2, 71, kMediaAgent);
    std::map<int, AMStreamReaderInfo> allocated;
    ASSERT_TRUE(job.getAllocatedResourcesForMA(kRecoverJob, allocated));
    ASSERT_EQ(allocated.size(), 2u);
    std::map<int, std::string> agents;
    ASSERT_TRUE(job.getSourceMediaAgentListByJob(kRecoverJob, 0, agents));
    EXPECT_EQ(agents, (std::map<int, std::string>{{kMediaAgent, "ma-src"}}));

    // Reader 1 starts on the first segment, reader 2 on the second, where the
    // first volume's later chunks lie (each given twice by the procedure).
    g_realNextChunks = zk::db::findProcedure("AMChunkRecoverDDBGetNextChunks");
    zk::test::ProcedureStandIn repeating("AMChunkRecoverDDBGetNextChunks", &repeatingNextChunks);
    AMStreamReaderInfo first, second;
    ASSERT_TRUE(job.getNextChunks(kRecoverJob, 1, 0, 0, first));
    ASSERT_TRUE(job.getNextChunks(kRecoverJob, 2, 0, 0, second));
    ASSERT_EQ(first.volumes.size(), 1u);
    ASSERT_EQ(second.volumes.size(), 1u);
    const AMVolumeInfo& firstRange = first.volumes.begin()->second;
    const AMVolumeInfo& laterRange = second.volumes.begin()->second;
    EXPECT_EQ(first.volumes.begin()->first, (AMStreamReaderInfo::VolumeKey{kFirstVolume, kFirstChunk}));
    EXPECT_EQ(second.volumes.begin()->first, (AMStreamReaderInfo::VolumeKey{kFirstVolume, kFirstChunk + 900}));
    EXPECT_EQ(firstRange.chunks.size(), 1u);
    EXPECT_EQ(laterRange.chunks.size(), 2u) << "repeated chunks are kept once";
    EXPECT_EQ(laterRange.maxChunkId, kFirstChunk + 901);
    EXPECT_EQ(laterRange.mountPathId, 44);

    // Reader 2 fails one chunk and skips the other as aged: an event, the
    // job's pending reason, the medium's names in the reply.
    RangeReport failed(second, {{kFirstChunk + 900, {30032, 0}}, {kFirstChunk + 901, {0, state::kAgedOnCopy}}});
    ASSERT_TRUE(job.reportStatus(&failed.request, &failed.response));
    EXPECT_EQ(failed.entry.status, 0u);
    ASSERT_EQ(criticalEvents().size(), 1u);
    EXPECT_EQ(criticalEvents()[0].messageId, 0x0D0000B6);
    EXPECT_EQ(criticalEvents()[0].args[7].bytes, "read error <30032>");
    EXPECT_EQ(catalog.scalar("SELECT pendingCause FROM JMJobInfo WHERE jobId = 970"), 0x0D0000B6);
    EXPECT_STREQ(failed.response.entries[0].copyReport.mountPathName, "/mnt/p44");
    EXPECT_STREQ(failed.response.entries[0].copyReport.mediaAgentName, "ma-src");

    // The readers go on until no range is left; the failed chunk is read again.
    int status = 0;
    ASSERT_TRUE(job.checkForJobCompletion(status, false, false));
    EXPECT_EQ(status, archmgr::catalog::workjobstatus::kWorkRemains);
    int ranges = 1;  // reader 2's first, reported above
    for (auto [readerId, reader] : {std::pair{1, first}, std::pair{2, AMStreamReaderInfo()}}) {
        if (reader.volumes.empty()) {
            ASSERT_TRUE(job.getNextChunks(kRecoverJob, readerId, 0, 0, reader));
        }
        for (; !reader.volumes.empty(); ++ranges) {
            RangeReport read(reader, {});
            ASSERT_TRUE(job.reportStatus(&read.request, &read.response));
            ASSERT_EQ(read.entry.status, 0u);
            ASSERT_TRUE(job.getNextChunks(kRecoverJob, readerId, 0, 0, reader));
        }
    }
    EXPECT_EQ(ranges, state::kVolumesPerBatch + 3) << "every volume once, the first twice, the failed range again";
    EXPECT_EQ(workRows(state::kDone), state::kVolumesPerBatch + 2);
    EXPECT_EQ(workRows(state::kSkipped), 1);

    // Finished, having skipped aged data: complete with errors, and its event.
    g_realJobStatus = zk::db::findProcedure("archChunkToRecoverDDBGetJobStatus");
    zk::test::ProcedureStandIn completeWithErrors("archChunkToRecoverDDBGetJobStatus", &completeWithErrorsStatus);
    ASSERT_TRUE(job.checkForJobCompletion(status, false, true));
    EXPECT_EQ(status, kCompleteWithErrors);
    EXPECT_EQ(job.getJobStatus(), kCompleteWithErrors);
    EXPECT_EQ(road.messageId(), AMChunkRecoverDDBHandler::kSkippedAgedDataEvent);
    ASSERT_EQ(criticalEvents().size(), 2u);
    EXPECT_EQ(criticalEvents()[1].messageId, AMChunkRecoverDDBHandler::kSkippedAgedDataEvent);
    long long total = -1, processed = -1, toProcess = -1;
    ASSERT_TRUE(job.getJobProgress(kRecoverJob, 0, total, processed, toProcess));
    EXPECT_EQ(toProcess, 0);
}

}  // namespace
}  // namespace recovertest
