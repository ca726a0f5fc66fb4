// Placeholder: the recovery readers, volume hand-out and volume reports are being built.
#include "chunkhandlers/AMChunkRecoverDDBHandler.h"
#include "platform/log/EvDebug.h"

namespace {
bool notBuilt(AMChunkRecoverDDBHandler& handler, const char* operation) {
    handler.getDebugHandler()->debug("%s is not built yet", operation);
    return false;
}
}  // namespace

bool AMChunkRecoverDDBHandler::isNewStreamReaderPossible(int) { return notBuilt(*this, "isNewStreamReaderPossible"); }
bool AMChunkRecoverDDBHandler::getAllocatedResources(int, std::map<int, AMStreamReaderInfo>&) {
    return notBuilt(*this, "getAllocatedResources");
}
bool AMChunkRecoverDDBHandler::getAllocatedResourcesForMA(int, std::map<int, AMStreamReaderInfo>&) {
    return notBuilt(*this, "getAllocatedResourcesForMA");
}
bool AMChunkRecoverDDBHandler::getSourceMediaAgentListByJob(int, int, std::map<int, std::string>&) {
    return notBuilt(*this, "getSourceMediaAgentListByJob");
}
bool AMChunkRecoverDDBHandler::getNextChunks(int, int, int, int, AMStreamReaderInfo&) {
    return notBuilt(*this, "getNextChunks");
}
bool AMChunkRecoverDDBHandler::isReaderAvailableForReservation(int) {
    return notBuilt(*this, "isReaderAvailableForReservation");
}
bool AMChunkRecoverDDBHandler::createNewReaders(int, int, bool) { return notBuilt(*this, "createNewReaders"); }
bool AMChunkRecoverDDBHandler::getStreamReaderInfo(int, int, int, int, int, bool,
                                                   std::map<int, AMStreamReaderInfo>&) {
    return notBuilt(*this, "getStreamReaderInfo");
}
bool AMChunkRecoverDDBHandler::removeUnreservedReaders(int, const std::vector<int>*) {
    return notBuilt(*this, "removeUnreservedReaders");
}
bool AMChunkRecoverDDBHandler::repopulate(bool) { return notBuilt(*this, "repopulate"); }
bool AMChunkRecoverDDBHandler::reportStatus(AM_ChunkHandler_VolReportStatusReq*, AM_ChunkHandler_VolReportStatusResp*) {
    return notBuilt(*this, "reportStatus");
}
bool AMChunkRecoverDDBHandler::handleReportStatus(uint64_t, AM_ChunkHandler_VolReportPerReaderStatus*,
                                                  AM_ChunkHandler_VolReportPerReaderStatus*) {
    return notBuilt(*this, "handleReportStatus");
}
