// The request codes of the release and reset of allocated streams, of the
// free of a pipe use, and of a subclient's mount paths and a job's streams.
#include "frame/dispatch/ArgumentFillers.h"
#include "frame/dispatch/MessageBinding.h"
#include "frame/records/InProcessArgs.h"
#include "service/datapath/MountPathMsgs.h"
#include "service/datapath/StreamMsgs.h"

namespace {

using Reset = int (ArchiveManagerHX::*)(ZKA_ResetAllocatedStreamReq_t*);

const MessageBindingRegistrar bindings{
    {.code = 0x0D00002F,
     .replyCode = 0x0D000030,
     .requestSize = RequestFields::bytesFor(2),
     .call = &callWithArguments<ReleaseStreamArgs_t, ReleaseStreamRet_t, &fillReleaseStream,
                                &ArchiveManagerHX::releaseStream>,
     .badRequest = &replyBadParameter<ZKA_ReleaseStreamResp_t, &ZKA_ReleaseStreamResp_t::status>},
    {.code = 0x0D000116,
     .replyCode = 0x0D000117,
     .requestSize = sizeof(ZKA_ResetAllocatedStreamReq_t),
     .call = &callWithRequest<ZKA_ResetAllocatedStreamReq_t, static_cast<Reset>(&ArchiveManagerHX::resetAllocatedStream)>,
     .badRequest = &replyBadParameter<ZKA_ResetAllocatedStreamResp_t, &ZKA_ResetAllocatedStreamResp_t::status>},
    {.code = 0x0D0000C4,
     .replyCode = 0x0D0000C5,
     .requestSize = sizeof(ZKA_FreePipelineCountReq_t),
     .call = &callWithRequest<ZKA_FreePipelineCountReq_t, &ArchiveManagerHX::freePipelineCount>,
     .badRequest = &replyBadParameter<ZKA_FreePipelineCountResp_t, &ZKA_FreePipelineCountResp_t::status>},
    {.code = 0x0D000194,
     .replyCode = 0x0D000195,
     .requestSize = sizeof(ZKA_getStreamArrayFromArchFileReq_t),
     .call = &callWithRequest<ZKA_getStreamArrayFromArchFileReq_t, &ArchiveManagerHX::getStreamArrayFromArchFile>,
     .badRequest = &replyBadParameter<ZKA_getStreamArrayFromArchFileResp_t, &ZKA_getStreamArrayFromArchFileResp_t::status>},
    {.code = 0x0D0001F5,
     .replyCode = 0x0D0001F6,
     .requestSize = sizeof(ZKA_GetSubclientMountpathListReq_t),
     .call = &callWithRequest<ZKA_GetSubclientMountpathListReq_t, &ArchiveManagerHX::getSubclientMountpathList>,
     .badRequest = &replyBadParameter<ZKA_GetSubclientMountpathListResp_t, &ZKA_GetSubclientMountpathListResp_t::status>},
};

}  // namespace
