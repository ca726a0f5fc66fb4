// Stream reader information of a data-verification job: each reader with the
// reservation of the copy it reads (a verification reader has no
// destinations), and the two forms that ask for the readers holding resources.
#include <map>
#include <string>

#include "Db/Proc/AMChunkVerifyGetReaders.h"
#include "chunkhandlers/base/ChunkHandlerValues.h"
#include "chunkhandlers/base/StreamReaderRows.h"
#include "chunkhandlers/verify/AMChunkVerifyHandler.h"
#include "platform/log/EvDebug.h"

namespace {

constexpr StreamReaderShape kVerificationReaders{AMChunkVerifyHandler::kVerifyReaderKind, false};
using amhx::chunkhandlers::kReadersHoldingResources;

}  // namespace

// Hands the whole question to lookUpStreamReaders, with the five filters and the marking wish
// packed into one query, and judges only the code that comes back.
bool AMChunkVerifyHandler::getStreamReaderInfo(int jobId, int storagePolicyId, int copyId, int streamReaderId,
                                               int readerStatus, bool markInitialized,
                                               std::map<int, AMStreamReaderInfo>& readers) {
    const std::string tag = logTag("getStreamReaderInfo");
    AMChunkVerifyGetReaders procedure(nullptr);
    const StreamReaderQuery query{jobId, storagePolicyId, copyId, streamReaderId, readerStatus, markInitialized};
    const int rc = lookUpStreamReaders(procedure, *getDebugHandler(), tag, query, kVerificationReaders, readers);
    // DB_NO_DATA is the success code here, the usual end of reading rows until none is left. Any
    // other code, DB_OK included, is logged and set as a database failure.
    if (rc == zk::db::DB_NO_DATA) return true;
    getDebugHandler()->DebugJob(tag.c_str(), m_jobId,
                                "Error in stored procedure AMChunkVerifyGetUninitializedReaders: %s",
                                procedure.getErrorStr(rc));
    setDatabaseFailure();
    return false;
}

// Gives 0 for storage policy, copy and reader, so the readers are asked for by job and status
// only, without marking them.
bool AMChunkVerifyHandler::getAllocatedResources(int jobId, std::map<int, AMStreamReaderInfo>& readers) {
    return getStreamReaderInfo(jobId, 0, 0, 0, kReadersHoldingResources, false, readers);
}

// Differs from getAllocatedResources only in passing true for markInitialized, so the two must not
// be swapped as if both were plain reads.
bool AMChunkVerifyHandler::getAllocatedResourcesForMA(int jobId, std::map<int, AMStreamReaderInfo>& readers) {
    return getStreamReaderInfo(jobId, 0, 0, 0, kReadersHoldingResources, true, readers);
}
