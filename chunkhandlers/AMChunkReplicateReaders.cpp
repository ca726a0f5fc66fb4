// Stream readers of a replication job: creation, availability, information and removal.
#include "chunkhandlers/AMChunkReplicateHandler.h"

// A false here is a failure and not an answer about capacity: notBuilt also sets the error code to
// kDatabaseErrorCode.
bool AMChunkReplicateHandler::isNewStreamReaderPossible(int) {
    return notBuilt("isNewStreamReaderPossible");
}

bool AMChunkReplicateHandler::isReaderAvailableForReservation(int) {
    return notBuilt("isReaderAvailableForReservation");
}

// The trial flag changes nothing, since no reader is made and no transaction is opened either way.
bool AMChunkReplicateHandler::createNewReaders(int, int, bool) {
    return notBuilt("createNewReaders");
}

// The map stays as the caller passed it, so entries from an earlier call survive the failure.
bool AMChunkReplicateHandler::getStreamReaderInfo(int, int, int, int, int, bool, std::map<int, AMStreamReaderInfo>&) {
    return notBuilt("getStreamReaderInfo");
}

bool AMChunkReplicateHandler::getAllocatedResources(int, std::map<int, AMStreamReaderInfo>&) {
    return notBuilt("getAllocatedResources");
}

bool AMChunkReplicateHandler::getAllocatedResourcesForMA(int, std::map<int, AMStreamReaderInfo>&) {
    return notBuilt("getAllocatedResourcesForMA");
}

bool AMChunkReplicateHandler::removeUnreservedReaders(int, std::vector<int>*) {
    return notBuilt("removeUnreservedReaders");
}
