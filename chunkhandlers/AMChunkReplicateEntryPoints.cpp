#include "chunkhandlers/AMChunkReplicateHandler.h"

bool AMChunkReplicateHandler::initializeFromPopulator(RuderAdurare::SprellCopyPopulatorArgs) {
    return notBuilt("initializeFromPopulator");
}

bool AMChunkReplicateHandler::isNewStreamReaderPossibleForJM(long long, bool, int&) {
    return notBuilt("isNewStreamReaderPossibleForJM");
}

bool AMChunkReplicateHandler::isNewStreamReaderPossibleForCoordinator(long long, bool, int&, unsigned long long) {
    return notBuilt("isNewStreamReaderPossibleForCoordinator");
}
