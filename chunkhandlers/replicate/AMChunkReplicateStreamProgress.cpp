// The data of a replication job's stream pairs, handed to the job manager as
// its waiting streams under the job type of the handler's profile.
#include "Db/Proc/AMChunkReplicateGetJobStreamProgress.h"
#include "catalog/access/CatalogReads.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMResourceToJobDB.h"

// Arguments come destination copy first but source stream first, while setValues takes the source
// pair and then the destination pair. All are ints, so the compiler accepts a swapped call. Each
// row fetched is one stream pair and leads to one updateWaitingStream call.
bool AMChunkReplicateHandler::updateTotalDataToProcessByStream(int jobId, int destCopyId, int srcCopyId,
                                                               int srcStream, int destStream) {
    ZKManageDBForJM jobManager(nullptr);
    MMDebug mmLog;
    MMResourceToJobDB resources(mmLog);
    const std::string noText;
    AMChunkReplicateGetJobStreamProgress streams(nullptr);
    streams.setIsolationType(amhx::kIsolationNoTran);
    streams.setQueryTimeout(getQueryTimeout());
    streams.setValues(jobId, srcCopyId, srcStream, destCopyId, destStream);
    AMChunkReplicateGetJobStreamProgress_t& pair = *streams.getDataPtr();
    int state = 0, rc = 0;
    while ((rc = getNextRow(streams, &state, -1, 0)) == 0) {
        // A stream without a resource id gets one drawn for this hand-over only.
        if (pair.DestinationCopyId > 0 && pair.DestinationRCId == 0) resources.getNextRCID(pair.DestinationRCId);
        // This test and the one above exclude each other, so at most one id is drawn per row. With
        // DestinationCopyId 12 and both resource ids 0, only the destination id is drawn and the
        // source id is passed as 0.
        if (pair.DestinationCopyId <= 0 && pair.SourceRCId == 0) resources.getNextRCID(pair.SourceRCId);
        jobManager.updateWaitingStream(jobId, m_profile->waitingStreamJobType, pair.ArchGroupId, pair.SourceCopyId, pair.SourceStream,
                                       pair.SourceRCId, noText, pair.TotalData, pair.DestinationCopyId,
                                       pair.DestinationStream, pair.DestinationRCId, nullptr,
                                       ZKManageDBForJM::getDefaultQuadrelID());
    }
    // 100 marks the end of the rows, so a job without any stream pair also succeeds. Any other
    // nonzero code is a failure, and pairs handed over before it are not taken back here.
    if (rc == 100) return true;
    getDebugHandler()->DebugJob(logTag("getTotalDataToProcessByStream").c_str(), jobId, "%s", streams.getErrorStr(rc));
    setDatabaseFailure();
    return false;
}

// Passes 0 for both copies and both streams, leaving the job id as the only identifying value.
bool AMChunkReplicateHandler::updateTotalDataByJob(int jobId) {
    return updateTotalDataToProcessByStream(jobId, 0, 0, 0, 0);
}

// Ignores both arguments and reports success.
bool AMChunkReplicateHandler::updateTotalDataByReaders(int, std::map<int, std::list<EvMessageContainer>>) {
    return true;
}
