// Stream reader information of a synthetic-full job: each reader with the
// reservations of the source copy it reads and of each destination copy it
// writes, and the two forms that ask for the readers holding resources.
#include <map>
#include <string>

#include "Db/Proc/AMChunkSynFullGetReaders.h"
#include "chunkhandlers/base/ChunkHandlerValues.h"
#include "chunkhandlers/base/StreamReaderRows.h"
#include "chunkhandlers/syntheticfull/AMChunkSFHandler.h"
#include "platform/log/EvDebug.h"

namespace {

constexpr StreamReaderShape kSyntheticFullReaders{AMChunkSFHandler::kSyntheticFullReaderKind, true};
using amhx::chunkhandlers::kReadersHoldingResources;

}  // namespace

bool AMChunkSFHandler::getStreamReaderInfo(int jobId, int storagePolicyId, int copyId, int streamReaderId,
                                           int readerStatus, bool markInitialized,
                                           std::map<int, AMStreamReaderInfo>& readers) {
    const std::string tag = logTag("getStreamReaderInfo");
    AMChunkSynFullGetReaders procedure(nullptr);
    const StreamReaderQuery query{jobId, storagePolicyId, copyId, streamReaderId, readerStatus, markInitialized};
    const int rc = lookUpStreamReaders(procedure, *getDebugHandler(), tag, query, kSyntheticFullReaders, readers);
    if (rc == zk::db::DB_NO_DATA) return true;
    getDebugHandler()->DebugJob(tag.c_str(), jobId, "Error in stored procedure AMChunkSynFullGetReaders: %s",
                                procedure.getErrorStr(rc));
    setDatabaseFailure();
    return false;
}

bool AMChunkSFHandler::getAllocatedResources(int jobId, std::map<int, AMStreamReaderInfo>& readers) {
    return getStreamReaderInfo(jobId, 0, 0, 0, kReadersHoldingResources, false, readers);
}

bool AMChunkSFHandler::getAllocatedResourcesForMA(int jobId, std::map<int, AMStreamReaderInfo>& readers) {
    return getStreamReaderInfo(jobId, 0, 0, 0, kReadersHoldingResources, true, readers);
}
