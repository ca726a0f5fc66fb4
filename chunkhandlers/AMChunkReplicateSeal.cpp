/*
 * Sealing fails through notBuilt, leaving the copy list unchanged.
 */
#include "chunkhandlers/AMChunkReplicateHandler.h"

bool AMChunkReplicateHandler::sealActiveDedupStore(CopyList&) { return notBuilt("sealActiveDedupStore"); }
