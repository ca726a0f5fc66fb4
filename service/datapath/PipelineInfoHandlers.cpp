// The pipeline information requests of versions 110 and 90, and the in-process
// core of version 90. A version-90 request is served by the core of version
// 110 on the request's leading fields; the version-90 core runs the same steps
// as its own version.
#include "frame/ArchiveManagerHX.h"
#include "platform/log/DebugLevels.h"
#include "service/datapath/PipelineInfoRun.h"
#include "service/datapath/PipelineReplyTexts.h"

using amhx::datapath::PipelineRun;
using amhx::datapath::releaseTexts;
using amhx::datapath::withEmptyTexts;

namespace {

constexpr const char* kTag110 = "AMHX::getPipelineInfo110";

// Reply texts stay null until the core fills them, and a null argument for %s is undefined in
// printf-style formatting.
const char* orEmpty(const char* text) { return text ? text : ""; }

}  // namespace

int ArchiveManagerHX::getPipelineInfo(ZKA_GetPipelineInfo110Req_t* req, ZKA_GetPipelineInfo110Resp_t& resp,
                                      bool useCopyPrecedence, bool clientIsMediaAgent, int allocMode) {
    PipelineRun run(*this, amhx::datapath::kPipeline110, *req, resp);
    run.useCopyPrecedence = useCopyPrecedence;
    run.clientIsMediaAgent = clientIsMediaAgent;
    run.allocMode = allocMode;
    return amhx::datapath::runPipelineCore(run);
}

// Returns 0 even when the core fails; the requester learns of a failure from the status in the
// reply.
int ArchiveManagerHX::getPipelineInfo(ZKA_GetPipelineInfo110Req_t* req) {
    ZKA_GetPipelineInfo110Resp_t resp;
    getPipelineInfo(req, resp, true, false, 1);
    if (resp.status != 0)
        log().DebugJob(kTag110, static_cast<long long>(req->jobId), "error in getpipeline %ld",
                       static_cast<long>(resp.status));
    // The copy is what goes out, while resp keeps the pointers the core filled. They are released
    // through resp, and only after the send has read the texts.
    ZKA_GetPipelineInfo110Resp_t sent = withEmptyTexts(resp);
    sendRequestReply(&sent, sizeof sent);
    releaseTexts(resp);
    return 0;
}

int ArchiveManagerHX::getPipelineInfo(ZKA_GetPipelineInfo90Req_t* req) {
    ZKA_GetPipelineInfo110Req_t req110;
    // Assigning through the base copies only the version-90 part. The fields added by version 110
    // keep their defaults, so copyPrecedence and mediaInfoRequested are 0 and no current media
    // agents are named.
    static_cast<ZKA_GetPipelineInfo90Req_t&>(req110) = *req;
    ZKA_GetPipelineInfo110Resp_t resp110;
    const int rc = getPipelineInfo(&req110, resp110, false, false, 1);
    // Slicing copies the pointers, not the texts, so resp and resp110 share them and the release
    // at the end goes through resp110 alone.
    const ZKA_GetPipelineInfo90Resp_t resp = resp110;
    log().DebugLvl(kTag110, kDebugDetail,
                   "OUTPUT : Copy Id[%lu], archGroupName[%s], srcClientName[%s], destClientName[%s], PipeLineSrc[%s], "
                   "PipeLineDest[%s], MediAgent[%s]",
                   static_cast<unsigned long>(resp.copyId), orEmpty(resp.archGroupName),
                   orEmpty(resp.pipelineSrcClientName), orEmpty(resp.pipelineDestClientName),
                   orEmpty(resp.srcInterface), orEmpty(resp.destInterface), orEmpty(resp.mediaAgentName));
    ZKA_GetPipelineInfo90Resp_t sent = withEmptyTexts(resp);
    sendRequestReply(&sent, sizeof sent);
    releaseTexts(resp110);
    return rc;
}

int ArchiveManagerHX::getPipelineInfo(ZKA_GetPipelineInfo90Req_t* req, ZKA_GetPipelineInfo90Resp_t& resp,
                                      bool clientIsMediaAgent, int allocMode) {
    // Texts that resp already points to are not released here, so the caller passes a reply that
    // owns none.
    resp = ZKA_GetPipelineInfo90Resp_t{};
    ZKA_GetPipelineInfo110Req_t req110;
    static_cast<ZKA_GetPipelineInfo90Req_t&>(req110) = *req;
    ZKA_GetPipelineInfo110Resp_t resp110;
    // The records are those of version 110, but kPipeline90 selects the steps.
    PipelineRun run(*this, amhx::datapath::kPipeline90, req110, resp110);
    run.clientIsMediaAgent = clientIsMediaAgent;
    run.allocMode = allocMode;
    const int rc = amhx::datapath::runPipelineCore(run);
    resp = resp110;  // the texts pass to the caller
    return rc;
}
