// A dedup-database recovery job's set-up: initialize reads the job's
// parameters, lists a first batch of the volumes to read on a new attempt,
// hands the batches left to the populator service, and removes the job's
// unreserved readers.
#include "catalog/access/CatalogReads.h"
#include "chunkhandlers/recover/AMChunkRecoverDDBHandler.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"

bool AMChunkRecoverDDBHandler::initialize(int jobId, int mode, int populateOption, ZKOpType opType,
                                          bool newAttempt) {
    if (!AMChunkHandler::initialize(jobId, mode, populateOption, opType, true)) return false;
    if (newAttempt && !setVolumesToRecoverDDB(mapCopies(), true, populateOption)) return false;
    if (getMoreBatchesToPopulate()) {
        getDebugHandler()->DebugJob(logTag("initialize").c_str(), jobId, "More Batches to Process");
        if (submitODSRequestForPopulator().IsError()) return false;
    } else {
        m_isInitialized = true;
    }
    removeUnreservedReaders(jobId, nullptr);
    return true;
}

bool AMChunkRecoverDDBHandler::initializeFromPopulator(RuderAdurare::SprellCopyPopulatorArgs args) {
    // A job too wide for its column names no job: never the job of its low half.
    const auto job = amhx::column32(static_cast<uint64_t>(args.get(RuderAdurare::SprellCopyPopulatorArgs::kJobId)));
    m_jobId = job.value_or(0);
    const std::string tag = logTag("initializeFromPopulator");
    if (!job || !getJobParameters(m_jobId)) {
        getDebugHandler()->DebugJob(tag.c_str(), m_jobId, "Failed to get JobParameters");
        return false;
    }
    std::vector<int> copies = args.destCopyIds();
    getDebugHandler()->DebugJobLvl(tag.c_str(), kDebugAlways, m_jobId, "Job option: Pick Volumes in Batches");
    return setVolumesToRecoverDDB(copies, true, 0);
}
