// How a data pipe between two machines is set up: the pipe configuration of an
// application (network agents, where compression runs, the write speed) and
// the interface pair between a source and a destination client.
#include <cstdlib>
#include <memory>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/ListReply.h"
#include "frame/records/Status.h"
#include "platform/clients/ZKClient.h"
#include "service/datapath/PipeConfigMsgs.h"
#include "service/mediaagents/MediaAgentMsgs.h"

namespace {
// Sent when either client id cannot be resolved and also when no interface pair is found, so the
// peer sees one status for both. Only the value returned to the calling code tells them apart.
constexpr int kStatusUnknownClient = 3;
// The by-clients request does not look at the applications' configurations.
constexpr uint64_t kDefaultNWAgents = 2;
// Stand in for the application's own values in getPipeConfigByClients, which never calls
// getArchConfig.
constexpr uint64_t kDefaultCompressWhere = 2;
constexpr const char* kTagConfig = "AMHX::getPipelineConfig";
constexpr const char* kTagByClients = "AMHX::getPipelineConfigByClients";
constexpr const char* kTagCompression = "AMHX::getCompressionSetting";

// The reply texts are released with free, so a plain unique_ptr, which would call delete, must not
// hold them.
struct FreeText {
    void operator()(char* text) const { std::free(text); }
};
using ReplyText = std::unique_ptr<char, FreeText>;

// The ids of the two ends: the source by its name alone, the destination also
// by its network host name.
bool resolveClients(const std::string& srcName, const std::string& destName, unsigned long& srcId,
                    unsigned long& destId) {
    // The flag is what makes the destination, unlike the source, findable by its network host name
    // too.
    ZKClient source(srcName, false);
    ZKClient destination(destName, true);
    // The destination is asked only after the source has answered, so destId keeps the caller's
    // initial value when the source is unknown.
    return source.getClientId(srcId) == 0 && destination.getClientId(destId) == 0;
}

// Builds the round-robin look-up for two resolved clients. No job id is set here, unlike in
// connectPipelineEnds. configLookup goes in as 1 for the request that names an application and as
// 0 for the one by clients.
GetPipePairByRoundRobinArgs_t pairArgs(unsigned long srcId, unsigned long destId, bool configLookup) {
    GetPipePairByRoundRobinArgs_t args;
    args.srcClientId = srcId;
    args.destClientId = destId;
    args.configLookup = configLookup ? 1 : 0;
    return args;
}
}  // namespace

// Works in three stages: the application's configuration, the two client ids, then the interface
// pair. Every exit goes through answer, so the peer gets one reply whichever stage ends the call.
// What an earlier stage stored stays in the reply: an unknown client is answered with status 3,
// but numNWAgents and compressWhere are already filled in.
int ArchiveManagerHX::getPipelineConfig(GetPipelineConfigArgsHX_t* args, GetPipelineConfigRetHX_t* ret) {
    ZKA_GetPipeConfigResp_t reply;
    // Captures the reply by reference, so it sends whatever has been filled in by the time of the
    // call. The status goes to the peer and the result to the caller, and the two may differ.
    const auto answer = [&](uint64_t status, int result) {
        reply.status = status;
        sendRequestReply(&reply, sizeof(reply));
        return result;
    };
    GetArchConfigArgs_t configArgs;
    configArgs.appNumber = args->appId;
    configArgs.tran = args->tran;
    GetArchConfigRet_t config;
    if (getArchConfig(&configArgs, &config) != 0) {
        log().Debug(kTagConfig, "AMHX::getPipelineConfig(): Failed to get ArchPipeConfig info for app [%lu]",
                    static_cast<unsigned long>(args->appId));
        return answer(amhx::kStatusFailed, amhx::kStatusFailed);
    }
    reply.numNWAgents = static_cast<uint64_t>(config.numNWAgents);
    reply.compressWhere = static_cast<uint64_t>(config.compressWhere);
    // Filled before the look-ups that can still fail, so an in-process caller may hold these two
    // values although the call returns an error. The interfaces are added only at the very end.
    if (ret) {
        ret->numNWAgents = static_cast<int32_t>(config.numNWAgents);
        ret->compressWhere = static_cast<int32_t>(config.compressWhere);
    }
    unsigned long srcId = 0, destId = 0;
    if (!resolveClients(args->srcClientName, args->dstClientName, srcId, destId))
        return answer(kStatusUnknownClient, amhx::kStatusNoClient);
    GetPipePairByRoundRobinArgs_t lookup = pairArgs(srcId, destId, true);
    GetPipePairByRoundRobinRet_t pair;
    // The caller receives the look-up's own code, while the peer is told only status 3.
    if (const int rc = getPipePairByRoundRobin(&lookup, &pair)) {
        log().Debug(kTagConfig, "AMHX::getPipelineConfig(): Error retrieving DataPipe interface pairs");
        return answer(kStatusUnknownClient, rc);
    }
    // The reply borrows raw pointers to these buffers. The owners must stay in scope until the
    // reply has been sent; moving them into an inner block would leave it pointing at freed
    // memory.
    const ReplyText src(amhx::replyText(pair.srcInterface.c_str()));
    const ReplyText dest(amhx::replyText(pair.destInterface.c_str()));
    if (!src || !dest) {
        log().Debug(kTagConfig, "AMHX::getPipelineConfig(): Out of memory");
        return answer(amhx::kStatusOutOfMemory, amhx::kStatusOutOfMemory);
    }
    reply.srcInterface = src.get();
    reply.destInterface = dest.get();
    answer(amhx::kStatusSuccess, 0);
    if (ret) {
        ret->srcInterface = pair.srcInterface;
        ret->destInterface = pair.destInterface;
    }
    return 0;
}

// The same client and pair look-ups as getPipelineConfig, but with no application involved, so the
// agent count and compression place are the fixed defaults of 2. A failed send matters here: it
// changes the return value.
int ArchiveManagerHX::getPipeConfigByClients(GetPipeConfigByClientsArgs_t* args, GetPipeConfigByClientsRet_t* ret) {
    ZKA_GetPipeConfigResp_t reply;
    const auto answer = [&](uint64_t status, int result) {
        reply.status = status;
        sendRequestReply(&reply, sizeof(reply));
        return result;
    };
    unsigned long srcId = 0, destId = 0;
    if (!resolveClients(args->srcClientName, args->dstClientName, srcId, destId))
        return answer(kStatusUnknownClient, amhx::kStatusNoClient);
    GetPipePairByRoundRobinArgs_t lookup = pairArgs(srcId, destId, false);
    GetPipePairByRoundRobinRet_t pair;
    if (const int rc = getPipePairByRoundRobin(&lookup, &pair)) return answer(kStatusUnknownClient, rc);
    // Done before the texts are copied, so ret holds the pair even if that copying runs out of
    // memory.
    if (ret) {
        ret->srcInterface = pair.srcInterface;
        ret->destInterface = pair.destInterface;
    }
    const ReplyText src(amhx::replyText(pair.srcInterface.c_str()));
    const ReplyText dest(amhx::replyText(pair.destInterface.c_str()));
    if (!src || !dest) {
        log().Debug(kTagByClients, "AMHX::getPipelineConfigByClients(): Out of memory");
        return answer(amhx::kStatusOutOfMemory, amhx::kStatusOutOfMemory);
    }
    reply.srcInterface = src.get();
    reply.destInterface = dest.get();
    reply.numNWAgents = kDefaultNWAgents;
    reply.compressWhere = kDefaultCompressWhere;
    // Any result but 1 counts as not sent. An in-process call is exempt, since its caller has the
    // pair through ret. The status is not assigned on this path and goes out with the record's
    // initial value.
    if (sendRequestReply(&reply, sizeof(reply)) != 1 && !inProcess()) {
        log().Debug(kTagByClients, "Error sending DataPipe configuration response");
        return amhx::kStatusReplyNotSent;
    }
    return 0;
}

// Sends one reply on success and failure alike and returns the status it carries. On success the
// status is never assigned, so both the peer and the caller get the record's initial value.
int ArchiveManagerHX::getCompressionSetting(ZKA_GetCompressionSettingReq_t* req) {
    ZKA_GetCompressionSettingResp_t reply;
    GetArchConfigArgs_t args;
    args.appNumber = req->appId;
    GetArchConfigRet_t config;
    if (getArchConfig(&args, &config) != 0) {
        log().Debug(kTagCompression, "AMHX::getCompressionSetting(): Failed to get ArchPipeConfig info for app [%lu]",
                    static_cast<unsigned long>(req->appId));
        reply.status = amhx::kStatusFailed;
    } else {
        reply.numNWAgents = static_cast<uint64_t>(config.numNWAgents);
        reply.compressWhere = static_cast<uint64_t>(config.compressWhere);
    }
    sendRequestReply(&reply, sizeof(reply));
    return static_cast<int>(reply.status);
}

// Follows the same path as getCompressionSetting and adds the network write speed to the reply. A
// failed look-up leaves all three settings at their initial values and sets only the status.
int ArchiveManagerHX::getDataPipeConfigInfo(ZKA_GetDataPipeConfigInfoReq_t* req) {
    ZKA_GetDataPipeConfigInfoResp_t reply;
    const auto appId = static_cast<unsigned long>(req->appId);
    GetArchConfigArgs_t args;
    args.appNumber = req->appId;
    GetArchConfigRet_t config;
    if (getArchConfig(&args, &config) != 0) {
        log().Debug(kTagCompression, "AMHX::getCompressionSetting(): Failed to get ArchPipeConfig info for app [%lu]",
                    appId);
        reply.status = amhx::kStatusFailed;
    } else {
        reply.numNWAgents = static_cast<uint64_t>(config.numNWAgents);
        reply.compressWhere = static_cast<uint64_t>(config.compressWhere);
        reply.writeSpeed = static_cast<uint64_t>(config.NWWriteSpeed);
        // The values are logged only when diagnostic logging is turned on; the failure above is
        // logged regardless.
        if (diagnosticLogging > 0)
            log().Debug(kTagCompression,
                        "AMHX::getCompressionSetting(): Return numNWAgents [%lu] compressWhere [%lu] writeSpeed [%lu] "
                        "for app [%lu]",
                        static_cast<unsigned long>(reply.numNWAgents), static_cast<unsigned long>(reply.compressWhere),
                        static_cast<unsigned long>(reply.writeSpeed), appId);
    }
    sendRequestReply(&reply, sizeof(reply));
    return static_cast<int>(reply.status);
}
