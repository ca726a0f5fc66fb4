// The next chunks of a stream reader, with the keys its destination copies need.
#include "chunkhandlers/AMChunkReplicateHandler.h"

bool AMChunkReplicateHandler::getNextChunks(int, int, int, int, AMStreamReaderInfo&) {
    return notBuilt("getNextChunks");
}
