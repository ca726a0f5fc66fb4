// The media agent that restores an archive file, as a name, after waiting for
// a powered-off media agent (version 110), or as a one-entry list.
#include <cstdlib>
#include <string>

#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListReply.h"
#include "frame/records/Status.h"
#include "platform/mm/ZKMMDBVolInfo.h"
#include "service/datapath/MediaAgentHostName.h"
#include "service/datapath/MediaAgentRequestMsgs.h"
#include "service/mediaagents/MediaAgentMsgs.h"

namespace {

constexpr const char* kTag = "AMHX::getRestoreMediaAgent";

// Serves all three requests, since the version 110 one is passed here as well and adds its own
// fields afterwards. A null client name becomes the empty text.
GetRestoreMediaAgentArgs_t chooserArgs(const ZKA_GetRestoreMediaAgentReq_t& req) {
    GetRestoreMediaAgentArgs_t args;
    args.archFileId = req.AFId;
    args.quadrelId = req.quadrelId;
    args.archCopyId = req.copyId;
    args.jobId = req.jobId;
    args.destClientName = req.clientName ? req.clientName : "";
    return args;
}

long long jobOf(const ZKA_GetRestoreMediaAgentReq_t& req) { return static_cast<long long>(req.jobId); }

// The chooser's media agent as the reply names it: 0 or 2.
int answerWithMediaAgent(ArchiveManagerHX& hx, const ZKA_GetRestoreMediaAgentReq_t& req, int chosen,
                         const GetMediaGroupInfoRet_t& result) {
    // Declared here because the reply only points into this string; it has to live until
    // sendRequestReply has returned.
    std::string mediaAgent;
    ZKA_GetRestoreMediaAgentResp_t reply;
    // The host name is looked up only after a successful choice, and a failed look-up then becomes
    // the status. If the choice itself failed, the reply carries the empty name.
    if (chosen == 0) chosen = amhx::datapath::mangledHostNameOf(hx, kTag, jobOf(req), result.mediaAgentId, mediaAgent);
    reply.status = static_cast<uint64_t>(chosen);
    reply.mediaAgent = mediaAgent.c_str();
    hx.sendRequestReply(&reply, sizeof(reply));
    return chosen;
}

// Also takes a half-built entry: newEntry zeroes the memory, so a name that was not copied is
// null, which std::free accepts.
void freeEntry(RestoreMediaAgentEntry_t* entry) {
    if (!entry) return;
    std::free(entry->mediaAgentName);
    std::free(entry->mangledHostName);
    std::free(entry);
}

// One entry with copies of the media agent's names, or null when memory runs out.
RestoreMediaAgentEntry_t* newEntry(const GetMediaGroupInfoRet_t& result, const std::string& mangledHostName) {
    auto* entry = static_cast<RestoreMediaAgentEntry_t*>(std::calloc(1, sizeof(RestoreMediaAgentEntry_t)));
    if (!entry) return nullptr;
    entry->mediaAgentId = result.mediaAgentId;
    entry->mediaAgentName = amhx::replyText(result.mediaAgentName.c_str());
    entry->mangledHostName = amhx::replyText(mangledHostName.c_str());
    entry->one = 1;
    // Both copies must exist. If either failed, the other one and the entry are released together
    // and the caller sees null.
    if (entry->mediaAgentName && entry->mangledHostName) return entry;
    freeEntry(entry);
    return nullptr;
}

}  // namespace

int ArchiveManagerHX::getRestoreMediaAgent(ZKA_GetRestoreMediaAgentReq_t* req) {
    GetRestoreMediaAgentArgs_t args = chooserArgs(*req);
    GetMediaGroupInfoRet_t result;
    // Every chooser failure becomes kStatusFailed, a powered-off media agent included; this
    // request does not wait.
    const int chosen = getRestoreMediaAgent(&args, &result) == 0 ? 0 : amhx::kStatusFailed;
    return answerWithMediaAgent(*this, *req, chosen, result);
}

int ArchiveManagerHX::getRestoreMediaAgent(ZKA_GetRestoreMediaAgentReq110_t* req) {
    GetRestoreMediaAgentArgs_t args = chooserArgs(*req);
    // The chooser inputs that only version 110 carries; the other two requests leave them at their
    // defaults.
    args.appId = req->appId;
    args.copyPrecedence = req->copyPrecedence;
    args.fileType = req->fileType;
    log().DebugJob(kTag, jobOf(*req), "Input Params appId[%lu], AFId[%lu] fileType[%lu] copyId[%lu] copyPrecedence[%lu]",
                   static_cast<unsigned long>(req->appId), static_cast<unsigned long>(req->AFId),
                   static_cast<unsigned long>(req->fileType), static_cast<unsigned long>(req->copyId),
                   static_cast<unsigned long>(req->copyPrecedence));
    GetMediaGroupInfoRet_t result;
    int rc = getRestoreMediaAgent(&args, &result);
    if (rc == ZKMMDBVolInfo::kPoweredOff) {
        // Ids too wide for the wait's inputs name no media agent to wait for:
        // the reply says the media agent is powered off.
        bool isOnline = false, timedOut = false;
        if (const auto ids = amhx::columns32(result.mediaAgentId, req->jobId))
            waitingForMAToComeOnline((*ids)[0], (*ids)[1], isOnline, timedOut);
        // Asked again only if the media agent came online in time; otherwise rc stays kPoweredOff.
        // There is one wait at most, so a second kPoweredOff goes straight to the reply.
        if (isOnline && !timedOut) rc = getRestoreMediaAgent(&args, &result);
    }
    // Two results pass unchanged, 0 and kPoweredOff, so that the caller can tell a media agent
    // that is switched off from a real failure. Any other code is folded into kStatusFailed.
    const int chosen = rc == 0 || rc == ZKMMDBVolInfo::kPoweredOff ? rc : amhx::kStatusFailed;
    return answerWithMediaAgent(*this, *req, chosen, result);
}

int ArchiveManagerHX::getAllRestoreMediaAgents(ZKA_GetAllRestoreMediaAgentsReq_t* req) {
    GetRestoreMediaAgentArgs_t args = chooserArgs(*req);
    GetMediaGroupInfoRet_t result;
    std::string mangledHostName;
    ZKA_GetAllRestoreMediaAgentsResp_t reply;
    // The order matters: the host name look-up uses the media agent id the chooser has just
    // filled, and is skipped when the chooser fails.
    if (getRestoreMediaAgent(&args, &result) != 0 ||
        amhx::datapath::mangledHostNameOf(*this, kTag, jobOf(*req), result.mediaAgentId, mangledHostName) != 0) {
        reply.status = amhx::kStatusFailed;
        sendRequestReply(&reply, sizeof(reply));
        return static_cast<int>(reply.status);
    }
    RestoreMediaAgentEntry_t* entry = newEntry(result, mangledHostName);
    // Running out of memory has its own status, and a reply is still sent, as on every path of
    // this method.
    if (!entry) {
        log().Debug(kTag, ":%s:%d: Out of memory", __FILE__, __LINE__);
        reply.status = amhx::kStatusOutOfMemory;
        sendRequestReply(&reply, sizeof(reply));
        return static_cast<int>(reply.status);
    }
    reply.count = 1;
    reply.entries = entry;
    sendRequestReply(&reply, sizeof(reply));
    // Released only after the send, because the reply points at the entry and its names rather
    // than holding them.
    freeEntry(entry);
    return 0;
}
