// The request codes of silo archiving.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/siloarchiving/SiloMsgs.h"

namespace {

// Constructed during static initialization, so the handlers are bound without an explicit call
// from elsewhere. Within a row, requestSize and call must name the same request type, because the
// handler reads the message through it, and badRequest must name the response type that belongs to
// that code, with its own status member. A new request code needs a row of its own here.
const MessageBindingRegistrar bindings{
    {.code = 0x0D000122,
     .requestSize = sizeof(ZKA_ListSiloChunk80Req_t),
     .call = &callWithRequest<ZKA_ListSiloChunk80Req_t, &ArchiveManagerHX::listSiloChunk80>,
     .badRequest = &replyBadParameter<ZKA_ListSiloChunk80Resp_t, &ZKA_ListSiloChunk80Resp_t::status>},
    {.code = 0x0D000133,
     .requestSize = sizeof(ZKA_SetSiloVolumeDoneReq_t),
     .call = &callWithRequest<ZKA_SetSiloVolumeDoneReq_t, &ArchiveManagerHX::SetSiloVolumeDone>,
     .badRequest = &replyBadParameter<ZKA_SetSiloVolumeDoneResp_t, &ZKA_SetSiloVolumeDoneResp_t::status>},
    {.code = 0x0D000166,
     .requestSize = sizeof(ZKA_ListDDBForArchiveReq_t),
     .call = &callWithRequest<ZKA_ListDDBForArchiveReq_t, &ArchiveManagerHX::ListDDBForArchive>,
     .badRequest = &replyBadParameter<ZKA_ListDDBForArchiveResp_t, &ZKA_ListDDBForArchiveResp_t::status>},
    {.code = 0x0D00016A,
     .requestSize = sizeof(ZKA_ListSiloChunkReq_t),
     .call = &callWithRequest<ZKA_ListSiloChunkReq_t, &ArchiveManagerHX::listSiloChunk>,
     .badRequest = &replyBadParameter<ZKA_ListSiloChunkResp_t, &ZKA_ListSiloChunkResp_t::status>},
};

}  // namespace
