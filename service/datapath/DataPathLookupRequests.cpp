// Two look-ups that media agents ask for by request: the replication data
// path of a subclient's copy and the index media agent of a job.
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "service/datapath/MediaAgentRequestMsgs.h"
#include "service/mediaagents/MediaAgentMsgs.h"
#include "service/mediaagents/ReplicationDataPath.h"

namespace {
constexpr const char* kReplicationTag = "AMHX::GetReplicationDataPathInfo";

// The step through uint32_t prevents sign extension: -1 becomes 4294967295, where a direct cast to
// 64 bits would give 18446744073709551615.
uint64_t widenedUnsigned(int32_t value) { return static_cast<uint64_t>(static_cast<uint32_t>(value)); }
}  // namespace

int ArchiveManagerHX::GetReplicationDataPathInfo(ZKA_GetReplicationDataPathInfoReq_t* req) {
    GetReplicationDataPathInfoHXArgs_t args;
    args.appId = req->appId;
    args.archGroupId = req->archGroupId;
    args.copyId = req->copyId;
    GetReplicationDataPathInfoHXRet_t path;
    ZKA_GetReplicationDataPathInfoResp_t reply;
    // A host that cannot be named cannot be reached either.
    std::string error;
    // A non-zero result is a failed read, with its text in error. A zero result may still come
    // with an empty host name, which is handled as a failure too.
    const int found = amhx::mediaagents::readReplicationDataPath(args, path, error);
    if (found != 0)
        log().Debug(kReplicationTag,
                    "AMHX::GetReplicationDataPathInfo()returned db error for appId [%d] archGroupId [%d] copyId "
                    "[%d]: %s",
                    req->appId, req->archGroupId, req->copyId, error.c_str());
    else if (path.mangledClientName.empty())
        log().Debug(kReplicationTag, "Failed to get the network host name of host client [%d]", path.hostClientId);
    // Both failures are logged differently above but answered alike: only the status is set, so no
    // partly read path reaches the requester.
    if (found != 0 || path.mangledClientName.empty()) {
        reply.status = amhx::kStatusFailed;
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    reply.copyId = path.copyId;
    reply.copyFlags = path.copyFlags;
    reply.hostClientId = path.hostClientId;
    // This pointer and the next one refer to strings inside path, so path must stay alive and
    // unchanged until the reply has been sent.
    reply.hostName = path.mangledClientName.c_str();
    reply.mountPathName = path.destFolder.c_str();
    if (diagnosticLogging > 0)
        log().Debug(kReplicationTag,
                    "AMHX::GetReplicationDataPathInfo() Returned copyId [%d] copyFlags [%d] hostClientId [%d] hostName "
                    "[%s] mountPathName [%s] for appId [%d] archGroupId [%d] copyId [%d]",
                    reply.copyId, reply.copyFlags, reply.hostClientId, reply.hostName, reply.mountPathName, req->appId,
                    req->archGroupId, req->copyId);
    sendRequestReply(&reply, sizeof(reply));
    return 0;
}

int ArchiveManagerHX::getIndexMediaAgentForJob(ZKA_GetIndexMediaAgentForJobReq_t* req) {
    GetArchInfoByJobArgs_t args;
    args.quadrelId = req->quadrelId;
    args.jobId = static_cast<uint64_t>(req->jobId);
    // Only the value 1 switches a flag on; 0, 2 or any other number counts as off.
    args.lastOfCycle = req->bLastOfCycle == 1;
    args.forBCDIndex = req->bForBCDIndex == 1;
    GetArchInfoByJobRet_t info;
    ZKA_GetIndexMediaAgentForJobResp_t reply;
    // Success and failure share the one send below. On failure the reply carries the status
    // without any of the looked-up fields; on success the status stays as the reply was
    // constructed, and it is also the return value.
    if (getArchInfoByJob(&args, &info) != 0) {
        reply.status = amhx::kStatusFailed;
    } else {
        reply.appId = widenedUnsigned(info.appId);
        reply.indexTime = widenedUnsigned(info.indexTime);
        reply.mediaAgentId = widenedUnsigned(info.mediaAgentId);
        reply.mediaAgentName = info.mediaAgentName;
    }
    sendRequestReply(&reply, sizeof(reply));
    return static_cast<int>(reply.status);
}
