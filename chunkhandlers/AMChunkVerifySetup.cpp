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

bool AMChunkVerifyHandler::initialize(int, int, int, ZKOpType, bool) {
    return notBuilt(*this, "initialize");
}

bool AMChunkVerifyHandler::getJobParameters(int) {
    return notBuilt(*this, "getJobParameters");
}

bool AMChunkVerifyHandler::setChunksToVerify(const std::vector<int>&, bool, bool) {
    return notBuilt(*this, "setChunksToVerify");
}

bool AMChunkVerifyHandler::setChunksToVerifyByStream(int, int, bool, bool) {
    return notBuilt(*this, "setChunksToVerifyByStream");
}
bool ValidateOCLFlags(int) { return false; }
