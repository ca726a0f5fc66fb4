// A replication job's set-up: initialize turns an attempt into work (copy
// levels, sealing, the to-be-copied marks, selection of archive files,
// population of chunks, the hand-off of further batches), and repopulate runs
// selection and population again while the job runs.
#include "Db/Proc/SelectLastFullForAuxCopy.h"
#include "Db/Proc/archGetCopyProperties.h"
#include "Db/Tbl/archAddToBeCopiedAfilesBatchDetails.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/MMConfigSetting.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "chunkhandlers/replicate/ReplicateCopyLevels.h"
#include "chunkhandlers/replicate/ReplicateCopyProperties.h"
#include "platform/db/DBtable.h"
#include "platform/jobs/StatsDBModifiedTime.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"
#include "platform/seams/Seams.h"
#include "platform/settings/ZKPlatformInfo.h"
#include "retention/LocalTime.h"
#include "retention/prune/AuxCopyPruneManager.h"

namespace {

constexpr int kLeftOut = -1;

int64_t currentMinuteStart() { return amhx::retention::localMinuteStart(zk::seams::nowSeconds()); }

// The to-be-copied marks brought up to date for the start of a local minute.
bool marksUpdated(int64_t minuteStart) {
    AuxCopyPruneManager manager;
    return manager.updateLastFullOfPeriod(minuteStart) == 0;
}

bool pickArchiveFilesInBatches() {
    unsigned long long inBatches = 0;
    ZKPlatformInfo().getNumber("RuderAdurare", "AUXCOPY_PICK_AFILES_IN_BATCHES", &inBatches);
    return inBatches != 0;
}

int jobsPerBatch() {
    const int configured = getMMConfig(MMConfigSetting::MaxNumberOfJobsPerBatch);
    return configured > 0 ? configured : mmConfigDefault(MMConfigSetting::MaxNumberOfJobsPerBatch);
}

}  // namespace

bool AMChunkReplicateHandler::initialize(int jobId, int initArg2, int initArg3, ZKOpType opType, bool newAttempt) {
    if (!AMChunkHandler::initialize(jobId, initArg2, initArg3, opType, true)) return false;
    CopyList copies = levelledCopyList();
    if (!sealActiveDedupStore(copies)) return false;
    if (newAttempt && !prepareNewAttempt(copies)) return false;
    if (m_moreBatchesToPopulate) {
        getDebugHandler()->DebugJob(logTag("initialize").c_str(), m_jobId, "More Batches to Process");
        if (submitODSRequestForPopulator().IsError()) return false;
    } else {
        m_isInitialized = true;
    }
    removeUnreservedReaders(jobId, nullptr);
    return true;
}

AMChunkReplicateHandler::CopyList AMChunkReplicateHandler::levelledCopyList() {
    const amhx::chunkhandlers::LevelPasses levels = amhx::chunkhandlers::resolveCopyLevels(m_copyInfoMap);
    if (levels.picksNewBackupData) m_copyPicksNewBackupData = true;
    return amhx::chunkhandlers::copiesByLevel(m_copyInfoMap, levels.passes);
}

// A third argument of initialize that is not 0 populates from what an earlier
// selection left, without marking or selecting again.
bool AMChunkReplicateHandler::prepareNewAttempt(CopyList& copies) {
    if (m_initArg3 == 0 && !selectForNewAttempt(copies)) return false;
    if (!addSnapDataSet()) return false;
    return setChunksToReplicate(copies, true, false);
}

bool AMChunkReplicateHandler::selectForNewAttempt(CopyList& copies) {
    if (!marksUpdated(currentMinuteStart())) return false;
    if (m_pickLatestFullJobs && !selectLatestJobs(copies)) return false;
    return selectArchiveFiles(copies, false, false, logTag("initialize"));
}

bool AMChunkReplicateHandler::selectArchiveFiles(CopyList& copies, bool repopulating, bool newBackupJobsOnly,
                                                 const std::string& tag) {
    EvDebug* log = getDebugHandler();
    if (pickArchiveFilesInBatches()) {
        log->DebugJobLvl(tag.c_str(), kDebugAlways, m_jobId, "Job option: Pick ArchFIles in Batches");
        // The batch size is only reported: the batched selection takes its own.
        if (!repopulating)
            log->DebugJob(tag.c_str(), m_jobId, "Configured number of jobs per batch: %d", jobsPerBatch());
        if (populateToBeReplicatedArchFilesInBatches(copies, repopulating, newBackupJobsOnly)) return true;
        log->DebugJob(tag.c_str(), m_jobId, "populateToBeReplicatedArchFilesInBatches did not return success");
    } else {
        if (populateToBeReplicatedArchFiles(copies, repopulating, newBackupJobsOnly)) return true;
        log->DebugJob(tag.c_str(), m_jobId, "populateToBeReplicatedArchFiles did not return success");
    }
    setDatabaseFailure();
    return false;
}

bool AMChunkReplicateHandler::selectLatestJobs(CopyList& copies) {
    const std::string tag = logTag("selectLatestJobs");
    SelectLastFullForAuxCopy select(nullptr);
    select.setQueryTimeout(m_queryTimeout);
    bool selected = true;
    for (int copyId : copies) {
        select.setValues(copyId, static_cast<int>(setStatsDBModifiedTime(0)));
        const int rc = getOneRow(select, false, -1, 0);
        if (rc == zk::db::DB_OK || rc == zk::db::DB_NO_DATA) continue;
        getDebugHandler()->DebugJob(tag.c_str(), m_jobId, "%s", select.getErrorStr(rc));
        setDatabaseFailure();
        selected = false;
    }
    return selected;
}

bool AMChunkReplicateHandler::repopulate(bool resetPartialChunks, bool newBackupJobsOnly) {
    const std::string tag = logTag("repopulate");
    EvDebug* log = getDebugHandler();
    // One reading of the clock: the marks and the populate time noted below
    // must name the same minute, even when the minute ends while this runs.
    const int64_t populateTime = currentMinuteStart();
    CopyList copies = m_archCopyId > 0 ? CopyList{m_archCopyId} : refreshedCopyList(tag);
    if (!marksUpdated(populateTime)) {
        log->DebugJob(tag.c_str(), m_jobId, "acpMgr.updateLastFullOfPeriod did not return success");
        setDatabaseFailure();
        return false;
    }
    if (batchesStillRunning()) m_moreBatchesToPopulate = true;
    if (m_moreBatchesToPopulate) {
        log->DebugJob(tag.c_str(), m_jobId, "Skipping repopulate as the chunks to copy are still be being populated");
        return true;
    }
    if (!selectArchiveFiles(copies, true, newBackupJobsOnly, tag)) return false;
    if (!setChunksToReplicate(copies, resetPartialChunks, newBackupJobsOnly)) {
        log->DebugJob(tag.c_str(), m_jobId, "setChunksToReplicate did not return success");
        setDatabaseFailure();
        return false;
    }
    m_lastPopulateTime = populateTime;
    return true;
}

// A known copy changes only its level, and only from left out; a new copy of
// the policy joins the map. Any row of a copy one level below its source
// calls for new level passes, a known copy's too: a map that only the job
// parameters filled (the populator service's) still holds such copies at
// level 0, which no list takes. A read error keeps the rows read before it.
AMChunkReplicateHandler::CopyList AMChunkReplicateHandler::refreshedCopyList(const std::string& tag) {
    ArchGetCopyProperties properties(nullptr);
    properties.setValues(m_archCopyId, m_archGroupId);
    const ArchGetCopyProperties_t& row = *properties.getDataPtr();
    bool levelPasses = false;
    int fetched = 0;
    int rc = 0;
    while ((rc = getNextRow(properties, &fetched, -1, 0)) == zk::db::DB_OK) {
        if (row.errorCode != 0) continue;
        auto known = m_copyInfoMap.find(row.id);
        if (known == m_copyInfoMap.end()) {
            m_copyInfoMap[row.id] = amhx::chunkhandlers::policyCopyInfo(row);
            if (row.copyFlagsExt & kCopyNeedsRepopulate) m_copyNeedsRepopulate = true;
        } else if (known->second.copyLevel == kLeftOut && row.copyLevel != kLeftOut) {
            known->second.copyLevel = row.copyLevel;
        }
        levelPasses = levelPasses || row.copyLevel == 0;
    }
    if (rc != zk::db::DB_NO_DATA) getDebugHandler()->DebugJob(tag.c_str(), m_jobId, "%s", properties.getErrorStr(rc));
    if (levelPasses && amhx::chunkhandlers::resolveCopyLevels(m_copyInfoMap).picksNewBackupData) m_copyPicksNewBackupData = true;
    return amhx::chunkhandlers::copiesByLevel(m_copyInfoMap);
}

bool AMChunkReplicateHandler::batchesStillRunning() {
    ArchAddToBeCopiedAfilesBatchDetails batches(nullptr);
    batches.setIsolationType(amhx::kIsolationNoTran);
    batches.setTop(1);
    batches.setWhere("hasMoreBatchesToRun = 1 AND AuxCopyJobId = %d", m_jobId);
    return getOneRow(batches, false, -1, 0) == zk::db::DB_OK;
}
