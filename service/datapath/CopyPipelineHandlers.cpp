// The copy pipeline requests of auxiliary copy jobs, versions 70, 80 and 90:
// each sends its version's fields of the pipeline, once, on every path.
#include "frame/ArchiveManagerHX.h"
#include "service/datapath/CopyPipeline.h"
#include "service/datapath/CopyPipelineMsgs.h"

namespace {

using amhx::datapath::CopyPipelineAnswer;
using amhx::datapath::CopyPipelineAsk;
using amhx::datapath::CopyPipelineVersion;

// Constructing a std::string from a null pointer is undefined, so a null request text turns into
// an empty string before it is copied.
std::string textOf(const char* text) { return text ? text : ""; }  // a missing name names no client

// Serves versions 80 and 90, since the 90 request derives from the 80 request; the version
// argument is what tells them apart later. Designated initialisers must keep the order in which
// CopyPipelineAsk declares its members.
CopyPipelineAsk askOf(CopyPipelineVersion version, const ZKA_GetCopyPipelineInfo80Req_t& req) {
    return {.version = version,
            .jobId = req.jobId,
            .destCopyId = req.destCopyId,
            .destStream = req.destStream,
            .destRCId = req.destRCId,
            .dedupReference = req.dedupReference,
            .srcMediaAgent = textOf(req.srcMediaAgent)};
}

// The texts point into the answer, which outlives the send.
CopyPipelineHead_t headOf(const CopyPipelineAnswer& a) {
    // Members not assigned below, unused17 and unused18, keep the zero from their initialisers.
    CopyPipelineHead_t head;
    head.destMediaGroupId = a.destMediaGroupId;
    head.destLibraryId = a.destLibraryId;
    head.destMediaAgent = a.destMediaAgent.c_str();
    head.srcInterface = a.ends.srcInterface.c_str();
    head.pipelineSrcZkdPort = a.ends.srcZkdPort;
    head.pipelineSrcEvmgrCPort = a.ends.srcEvmgrCPort;
    head.pipelineSrcClientName = a.ends.srcClientName.c_str();
    head.destInterface = a.ends.destInterface.c_str();
    head.pipelineDestZkdPort = a.ends.destZkdPort;
    head.pipelineDestEvmgrCPort = a.ends.destEvmgrCPort;
    head.pipelineDestClientName = a.ends.destClientName.c_str();
    head.isZKSingleInstanceSource = a.isZKSingleInstanceSource;
    head.isZKSingleInstanceTarget = a.isZKSingleInstanceTarget;
    head.singleInstMinObjSizeKB = a.singleInstMinObjSizeKB;
    head.signatureModuleWhere = a.signatureModuleWhere;
    head.signatureScheme = a.signatureScheme;
    head.useSimpleDataTransfer = a.useSimpleDataTransfer;
    head.SIDBForceSingleTagBuffer = a.SIDBForceSingleTagBuffer;
    return head;
}

// Sends the fields of the pipeline that the version's reply carries.
template <class Reply>
int sendCopyPipeline(ArchiveManagerHX& hx, const CopyPipelineAsk& ask) {
    CopyPipelineAnswer a;
    // A failure does not end the function: the reply still goes out with whatever was filled
    // before it, the rest being zero or empty, and the same status is both sent and returned.
    const int status = amhx::datapath::buildCopyPipeline(hx, ask, a);
    Reply reply;
    reply.head = headOf(a);
    // Decided at compile time for each reply type: the version 70 reply has no such member, so
    // these assignments are dropped for it. The one member tested stands for both, so they must be
    // present or absent together.
    if constexpr (requires { reply.SIBlockSizeKB; }) {
        reply.SIBlockSizeKB = a.SIBlockSizeKB;
        reply.singleInstanceLevel = a.singleInstanceLevel;
    }
    reply.encryptWhere = a.encryptWhere;
    // Of the three replies only version 90 has this member, and it stands for all six fields
    // assigned here.
    if constexpr (requires { reply.NWWriteSpeed; }) {
        reply.NWWriteSpeed = a.NWWriteSpeed;
        reply.isClientSideDedupEnabled = a.isClientSideDedupEnabled;
        reply.clientSideCacheDBSizeMB = a.clientSideCacheDBSizeMB;
        reply.clientSideCacheBufferSizeKB = a.clientSideCacheBufferSizeKB;
        reply.DedupFactor = a.DedupFactor;
        reply.destSIDBStoreId = a.destSIDBStoreId;
    }
    reply.flags = a.flags;
    reply.status = status;
    // The size follows the reply type: 23 words or 184 bytes for version 70, 200 for version 80
    // and 264 for version 90.
    hx.sendRequestReply(&reply, sizeof(reply));
    return status;
}

}  // namespace

int ArchiveManagerHX::getCopyPipelineInfo(ZKA_GetCopyPipelineInfo70Req_t* req) {
    // The version 70 request has no destRCId, so the ask is built here and that field stays 0;
    // marking for k70 goes by job, copy and stream instead.
    return sendCopyPipeline<ZKA_GetCopyPipelineInfo70Resp_t>(*this, {.version = CopyPipelineVersion::k70,
                                                                      .jobId = req->jobId,
                                                                      .destCopyId = req->destCopyId,
                                                                      .destStream = req->destStream,
                                                                      .dedupReference = req->dedupReference,
                                                                      .srcMediaAgent = textOf(req->srcMediaAgent)});
}

int ArchiveManagerHX::getCopyPipelineInfo(ZKA_GetCopyPipelineInfo80Req_t* req) {
    return sendCopyPipeline<ZKA_GetCopyPipelineInfo80Resp_t>(*this, askOf(CopyPipelineVersion::k80, *req));
}

int ArchiveManagerHX::getCopyPipelineInfo(ZKA_GetCopyPipelineInfo90Req_t* req) {
    return sendCopyPipeline<ZKA_GetCopyPipelineInfo90Resp_t>(*this, askOf(CopyPipelineVersion::k90, *req));
}
