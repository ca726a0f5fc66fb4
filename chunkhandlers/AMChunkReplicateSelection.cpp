/*
 * Selecting archive files fails through notBuilt, leaving the list unchanged.
 */
#include "chunkhandlers/AMChunkReplicateHandler.h"

bool AMChunkReplicateHandler::populateToBeReplicatedArchFiles(CopyList&, bool, bool) {
    return notBuilt("populateToBeReplicatedArchFiles");
}
