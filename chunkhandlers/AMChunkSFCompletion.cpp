// Placeholder: the synthetic-full reports, progress and completion are being built.
#include "chunkhandlers/AMChunkSFHandler.h"
#include "platform/log/EvDebug.h"

namespace {
// Logs the operation's name and returns false for the methods below to pass on. It does not touch
// the handler's error code, so after a failure that code is still the one an earlier call left.
// The unnamed namespace keeps this helper local, apart from the one of the same name and signature
// in AMChunkSFSetup.cpp.
bool notBuilt(AMChunkSFHandler& handler, const char* operation) {
    handler.getDebugHandler()->debug("%s is not built yet", operation);
    return false;
}
}  // namespace

bool AMChunkSFHandler::checkForJobCompletion(int&, bool, bool) { return notBuilt(*this, "checkForJobCompletion"); }
bool AMChunkSFHandler::getSourceMediaAgentListByJob(int, int, std::map<int, std::string>&) {
    return notBuilt(*this, "getSourceMediaAgentListByJob");
}
bool AMChunkSFHandler::getDestinationMediaAgentListByJob(int, int, std::map<int, std::string>&) {
    return notBuilt(*this, "getDestinationMediaAgentListByJob");
}
// The three counters are not written and keep the caller's values.
bool AMChunkSFHandler::getJobProgress(int, int, long long&, long long&, long long&) {
    return notBuilt(*this, "getJobProgress");
}
bool AMChunkSFHandler::reportStatus(AM_ChunkHandler_ReportStatus110Req*, AM_ChunkHandler_ReportStatus110Resp*) {
    return notBuilt(*this, "reportStatus");
}
// The uint64_t reference keeps what the caller put in it.
bool AMChunkSFHandler::handleFailReportStatus(uint64_t, uint64_t, AM_ChunkHandler_ChunkReportStatus*,
                                              AM_ChunkHandler_ChunkReportStatus*, uint64_t&) {
    return notBuilt(*this, "handleFailReportStatus");
}
bool AMChunkSFHandler::repopulate(bool) { return notBuilt(*this, "repopulate"); }
