// The request codes of chunk ids and of the registration of chunks on volumes.
#include "frame/dispatch/MessageBinding.h"
#include "service/chunks/ChunkIdMsgs.h"

namespace {

using Registration80 = int (ArchiveManagerHX::*)(ZKA_SetVolumeIdForChunk80Req_t*);
using Registration = int (ArchiveManagerHX::*)(ZKA_SetVolumeIdForChunkReq_t*);
using NewChunkId110 = int (ArchiveManagerHX::*)(ZKA_GetNewChunkId110Req_t*);

const MessageBindingRegistrar bindings{
    {.code = 0x0D00009B,
     .replyCode = 0x0D00009C,
     .requestSize = 0,
     .call = &callWithNothing<static_cast<int (ArchiveManagerHX::*)()>(&ArchiveManagerHX::getNewChunkId)>},
    {.code = 0x0D0000BA,
     .replyCode = 0x0D0000BB,
     .requestSize = sizeof(ZKA_SetVolumeIdForChunkReq_t),
     .call = &callWithRequest<ZKA_SetVolumeIdForChunkReq_t,
                              static_cast<Registration>(&ArchiveManagerHX::setVolumeIdForChunk)>,
     .badRequest = &replyBadParameter<ZKA_SetVolumeIdForChunkResp_t, &ZKA_SetVolumeIdForChunkResp_t::status>},
    {.code = 0x0D000144,
     .replyCode = 0x0D000145,
     .requestSize = sizeof(ZKA_SetVolumeIdForChunk80Req_t),
     .call = &callWithRequest<ZKA_SetVolumeIdForChunk80Req_t,
                              static_cast<Registration80>(&ArchiveManagerHX::setVolumeIdForChunk)>,
     .badRequest = &replyBadParameter<ZKA_SetVolumeIdForChunk80Resp_t, &ZKA_SetVolumeIdForChunk80Resp_t::status>},
    {.code = 0x0D0001AD,
     .replyCode = 0x0D0001AE,
     .requestSize = sizeof(ZKA_GetNewChunkId110Req_t),
     .call = &callWithRequest<ZKA_GetNewChunkId110Req_t, static_cast<NewChunkId110>(&ArchiveManagerHX::getNewChunkId)>,
     .badRequest = &replyBadParameter<ZKA_GetNewChunkId110Resp_t, &ZKA_GetNewChunkId110Resp_t::status>},
};

}  // namespace
