// The media agent that serves an operation of a subclient: the block-level
// index media agent for index operations, the media agent of the stream that
// the subclient's running job has in use, or the one the copy's data paths
// choose.
#include <string>

#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/archFile.h"
#include "Db/Tbl/archGroup.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RowVisit.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/mm/ZKMMDBmediaGroupInfo.h"
#include "service/datapath/MediaAgentHostName.h"
#include "service/datapath/MediaAgentRequestMsgs.h"
#include "service/datapath/StreamAllocation.h"
#include "service/mediaagents/MediaAgentMsgs.h"

using amhx::idValue;

namespace {

constexpr const char* kTag = "AMHX::handleGetMediaAgentReq";
constexpr uint64_t kOpTypeNewestArchiveFilePolicy = 12;
constexpr uint64_t kOpTypeSnapBackup = 59;
constexpr uint64_t kOpTypeSnapOther = 65;
// The use filter handed to getAllocatedStreams: 1 asks for streams in use, -1 for streams whatever
// their use.
constexpr int kInUse = 1;
constexpr int kAnyUse = -1;

// Carries either request version through the same functions: the version 110 record derives from
// the version 50 one, so req binds to its base part. It is a reference, so an ask must not outlive
// the handler call that built it.
struct MediaAgentAsk {
    const ZKA_GetMediaAgent50Req_t& req;
    int64_t preference;  // 0 for version 50
    bool version110;
    // The job as its 32-bit column holds it; one too wide for the column stays
    // whole and names no job, never the job of its low half.
    long long job() const { return idValue(req.jobId); }
};

using amhx::widened;

// Ids 0 and 1 both mean that no real policy is set; 2 is the first id that counts as one.
bool isNoPolicy(uint64_t archGroupId) { return archGroupId <= 1; }

// The job's allocated streams of a copy, freed when it goes.
struct AllocatedStreams {
    MMResource_t* entries = nullptr;
    int count = 0;
    // Runs on every return path, also when entries is still null. The struct must not be copied:
    // both copies would release the same list.
    ~AllocatedStreams() { ZKMMDBmediaGroupInfo::deleteList(entries); }
};

// The storage policy of the subclient's newest valid archive file, when it has one.
void takeNewestArchiveFilePolicy(uint64_t appId, uint64_t& archGroupId) {
    ArchFile files(nullptr);
    files.setIsolationType(amhx::kIsolationNoTran);
    files.setTop(1);
    files.setOrderBy("id DESC");
    files.setWhere("appId = %lld AND isValid = 1", idValue(appId));
    // Without a row, or on a database error, archGroupId keeps its value, and the caller's last
    // isNoPolicy test then rejects the request.
    if (getOneRow(files, false, -1, 0) == zk::db::DB_OK) archGroupId = widened(files.getDataPtr()->archGroupId);
}

// The policy and copy to serve: the request's copy, or the default copy of
// the subclient's policy. 0, 2 or 3.
int policyAndCopy(ArchiveManagerHX& hx, const MediaAgentAsk& ask, uint64_t& archGroupId, uint64_t& copyId) {
    const ZKA_GetMediaAgent50Req_t& req = ask.req;
    archGroupId = 0;
    copyId = req.copyId;
    // A copy named in the request skips the policy look-up: copyId 7 returns 0 with archGroupId
    // still 0, and the functions called next work with that 0.
    if (copyId == 0) {
        GetArchGroupArgsHX_t args;
        args.jobId = static_cast<uint64_t>(ask.job());
        args.opType = req.opType;
        args.backupLevel = req.policyArgument;
        args.appId = req.appId;
        args.policyKind = req.policyKind;
        ArchGroup_t policy;
        if (hx.getArchGroup(&args, &policy) != 0) {
            hx.log().DebugJob(kTag, ask.job(), "Failed to retrieve archive group for appId [%lu].",
                              static_cast<unsigned long>(req.appId));
            return amhx::kStatusFailed;
        }
        copyId = widened(policy.defaultCopy);
        archGroupId = widened(policy.id);
    }
    // One usable id is enough: policy 5 with default copy 0 passes, and so does a copy without a
    // policy. Only copy 0 together with policy 0 or 1 goes on to the fallback.
    if (copyId != 0 || !isNoPolicy(archGroupId)) return 0;
    // Only the policy is replaced here; copyId stays 0 for the functions that follow.
    if (req.opType == kOpTypeNewestArchiveFilePolicy) takeNewestArchiveFilePolicy(req.appId, archGroupId);
    if (!isNoPolicy(archGroupId)) return 0;
    hx.log().DebugJob(kTag, ask.job(),
                      "The subclient with appId [%lu] is not associated to a valid storage policy. opType [%lu]",
                      static_cast<unsigned long>(req.appId), static_cast<unsigned long>(req.opType));
    return amhx::kStatusBadStoragePolicy;
}

int blockLevelIndexMediaAgent(ArchiveManagerHX& hx, const MediaAgentAsk& ask, uint64_t archGroupId, uint64_t copyId,
                              std::string& mediaAgent) {
    // A copy too wide for its column names no copy.
    const auto ids = amhx::columns32(archGroupId, copyId);
    int clientId = 0;
    std::string shortName;
    // The test of ids comes first, so an empty result is not dereferenced. clientId and shortName
    // merely receive the look-up's other outputs; the reply needs just the host name.
    if (!ids || hx.getBCDIndexMediaAgent((*ids)[0], (*ids)[1], clientId, shortName, mediaAgent) != 0) {
        hx.log().DebugJob(kTag, ask.job(), "Error retrieving BCD Index media agent");
        return amhx::kStatusFailed;
    }
    hx.log().DebugJob(kTag, ask.job(), "GetMediaAgent50Req: Got MediaAgent [%s] for ArchGroupId [%lu] CopyId [%lu]",
                      mediaAgent.c_str(), static_cast<unsigned long>(archGroupId), static_cast<unsigned long>(copyId));
    return 0;
}

int copyMediaAgent(ArchiveManagerHX& hx, const MediaAgentAsk& ask, uint64_t archGroupId, uint64_t copyId,
                   std::string& mediaAgent) {
    GetMediaAgentByAGCArgs_t args;
    args.archGroupId = archGroupId;
    args.jobId = ask.req.jobId;
    args.copyId = copyId;
    args.appId = ask.req.appId;
    args.number = ask.preference;
    GetMediaAgentRetHX_t chosen;
    if (hx.getMediaAgentByAGC(&args, &chosen) != 0) {
        hx.log().DebugJob(kTag, ask.job(), "Error retrieving media agent information");
        return amhx::kStatusFailed;
    }
    // Copied into the caller's string because chosen ends with this function.
    mediaAgent = chosen.mangledHostName;
    hx.log().DebugJob(kTag, ask.job(), "GetMediaAgent50Req: MediaAgent [%s] for appId [%lu] CopyId [%lu][%lu]",
                      mediaAgent.c_str(), static_cast<unsigned long>(ask.req.appId),
                      static_cast<unsigned long>(copyId), static_cast<unsigned long>(copyId));
    return 0;
}

// The media group of the first stream of the copy that the job has in use;
// false (logged why, except when streams exist but none is in use) without one.
bool mediaGroupInUse(ArchiveManagerHX& hx, long long jobId, uint64_t copyId, int& mediaGroupId) {
    const int copy = amhx::column32(copyId).value_or(0);  // too wide: a copy that holds no stream
    ZKMMDBmediaGroupInfo mediaGroups;
    AllocatedStreams inUse;
    // Held until return, over both look-ups, so code that takes the same lock can't change the
    // streams between the first query and the one that explains a miss.
    ZkCriticalSectionLock lock(&amhx::datapath::streamAllocationLock());
    const int rc = mediaGroups.getAllocatedStreams(jobId, copy, kInUse, inUse.entries, inUse.count);
    if (rc == 0 && inUse.count > 0) {
        mediaGroupId = inUse.entries[0].mediaGroupId;
        return true;
    }
    if (rc != 0) {
        hx.log().DebugJob(kTag, jobId, "Failed to get allocated stream for copy [%lu]", static_cast<unsigned long>(copyId));
        return false;
    }
    // Reached only when the first query worked but found nothing in use. This second query just
    // picks the log line; the result is false either way.
    AllocatedStreams any;
    if (mediaGroups.getAllocatedStreams(jobId, copy, kAnyUse, any.entries, any.count) != 0)
        hx.log().DebugJob(kTag, jobId, "Failed to get allocated stream for copy [%lu]", static_cast<unsigned long>(copyId));
    else if (any.count == 0)
        hx.log().DebugJob(kTag, jobId, "No allocated stream was found for copy [%lu]", static_cast<unsigned long>(copyId));
    return false;
}

// Goes from the subclient to its job, to the copy's first stream in use, to that stream's media
// group and on to the host name of the group's media agent. A missing link ends the request with a
// failure; there is no falling back to the choice by data paths.
int runningJobMediaAgent(ArchiveManagerHX& hx, const MediaAgentAsk& ask, uint64_t copyId, std::string& mediaAgent) {
    JMBkpJobInfo jobs(nullptr);
    jobs.setWhere("applicationId = %lld AND quadrelId = %lld", idValue(ask.req.appId), idValue(ask.req.quadrelId));
    if (const int rc = getOneRow(jobs, false, -1, 0); rc != zk::db::DB_OK) {
        // No job id is known yet, so this line goes out through Debug; the later ones carry the id
        // of the job found, not the one in the request.
        hx.log().Debug(kTag, "Error getting job for appId [%lu]: %s", static_cast<unsigned long>(ask.req.appId),
                       jobs.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    const long long jobId = jobs.getDataPtr()->jobId;
    int mediaGroupId = 0;
    if (!mediaGroupInUse(hx, jobId, copyId, mediaGroupId)) return amhx::kStatusFailed;
    GetMediaGroupInfoArgs_t args;
    args.mediaGroupId = widened(mediaGroupId);
    GetMediaGroupInfoRet_t group;
    if (hx.getMediaGroupInfo(&args, &group) != 0) {
        hx.log().DebugJob(kTag, jobId, "Error retrieving media group information for mediaGroupId [%lu]",
                          static_cast<unsigned long>(args.mediaGroupId));
        return amhx::kStatusFailed;
    }
    if (const int failed = amhx::datapath::mangledHostNameOf(hx, kTag, jobId, group.mediaAgentId, mediaAgent))
        return failed;
    // The two formats differ only in the case of the last "copy", and this is the one place where
    // version110 is read.
    hx.log().DebugJob(kTag, jobId,
                      ask.version110 ? "GetMediaAgent50Req: Got allocated stream (inuse = 1). MediaAgent [%s] "
                                       "MediaGroup [%lu] on copy [%lu]"
                                     : "GetMediaAgent50Req: Got allocated stream (inuse = 1). MediaAgent [%s] "
                                       "MediaGroup [%lu] on Copy [%lu]",
                      mediaAgent.c_str(), static_cast<unsigned long>(args.mediaGroupId),
                      static_cast<unsigned long>(copyId));
    return 0;
}

int chooseMediaAgent(ArchiveManagerHX& hx, const MediaAgentAsk& ask, std::string& mediaAgent) {
    uint64_t archGroupId = 0, copyId = 0;
    if (const int failed = policyAndCopy(hx, ask, archGroupId, copyId)) return failed;
    // Tested before runningJobStream, so operation types 59 and 65 get the index media agent even
    // when the request also asks for the running job's stream.
    if (ask.req.opType == kOpTypeSnapBackup || ask.req.opType == kOpTypeSnapOther)
        return blockLevelIndexMediaAgent(hx, ask, archGroupId, copyId, mediaAgent);
    if (ask.req.runningJobStream != 0) return runningJobMediaAgent(hx, ask, copyId, mediaAgent);
    return copyMediaAgent(hx, ask, archGroupId, copyId, mediaAgent);
}

// A reply goes out on failure too, with the status and an empty name.
int answerMediaAgent(ArchiveManagerHX& hx, const MediaAgentAsk& ask) {
    std::string mediaAgent;
    ZKA_GetMediaAgentResp_t reply;
    reply.status = static_cast<uint64_t>(chooseMediaAgent(hx, ask, mediaAgent));
    // The reply only points into the local string, which therefore has to live until
    // sendRequestReply returns. On failure the name stays "", whatever was left in the string.
    if (reply.status == 0) reply.mediaAgent = mediaAgent.c_str();
    hx.sendRequestReply(&reply, sizeof(reply));
    return static_cast<int>(reply.status);
}

}  // namespace

int ArchiveManagerHX::handleGetMediaAgentReq(ZKA_GetMediaAgent50Req_t* req) {
    return answerMediaAgent(*this, {*req, 0, false});
}

int ArchiveManagerHX::handleGetMediaAgentReq(ZKA_GetMediaAgent110Req_t* req) {
    // The unsigned field is read as signed: a preference with all 64 bits set arrives as -1.
    return answerMediaAgent(*this, {*req, static_cast<int64_t>(req->preference), true});
}
