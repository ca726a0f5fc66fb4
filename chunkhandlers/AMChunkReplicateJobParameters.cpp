/*
 * Runs the base class's look-up first, then answers false through notBuilt even when that
 * succeeded.
 */
#include "chunkhandlers/AMChunkReplicateHandler.h"

bool AMChunkReplicateHandler::getJobParameters(int jobId) {
    if (!AMChunkHandler::getJobParameters(jobId)) return false;
    return notBuilt("getJobParameters");
}
