// Placeholder: the synthetic-full set-up and population are being built.
#include "chunkhandlers/AMChunkSFHandler.h"
#include "platform/log/EvDebug.h"

namespace {
// Logs the operation's name and returns false, which the set-up methods pass straight to their
// caller. The line carries no job id, and the handler's error code stays as it was.
bool notBuilt(AMChunkSFHandler& handler, const char* operation) {
    handler.getDebugHandler()->debug("%s is not built yet", operation);
    return false;
}
}  // namespace

bool AMChunkSFHandler::initialize(int, int, int, ZKOpType, bool) { return notBuilt(*this, "initialize"); }
bool AMChunkSFHandler::getJobParameters(int) { return notBuilt(*this, "getJobParameters"); }
// The chunk list is not read, so an empty list fails like a full one.
bool AMChunkSFHandler::setChunksToSF(const std::vector<int>&, bool) { return notBuilt(*this, "setChunksToSF"); }
bool AMChunkSFHandler::setChunksToSFByStream(int, int, bool) { return notBuilt(*this, "setChunksToSFByStream"); }
