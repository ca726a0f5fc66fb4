// The populator wrapper's life: construction, the job process's
// initialisation (copy levels, and on a new attempt the population request
// when some copy has work), the populator service's population, and the check
// for work rows left.
#include "catalog/values/CopySelectionAnswers.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandlerWrapper.h"

#include "Db/Proc/archHasToBeCopiedJobs.h"
#include "Db/Tbl/ArchChunkToReplicate.h"
#include "catalog/access/CatalogReads.h"
#include "chunkhandlers/base/ReaderCreation.h"
#include "platform/db/DBtable.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"

namespace {

using Args = RuderAdurare::SprellCopyPopulatorArgs;

using archmgr::catalog::values::kJobsToCopy;
using archmgr::catalog::values::kNoJobsToCopy;

}  // namespace

AMChunkReplicateHandlerWrapper::AMChunkReplicateHandlerWrapper() { setClassName("AMChunkReplicateHandlerWrapper"); }

bool AMChunkReplicateHandlerWrapper::initialize(int jobId, int initArg2, int initArg3, ZKOpType opType,
                                                bool newAttempt) {
    if (!AMChunkHandler::initialize(jobId, initArg2, initArg3, opType, true)) return false;
    const CopyList copies = levelledCopyList();
    if (!newAttempt) return true;
    const std::string tag = logTag("initialize");
    if (!copiesHaveWork(jobId)) {
        getDebugHandler()->DebugJob(tag.c_str(), jobId, "populateToBeReplicatedArchFilesInBatches did not return success");
        m_messageContainer.SetMessageID(kNoJobsToCopy, true);
        setErrorCode(kNoJobsToCopy);
        return false;
    }
    getDebugHandler()->DebugJob(tag.c_str(), jobId, "Sending population request to ZKJobReplicatorPopulator");
    return !submitODSRequestForPopulatorFromJM(jobId, initArg2, initArg3, opType, copies).IsError();
}

// A read error ends the rows quietly: what was read before it decides.
bool AMChunkReplicateHandlerWrapper::copiesHaveWork(int jobId) {
    const std::string tag = logTag("initialize");
    ArchHasToBeCopiedJobs copies(nullptr);
    copies.setQueryTimeout(m_queryTimeout);
    copies.setValues(jobId);
    const ArchHasToBeCopiedJobs_t& row = *copies.getDataPtr();
    bool work = false;
    int fetched = 0;
    while (getNextRow(copies, &fetched, -1, 0) == zk::db::DB_OK) {
        if (row.o_errorCode == kJobsToCopy) work = true;
        if (row.o_errorCode == kNoJobsToCopy)
            getDebugHandler()->DebugJob(tag.c_str(), jobId, "No To Be Copied Jobs returned for copy [%s], [%d]",
                                        row.o_archGroupCopyName, row.o_archGrpCopyId);
    }
    return work;
}

// Runs in the populator service: the job's parameters, a batch of selection
// for the request's copies, and the chunks of what was selected. Only the job
// and the copies are read from the request.
bool AMChunkReplicateHandlerWrapper::initializeFromPopulator(RuderAdurare::SprellCopyPopulatorArgs args) {
    // A job too wide for its column names no job: never the job of its low half.
    const auto job = amhx::column32(static_cast<uint64_t>(args.get(Args::kJobId)));
    m_jobId = job.value_or(0);
    const std::string tag = logTag("initializeFromPopulator");
    EvDebug* log = getDebugHandler();
    if (!job || !getJobParameters(m_jobId)) {
        log->DebugJob(tag.c_str(), m_jobId, "Failed to get JobParameters");
        return false;
    }
    CopyList copies = args.destCopyIds();
    log->DebugJobLvl(tag.c_str(), kDebugAlways, m_jobId, "Job option: Pick ArchFIles in Batches");
    if (!populateToBeReplicatedArchFilesInBatches(copies, false, false)) {
        log->DebugJob(tag.c_str(), m_jobId, "populateToBeReplicatedArchFilesInBatches did not return success");
        setDatabaseFailure();
        return false;
    }
    if (!addSnapDataSet()) return false;
    return setChunksToReplicate(copies, true, false);
}

// Only the end of the rows says there are none: a database error counts as rows.
bool AMChunkReplicateHandlerWrapper::hasPendingChunks(long long adminJobId) {
    ArchChunkToReplicate work(nullptr);
    work.setTop(1);
    work.setWhere("adminJobId = %lld", amhx::idValue(static_cast<uint64_t>(adminJobId)));
    return getOneRow(work, false, -1, 0) != zk::db::DB_NO_DATA;
}
