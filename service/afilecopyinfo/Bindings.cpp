// The request codes of archive-file copy sizes, media, owners, the archive
// files of a job with their sizes, transferred dedup sizes and the archive
// file ids of a subclient by dedup store.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/afilecopyinfo/CopyInfoMsgs.h"
#include "service/afilequeries/AfileIdsByAppMsgs.h"
#include "service/afilequeries/ArchFileMediaMsgs.h"

namespace {

// Ties request codes to the ArchiveManagerHX methods that answer them, through a registrar object
// built during static initialization. An entry must name one request type in both requestSize and
// call, and in badRequest the reply type its method sends, or the peer would get a record of the
// wrong layout. The status member is passed explicitly because its place and width vary: 64 bits
// in ZKA_GetAfileCopySizeResp_t, 32 in ZKA_LoadArchFileSizesResp_t. Some handler names are
// overloaded, and the request type selects the overload that takes just the request. The
// designated initializers have to follow the field order of the binding's declaration.
const MessageBindingRegistrar bindings{
    {.code = 0x0D000099,
     .requestSize = sizeof(ZKA_GetAfileCopySizeReq_t),
     .call = &callWithRequest<ZKA_GetAfileCopySizeReq_t, &ArchiveManagerHX::getArchFileCopySize>,
     .badRequest = &replyBadParameter<ZKA_GetAfileCopySizeResp_t, &ZKA_GetAfileCopySizeResp_t::status>},
    {.code = 0x0D0000EA,
     .requestSize = sizeof(ZKA_GetArchFileMedia61Req_t),
     .call = &callWithRequest<ZKA_GetArchFileMedia61Req_t, &ArchiveManagerHX::getArchFileMedia>,
     .badRequest = &replyBadParameter<ZKA_GetArchFileMedia61Resp_t, &ZKA_GetArchFileMedia61Resp_t::status>},
    {.code = 0x0D0000B5,
     .requestSize = sizeof(ZKA_AfileToClientIdReq_t),
     .call = &callWithRequest<ZKA_AfileToClientIdReq_t, &ArchiveManagerHX::archFileToClientId>,
     .badRequest = &replyBadParameter<ZKA_AfileToClientIdResp_t, &ZKA_AfileToClientIdResp_t::status>},
    {.code = 0x0D000142,
     .requestSize = sizeof(ZKA_LoadArchFileSizesReq_t),
     .call = &callWithRequest<ZKA_LoadArchFileSizesReq_t, &ArchiveManagerHX::LoadArchFileSizes>,
     .badRequest = &replyBadParameter<ZKA_LoadArchFileSizesResp_t, &ZKA_LoadArchFileSizesResp_t::status>},
    {.code = 0x0D000146,
     .requestSize = sizeof(ZKA_SetTransDedupDataSizeReq_t),
     .call = &callWithRequest<ZKA_SetTransDedupDataSizeReq_t, &ArchiveManagerHX::SetTransDedupDataSize>,
     .badRequest = &replyBadParameter<ZKA_SetTransDedupDataSizeResp_t, &ZKA_SetTransDedupDataSizeResp_t::status>},
    {.code = 0x0D000158,
     .requestSize = sizeof(ZKA_ListAfileIdByAppIdReq_t),
     .call = &callWithRequest<ZKA_ListAfileIdByAppIdReq_t, &ArchiveManagerHX::listAfileIdByAppId>,
     .badRequest = &replyBadParameter<ZKA_ListAfileIdByAppIdResp_t, &ZKA_ListAfileIdByAppIdResp_t::status>},
};

}  // namespace
