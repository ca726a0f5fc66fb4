/*
 * Answers both ways of populating the job's chunks with false, leaving the copy list unchanged.
 */
#include "chunkhandlers/AMChunkReplicateHandler.h"

bool AMChunkReplicateHandler::setChunksToReplicate(CopyList&, bool, bool) { return notBuilt("setChunksToReplicate"); }

bool AMChunkReplicateHandler::setChunksToReplicateByStream(int, int, int, bool, bool) {
    return notBuilt("setChunksToReplicateByStream");
}
