// Operations of the replication handler whose building is under way log that
// and fail, so that no caller takes them for work done.
#include "chunkhandlers/AMChunkReplicateHandler.h"

bool AMChunkReplicateHandler::notBuilt(const char* operation) {
    getDebugHandler()->DebugJob(logTag(operation).c_str(), m_jobId, "%s is not built yet", operation);
    setErrorCode(kDatabaseErrorCode);
    return false;
}
