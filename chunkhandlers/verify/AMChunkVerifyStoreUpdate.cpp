// Dedup-store progress in a verification job's chunk reports (entries of type
// 8): the store's engine says how far the verification of its database has
// come, which the catalogue records as the store's verify time; for a
// defragmentation, how far its compaction has come, which goes to the job's
// options, and once it is complete the store is marked as having had its
// orphan chunks listed. A pass that fails anywhere is run again after a
// pause, still under the job lock of the report.
#include <string>

#include "Db/Proc/archChunkToVerifyIsOrphanChunkPruningAllowed.h"
#include "Db/Proc/archChunkToVerifyUpdateOCLFlag.h"
#include "Db/Proc/archChunkToVerifyUpdateVerifyTimeOnStore.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RetryRule.h"
#include "catalog/values/VerifyStorePhases.h"
#include "chunkhandlers/base/ChunkReportAnswers.h"
#include "chunkhandlers/verify/AMChunkVerifyHandler.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"
#include "platform/mm/CSIDBClientApi.h"
#include "platform/seams/Seams.h"

namespace {

using ChunkReport = AM_ChunkHandler_ChunkReportStatus;

using archmgr::catalog::values::kFirstPhase;
using archmgr::catalog::values::kLastPhase;
// Phases whose progress moves the store's verify time.
constexpr int kLastVerifyTimePhase = 2;
// The phase from which compaction is reported, with and without orphan-chunk pruning.
constexpr int kCompactionPhase = 1, kPrunedCompactionPhase = 3;
constexpr int kInvalidPhaseAnswer = -2;
// Orphan-chunk listing flags of the entry: no compaction step; mark the store once compacted.
constexpr int kOclSkipsCompaction = 0x1;
constexpr int kOclMarksStore = 0x2;
// Error code and entry status of a failed call of the store's engine.
constexpr int kStoreError = 0x10000000;
// The job option of the chunks to be compacted.
constexpr int kCompactableChunksOption = 54;
constexpr const char* kCompactableChunksName =
    "Total number of objects to be Defragmented on MountPath(s) for Deduplication Database";
// Compaction counts as complete at this share of the chunks, or with this few left to do.
constexpr double kCompactedShare = 0.9;
constexpr unsigned long long kFewChunks = 9;
// The pause after a failed pass: a base and a random spread, in milliseconds.
constexpr uint64_t kPauseBaseMs = 10000, kPauseSpreadMs = 5000;

bool compactionComplete(unsigned long long toBeCompacted, unsigned long long compacted) {
    return toBeCompacted == 0 || toBeCompacted == compacted ||
           static_cast<double>(compacted) >= kCompactedShare * static_cast<double>(toBeCompacted) ||
           toBeCompacted <= kFewChunks;
}

}  // namespace

bool AMChunkVerifyHandler::handleUpdateReportStatus(unsigned long jobId, ChunkReport* requestEntry,
                                                    ChunkReport* responseEntry) {
    copyReportHeader(requestEntry->copyReports[0], responseEntry->copyReports[0]);
    // The entry's status carries the store and its deployment field the
    // verification kind bits. A job too wide for its column has no store
    // progress (the report's lock refuses it before).
    const auto job = amhx::column32(jobId);
    const uint64_t kindWord = requestEntry->chunkQuadrelId;
    const StoreProgress progress{static_cast<int>(static_cast<int32_t>(requestEntry->status)), requestEntry->updateKind,
                                 static_cast<int>(requestEntry->updateFlags), static_cast<int>(kindWord),
                                 job.value_or(0)};
    setErrorCode(0);
    if (!job || progress.phase < kFirstPhase || progress.phase > kLastPhase || progress.storeId <= 0) return true;
    int passes = 0, bound = -1;
    for (;;) {
        runStoreProgressPass(progress, *responseEntry);
        ++passes;
        if (getErrorCode() == 0) break;
        if (bound < 0) bound = amhx::getArchiveDBMaxRetryTimes();
        zk::seams::sleepMillis(kPauseBaseMs + zk::seams::randomDraw() % kPauseSpreadMs);
        if (passes > bound) break;
    }
    return getErrorCode() == 0;
}

void AMChunkVerifyHandler::runStoreProgressPass(const StoreProgress& progress, ChunkReport& answer) {
    m_messageContainer.SetMessageID(0, true);
    setErrorCode(0);
    answer.status = 0;
    const std::string tag = logTag("handleUpdateReportStatus");
    EvDebug* log = getDebugHandler();
    CSIDBClientApi store(nullptr);
    if (const int rc = store.InitializeByEngineId(progress.storeId)) {
        log->DebugJob(tag.c_str(), progress.jobId,
                      "Unable to get configuration information for SIDB, StoreID[%d], Err[%s]", progress.storeId,
                      store.GetErrorString(rc).c_str());
        return failStoreProgress(answer, kStoreError);
    }
    if (const int rc = store.ConnectGroup(0)) {
        log->DebugJob(tag.c_str(), progress.jobId, "Cannot to connect to SIDB, StoreID [%d], Err [%s]",
                      progress.storeId, store.GetErrorString(rc).c_str());
        return failStoreProgress(answer, kStoreError);
    }
    unsigned long long maxChunkId = 0, secondValue = 0;
    int thirdValue = 0;
    if (const int rc = store.GetDVMaxChunkIdVerified(maxChunkId, secondValue, thirdValue)) {
        log->DebugJob(tag.c_str(), progress.jobId,
                      "Failed to get max chunk id verified by SIDB StoreID [%d] in DV2 job, Ret [%d]", progress.storeId,
                      rc);
        failStoreProgress(answer, kStoreError);
    } else {
        log->DebugJobLvl(tag.c_str(), kDebugDetail, progress.jobId,
                         "Max Chunk id [%lld] verified by SIDB StoreID [%d] in DV2 job",
                         static_cast<long long>(maxChunkId), progress.storeId);
        if (progress.phase <= kLastVerifyTimePhase)
            updateStoreVerifyTime(progress, static_cast<long long>(maxChunkId), thirdValue, answer);
    }
    const int compactionPhase = orphanChunkPruningAllowed(progress) ? kPrunedCompactionPhase : kCompactionPhase;
    if ((progress.kindBits & kDefragmentation) && progress.phase >= compactionPhase &&
        !(progress.oclFlags & kOclSkipsCompaction))
        reportCompaction(progress, compactionPhase, store, answer);
}

void AMChunkVerifyHandler::failStoreProgress(ChunkReport& answer, int errorCode) {
    m_messageContainer.SetMessageID(kDatabaseErrorMessage, true);
    setErrorCode(errorCode);
    answer.status = static_cast<uint32_t>(errorCode);
}

void AMChunkVerifyHandler::updateStoreVerifyTime(const StoreProgress& progress, long long maxChunkId, int storePhase,
                                                 ChunkReport& answer) {
    const std::string tag = logTag("handleUpdateReportStatus");
    ArchChunkToVerifyUpdateVerifyTimeOnStore procedure(nullptr);
    procedure.setValues(progress.jobId, storePhase);
    const int rc = getOneRow(procedure, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        getDebugHandler()->DebugJob(tag.c_str(), progress.jobId,
                                    "Unable to update verify time on store [%d] MaxChunkId [%lld]: %s",
                                    progress.storeId, maxChunkId, procedure.getErrorStr(rc));
        return failStoreProgress(answer, kDatabaseErrorCode);
    }
    if (procedure.getDataPtr()->retVal == kInvalidPhaseAnswer) {
        getDebugHandler()->DebugJob(
            tag.c_str(), progress.jobId,
            "Unable to update verify time on store [%d] MaxChunkId [%lld], due to invalid phase number [%d]",
            progress.storeId, maxChunkId, progress.phase);
        failStoreProgress(answer, kDatabaseErrorCode);
    }
}

// Asked only when the entry carries orphan-chunk listing flags; a failure to
// learn it counts as not allowed.
bool AMChunkVerifyHandler::orphanChunkPruningAllowed(const StoreProgress& progress) {
    if (progress.oclFlags <= 0) return false;
    ArchChunkToVerifyIsOrphanChunkPruningAllowed pruning(nullptr);
    pruning.setValues(progress.storeId, progress.jobId);
    return getOneRow(pruning, false, -1, 0) == zk::db::DB_OK && pruning.getDataPtr()->o_allowed > 0;
}

void AMChunkVerifyHandler::reportCompaction(const StoreProgress& progress, int compactionPhase, CSIDBClientApi& store,
                                            ChunkReport& answer) {
    const std::string tag = logTag("handleUpdateReportStatus");
    EvDebug* log = getDebugHandler();
    unsigned long long toBeCompacted = 0, compacted = 0, withDataGain = 0;
    if (const int rc = store.GetCompactionProgress(toBeCompacted, compacted, withDataGain)) {
        log->DebugJob(tag.c_str(), progress.jobId,
                      "Failed to get compactable chunks count from SIDB StoreID [%d] in DV2 job, Ret [%d]",
                      progress.storeId, rc);
        return failStoreProgress(answer, kStoreError);
    }
    const long long toDo = static_cast<long long>(toBeCompacted);
    if (progress.phase == compactionPhase) {
        log->DebugJob(tag.c_str(), progress.jobId, "[%lld] chunks can be compactable on SIDB StoreID [%d] in DV2 job",
                      toDo, progress.storeId);
        ZKManageDBForJM jobs(nullptr);
        if (!jobs.insertJobOptions(kLocalDeployment, static_cast<unsigned long>(progress.jobId),
                                   kCompactableChunksOption, kCompactableChunksName, toDo, "", true)) {
            log->DebugJob(tag.c_str(), progress.jobId,
                          "Unable to save compactable chunks count [%lld] for store [%d] into job options", toDo,
                          progress.storeId);
            failStoreProgress(answer, kDatabaseErrorCode);
        }
        return;
    }
    log->DebugJob(tag.c_str(), progress.jobId,
                  "Total chunks to be compacted [%lld], Total chunks compacted [%lld], Total chunks with data gain "
                  "[%llu] on SIDB StoreID [%d] in DV2 job",
                  toDo, static_cast<long long>(compacted), withDataGain, progress.storeId);
    if ((progress.oclFlags & kOclMarksStore) && compactionComplete(toBeCompacted, compacted))
        markOrphanChunksListed(progress, answer);
}

void AMChunkVerifyHandler::markOrphanChunksListed(const StoreProgress& progress, ChunkReport& answer) {
    const std::string tag = logTag("handleUpdateReportStatus");
    ArchChunkToVerifyUpdateOCLFlag procedure(nullptr);
    procedure.setValues(progress.storeId);
    const int rc = getOneRow(procedure, false, -1, 0);
    if (rc == zk::db::DB_NO_DATA || (rc == zk::db::DB_OK && procedure.getDataPtr()->o_retValue == 0)) return;
    if (rc == zk::db::DB_OK)
        getDebugHandler()->DebugJob(tag.c_str(), progress.jobId,
                                    "Failed to update OCL flags on [ArchChunkToVerifyUpdateOCLFlag]. RetValue [%d]",
                                    procedure.getDataPtr()->o_retValue);
    else
        getDebugHandler()->DebugJob(tag.c_str(), progress.jobId,
                                    "Failed to update OCL flags [ArchChunkToVerifyUpdateOCLFlag]. Error [%d]", rc);
    failStoreProgress(answer, kDatabaseErrorCode);
}
