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

bool AMChunkVerifyHandler::isNewStreamReaderPossible(int) {
    return notBuilt(*this, "isNewStreamReaderPossible");
}

bool AMChunkVerifyHandler::getAllocatedResources(int, std::map<int, AMStreamReaderInfo>&) {
    return notBuilt(*this, "getAllocatedResources");
}

bool AMChunkVerifyHandler::getAllocatedResourcesForMA(int, std::map<int, AMStreamReaderInfo>&) {
    return notBuilt(*this, "getAllocatedResourcesForMA");
}

bool AMChunkVerifyHandler::getNextChunks(int, int, int, int, AMStreamReaderInfo&) {
    return notBuilt(*this, "getNextChunks");
}

bool AMChunkVerifyHandler::isReaderAvailableForReservation(int) {
    return notBuilt(*this, "isReaderAvailableForReservation");
}

bool AMChunkVerifyHandler::createNewReaders(int, int, bool) {
    return notBuilt(*this, "createNewReaders");
}

bool AMChunkVerifyHandler::getStreamReaderInfo(int, int, int, int, int, bool, std::map<int, AMStreamReaderInfo>&) {
    return notBuilt(*this, "getStreamReaderInfo");
}

bool AMChunkVerifyHandler::createNewReadersBasedOnJobPhase(int, int, int, bool) {
    return notBuilt(*this, "createNewReadersBasedOnJobPhase");
}

bool AMChunkVerifyHandler::removeUnreservedReaders(int, const std::vector<int>*) {
    return notBuilt(*this, "removeUnreservedReaders");
}
