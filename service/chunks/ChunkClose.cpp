// The close and commit of chunks is not built yet: the in-process close fails
// clearly, so that a committed chunk asked for ahead of its data is reported
// as not made (its registration stays, uncommitted).
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "service/chunks/CloseChunkMsgs.h"

int ArchiveManagerHX::closeChunk(ZKA_CloseChunk110Req_t*, ZKA_CloseChunkResp_t& reply, bool) {
    reply = ZKA_CloseChunkResp_t{};
    reply.status = amhx::kStatusDatabaseError;
    log().Debug("closeChunk", "closeChunk is not built yet");
    return amhx::kStatusDatabaseError;
}
