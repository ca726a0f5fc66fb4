// Placeholder until this part of the verification handler is built: each
// operation logs that it is not built and fails.
#include "chunkhandlers/AMChunkVerifyHandler.h"
#include "platform/log/EvDebug.h"

namespace {
// Takes the base handler, since the debug handler is all it needs from it. The job id is logged as
// 0 whatever job the handler serves, so a search of the log by job id misses these lines. The
// error code is not set.
bool notBuilt(AMChunkHandler& handler, const char* operation) {
    handler.getDebugHandler()->DebugJob("AMChunkVerifyHandler", 0, "%s is not built yet", operation);
    return false;
}
}  // namespace

// The false is dropped here, so the log line is the one trace of the failed call.
void AMChunkVerifyHandler::updateOnAttemptEnd(ZKJobStatus, long) {
    notBuilt(*this, "updateOnAttemptEnd");
}

bool AMChunkVerifyHandler::checkForJobCompletion(int&, bool, bool) {
    return notBuilt(*this, "checkForJobCompletion");
}

// The counters keep the caller's values and mean nothing after the false.
bool AMChunkVerifyHandler::getJobProgress(int, int, long long&, long long&, long long&) {
    return notBuilt(*this, "getJobProgress");
}

bool AMChunkVerifyHandler::getSourceMediaAgentListByJob(int, int, std::map<int, std::string>&) {
    return notBuilt(*this, "getSourceMediaAgentListByJob");
}

bool AMChunkVerifyHandler::getDestinationMediaAgentListByJob(int, int, std::map<int, std::string>&) {
    return notBuilt(*this, "getDestinationMediaAgentListByJob");
}

bool AMChunkVerifyHandler::repopulate(bool, bool) {
    return notBuilt(*this, "repopulate");
}
