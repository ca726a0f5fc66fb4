/*
 * Answers the batched selection with a logged failure; the copy list stays untouched.
 */
#include "chunkhandlers/AMChunkReplicateHandler.h"

bool AMChunkReplicateHandler::populateToBeReplicatedArchFilesInBatches(CopyList&, bool, bool) {
    return notBuilt("populateToBeReplicatedArchFilesInBatches");
}
