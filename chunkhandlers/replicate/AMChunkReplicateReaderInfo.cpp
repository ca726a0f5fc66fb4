// Stream reader information of a replication job: each reader with its source
// reservation and one reservation per destination copy, as the catalogue
// describes them, and the two forms that ask for the readers holding resources.
#include <map>
#include <string>

#include "Db/Proc/AMChunkReplicateGetReaders.h"
#include "chunkhandlers/base/ChunkHandlerValues.h"
#include "chunkhandlers/base/StreamReaderRows.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "platform/log/EvDebug.h"

namespace {

constexpr StreamReaderShape kReplicationReaders{37, true};
using amhx::chunkhandlers::kReadersHoldingResources;

}  // namespace

// Runs one catalogue lookup with the caller's filter values and lets lookUpStreamReaders fill the
// map. Both allocated-resources forms below end here, so a change to the error handling reaches
// them as well.
bool AMChunkReplicateHandler::getStreamReaderInfo(int jobId, int storagePolicyId, int copyId, int streamReaderId,
                                                  int readerStatus, bool markInitialized,
                                                  std::map<int, AMStreamReaderInfo>& readers) {
    const std::string tag = logTag("getStreamReaderInfo");
    AMChunkReplicateGetReaders procedure(nullptr);
    procedure.setQueryTimeout(getQueryTimeout());
    const StreamReaderQuery query{jobId, storagePolicyId, copyId, streamReaderId, readerStatus, markInitialized};
    const int rc = lookUpStreamReaders(procedure, *getDebugHandler(), tag, query, kReplicationReaders, readers);
    // Reaching the end of the rows is the normal outcome. Any other code, DB_OK included, falls
    // through to the failure path.
    if (rc == zk::db::DB_NO_DATA) return true;
    getDebugHandler()->DebugJob(tag.c_str(), m_jobId,
                                "Error in stored procedure AMChunkReplicateGetUninitializedReaders: %s",
                                procedure.getErrorStr(rc));
    // Records the failure on the handler besides returning false, so the error state outlasts this
    // call.
    setDatabaseFailure();
    return false;
}

// Selects by reader status alone: policy, copy and reader are passed as 0, and markInitialized is
// off.
bool AMChunkReplicateHandler::getAllocatedResources(int jobId, std::map<int, AMStreamReaderInfo>& readers) {
    return getStreamReaderInfo(jobId, 0, 0, 0, kReadersHoldingResources, false, readers);
}

// Differs from getAllocatedResources only in passing markInitialized as true; keep the other
// arguments of the two in step.
bool AMChunkReplicateHandler::getAllocatedResourcesForMA(int jobId, std::map<int, AMStreamReaderInfo>& readers) {
    return getStreamReaderInfo(jobId, 0, 0, 0, kReadersHoldingResources, true, readers);
}
