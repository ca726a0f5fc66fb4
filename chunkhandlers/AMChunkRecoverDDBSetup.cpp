// Placeholder: the recovery set-up, population, populator and completion are being built.
#include "chunkhandlers/AMChunkRecoverDDBHandler.h"
#include "platform/log/EvDebug.h"

namespace {
// Logs the operation's name and answers false, so that callers stop. It leaves the handler's error
// code alone; a caller such as repopulate sets the database failure itself.
bool notBuilt(AMChunkRecoverDDBHandler& handler, const char* operation) {
    handler.getDebugHandler()->debug("%s is not built yet", operation);
    return false;
}
}  // namespace

bool AMChunkRecoverDDBHandler::initialize(int, int, int, ZKOpType, bool) { return notBuilt(*this, "initialize"); }
bool AMChunkRecoverDDBHandler::getJobParameters(int) { return notBuilt(*this, "getJobParameters"); }
// A false from here makes repopulate fail, and with it a completion check that asked for
// repopulation.
bool AMChunkRecoverDDBHandler::setVolumesToRecoverDDB(const std::vector<int>&, bool, int) {
    return notBuilt(*this, "setVolumesToRecoverDDB");
}
bool AMChunkRecoverDDBHandler::setVolumesToRecoverDDBByStream(int, int, bool, int) {
    return notBuilt(*this, "setVolumesToRecoverDDBByStream");
}
bool AMChunkRecoverDDBHandler::initializeFromPopulator(RuderAdurare::SprellCopyPopulatorArgs) {
    return notBuilt(*this, "initializeFromPopulator");
}
// The status reference is left as it was, so it means nothing after the false.
bool AMChunkRecoverDDBHandler::checkForJobCompletion(int&, bool, bool) {
    return notBuilt(*this, "checkForJobCompletion");
}
// The three totals are not written.
bool AMChunkRecoverDDBHandler::getJobProgress(int, int, long long&, long long&, long long&) {
    return notBuilt(*this, "getJobProgress");
}
