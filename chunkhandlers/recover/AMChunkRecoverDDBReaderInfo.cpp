// Stream reader information of a dedup-database recovery job: each reader
// with the reservation of the copy it reads (a recovery reader has no
// destinations), the two forms that ask for the readers holding resources,
// and the media agents that read for the job.
#include <map>
#include <string>

#include "Db/Proc/AMChunkRecoverDDBGetReaders.h"
#include "chunkhandlers/base/ChunkHandlerValues.h"
#include "chunkhandlers/base/StreamReaderRows.h"
#include "chunkhandlers/recover/AMChunkRecoverDDBHandler.h"
#include "platform/log/EvDebug.h"

namespace {

constexpr StreamReaderShape kRecoveryReaders{AMChunkRecoverDDBHandler::kRecoveryReaderKind, false};
using amhx::chunkhandlers::kReadersHoldingResources;

}  // namespace

bool AMChunkRecoverDDBHandler::getStreamReaderInfo(int jobId, int storagePolicyId, int copyId, int streamReaderId,
                                                   int readerStatus, bool markInitialized,
                                                   std::map<int, AMStreamReaderInfo>& readers) {
    const std::string tag = logTag("getStreamReaderInfo");
    AMChunkRecoverDDBGetReaders procedure(nullptr);
    const StreamReaderQuery query{jobId, storagePolicyId, copyId, streamReaderId, readerStatus, markInitialized};
    const int rc = lookUpStreamReaders(procedure, *getDebugHandler(), tag, query, kRecoveryReaders, readers);
    if (rc == zk::db::DB_NO_DATA) return true;
    getDebugHandler()->DebugJob(tag.c_str(), jobId, "Error in stored procedure AMChunkRecoverDDBGetReaders: %s",
                                procedure.getErrorStr(rc));
    setDatabaseFailure();
    return false;
}

bool AMChunkRecoverDDBHandler::getAllocatedResources(int jobId, std::map<int, AMStreamReaderInfo>& readers) {
    return getStreamReaderInfo(jobId, 0, 0, 0, kReadersHoldingResources, false, readers);
}

bool AMChunkRecoverDDBHandler::getAllocatedResourcesForMA(int jobId, std::map<int, AMStreamReaderInfo>& readers) {
    return getStreamReaderInfo(jobId, 0, 0, 0, kReadersHoldingResources, true, readers);
}

bool AMChunkRecoverDDBHandler::getSourceMediaAgentListByJob(int jobId, int copyId,
                                                            std::map<int, std::string>& mediaAgents) {
    // No resource check: the job's readers are listed while they read.
    return listMediaAgents("getSourceMediaAgentListByJob", false, jobId, copyId, mediaAgents, false);
}
