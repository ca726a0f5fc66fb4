/*
 * Reports the populator hand-off as failed in the COxError itself, since callers test that.
 */
#include "chunkhandlers/AMChunkReplicateHandler.h"

COxError AMChunkReplicateHandler::submitODSRequestForPopulator() {
    notBuilt("submitODSRequestForPopulator");
    return COxError(COxError::kErrorBit);
}
