// Placeholder until this part of the verification handler is built: each
// operation logs that it is not built and fails.
#include "chunkhandlers/AMChunkVerifyHandler.h"
#include "platform/log/EvDebug.h"

namespace {
bool notBuilt(AMChunkHandler& handler, const char* operation) {
    handler.getDebugHandler()->DebugJob("AMChunkVerifyHandler", 0, "%s is not built yet", operation);
    return false;
}
}  // namespace

bool AMChunkVerifyHandler::handleUpdateReportStatus(unsigned long, AM_ChunkHandler_ChunkReportStatus*, AM_ChunkHandler_ChunkReportStatus*) {
    return notBuilt(*this, "handleUpdateReportStatus");
}
