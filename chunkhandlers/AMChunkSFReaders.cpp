// Placeholder: the synthetic-full stream readers and chunk hand-out are being built.
#include "chunkhandlers/AMChunkSFHandler.h"
#include "platform/log/EvDebug.h"

namespace {
bool notBuilt(AMChunkSFHandler& handler, const char* operation) {
    handler.getDebugHandler()->debug("%s is not built yet", operation);
    return false;
}
}  // namespace

bool AMChunkSFHandler::isNewStreamReaderPossible(int) { return notBuilt(*this, "isNewStreamReaderPossible"); }
bool AMChunkSFHandler::getAllocatedResources(int, std::map<int, AMStreamReaderInfo>&) {
    return notBuilt(*this, "getAllocatedResources");
}
bool AMChunkSFHandler::getAllocatedResourcesForMA(int, std::map<int, AMStreamReaderInfo>&) {
    return notBuilt(*this, "getAllocatedResourcesForMA");
}
bool AMChunkSFHandler::getNextChunks(int, int, int, int, AMStreamReaderInfo&) {
    return notBuilt(*this, "getNextChunks");
}
bool AMChunkSFHandler::isReaderAvailableForReservation(int) {
    return notBuilt(*this, "isReaderAvailableForReservation");
}
bool AMChunkSFHandler::createNewReaders(int, int, bool) { return notBuilt(*this, "createNewReaders"); }
bool AMChunkSFHandler::getStreamReaderInfo(int, int, int, int, int, bool, std::map<int, AMStreamReaderInfo>&) {
    return notBuilt(*this, "getStreamReaderInfo");
}
bool AMChunkSFHandler::removeUnreservedReaders(int, const std::vector<int>*) {
    return notBuilt(*this, "removeUnreservedReaders");
}
