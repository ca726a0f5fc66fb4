// The client-side cache database bit of a copy's dedupe flags, set or cleared
// in one update that touches no other bit. Only a media agent of one of the
// copy's data paths (or the other host process, or a caller in this process)
// may change it.
#include "Db/Tbl/archGroupCopy.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/common/CopyDataPathPeer.h"
#include "service/mediaagentqueries/CopyDedupMsgs.h"

namespace {

constexpr const char* kTag = "AMHX::SetCopyClientCacheDBFlags";
constexpr int kClientCacheDB = 0x20000000;

// The copy that the request changes: the source copy when it names one, else
// the destination copy; 0 when it names neither.
int chosenCopy(const ZKA_SetCopyClientCacheDBFlagsReq_t& req) {
    if (req.srcCopyId >= 1) return req.srcCopyId;
    return req.dstCopyId >= 1 ? req.dstCopyId : 0;
}

int updateCacheBit(EvDebug& log, const ZKA_SetCopyClientCacheDBFlagsReq_t& req, int copyId) {
    ArchGroupCopy copy(nullptr);
    copy.setWhere("id = %d", copyId);
    const int rc = (req.flags & 1) != 0 ? copy.rowUpdate("dedupeFlags = (dedupeFlags | %d)", kClientCacheDB)
                                        : copy.rowUpdate("dedupeFlags = (dedupeFlags & ~%d)", kClientCacheDB);
    if (rc == zk::db::DB_OK) return amhx::kStatusSuccess;
    log.DebugJob(kTag, req.jobId, "Error updating for srcCopy [%d] dstCopyId [%d] flags [%d]: [%s]", req.srcCopyId,
                 req.dstCopyId, req.flags, copy.getErrorStr(rc));
    return amhx::kStatusFailed;
}

}  // namespace

int ArchiveManagerHX::SetCopyClientCacheDBFlags(ZKA_SetCopyClientCacheDBFlagsReq_t* req) {
    ZKA_SetCopyClientCacheDBFlagsResp_t reply;
    const int copyId = chosenCopy(*req);
    if (copyId == 0) {
        log().DebugJob(kTag, req->jobId, "Invalid srcCopyId [%d] dstCopyId [%d] flags [%d]", req->srcCopyId,
                       req->dstCopyId, req->flags);
        reply.status = amhx::kStatusFailed;
    } else if (amhx::common::peerServesCopy(*this, kTag, req->jobId, copyId) != PeerAccess::Allowed) {
        reply.status = amhx::kStatusFailed;
    } else {
        reply.status = static_cast<uint32_t>(updateCacheBit(log(), *req, copyId));
    }
    const bool sent = sendRequestReply(&reply, sizeof(reply)) == 1;
    if (reply.status != amhx::kStatusSuccess) return static_cast<int>(reply.status);
    if (sent) return amhx::kStatusSuccess;
    log().DebugJob(kTag, req->jobId, "Error sending successful reply to client");
    return amhx::kStatusReplyNotSent;
}
