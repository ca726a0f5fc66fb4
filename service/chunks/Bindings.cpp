// The request codes of chunk ids, of the registration of chunks on volumes, of
// their close and commit status, of space reclamation, of chunk and archive
// file marks and of the last chunk of an archive file and its truncation, and
// of the close-chunk information of secondary copies.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/ArgumentFillers.h"
#include "frame/dispatch/MessageBinding.h"
#include "frame/records/InProcessArgs.h"
#include "service/chunks/ChunkCommitStatusMsgs.h"
#include "service/chunks/ChunkIdMsgs.h"
#include "service/chunks/ChunkMarksMsgs.h"
#include "service/chunks/CloseChunkInfoMsgs.h"
#include "service/chunks/CloseChunkMsgs.h"
#include "service/chunks/LastChunkMsgs.h"
#include "service/chunks/SpaceReclamationMsgs.h"

namespace {

using Registration80 = int (ArchiveManagerHX::*)(ZKA_SetVolumeIdForChunk80Req_t*);
using Registration = int (ArchiveManagerHX::*)(ZKA_SetVolumeIdForChunkReq_t*);
using CloseChunkInfo110 = int (ArchiveManagerHX::*)(ZKA_CloseChunk110Req_t*);
// getCloseChunkInfo is overloaded by request type, so the table below casts it to a full
// member-pointer type and the cast picks the overload: CloseChunkInfo<ZKA_CloseChunk100Req_t>
// matches only the one that takes ZKA_CloseChunk100Req_t* and returns int. The 80 and 100 requests
// are bound through this template; the 110 request uses CloseChunkInfo110, which is the same type
// as CloseChunkInfo<ZKA_CloseChunk110Req_t>. If an overload's parameter or return type changes,
// the cast stops compiling instead of quietly binding another one.
template <class Req>
using CloseChunkInfo = int (ArchiveManagerHX::*)(Req*);
using NewChunkId110 = int (ArchiveManagerHX::*)(ZKA_GetNewChunkId110Req_t*);
// Selects the closeChunk overload for the 80, 100 and 110 requests. For the same Req this is the
// identical type to CloseChunkInfo<Req>, so the compiler cannot tell the two aliases apart; the
// member named inside the cast decides whether a code closes a chunk or asks for its close
// information. Codes 0x0D000121 and 0x0D000124 both carry ZKA_CloseChunk80Req_t, and exchanging
// their members would still compile, so check code, member and response type together.
template <class Req>
using Close = int (ArchiveManagerHX::*)(Req*);

// The registrar receives the table during static initialisation; nothing else here uses the object
// by name. In a callWithRequest entry, requestSize must be the size of the same type that the call
// is given, as the compiler does not compare them. badRequest names the response type and its
// status member, so the three close codes share ZKA_CloseChunkResp_t. Code 0x0D00009B takes no
// request, hence size 0 and no badRequest. Code 0x0D000054 is sized as 5 fields rather than a
// struct, and fillSetAfileObjName supplies its arguments. The designated initialisers must keep
// the order in which the members are declared.
const MessageBindingRegistrar bindings{
    {.code = 0x0D00009B,
     .requestSize = 0,
     .call = &callWithNothing<static_cast<int (ArchiveManagerHX::*)()>(&ArchiveManagerHX::getNewChunkId)>},
    {.code = 0x0D0000BA,
     .requestSize = sizeof(ZKA_SetVolumeIdForChunkReq_t),
     .call = &callWithRequest<ZKA_SetVolumeIdForChunkReq_t,
                              static_cast<Registration>(&ArchiveManagerHX::setVolumeIdForChunk)>,
     .badRequest = &replyBadParameter<ZKA_SetVolumeIdForChunkResp_t, &ZKA_SetVolumeIdForChunkResp_t::status>},
    {.code = 0x0D000144,
     .requestSize = sizeof(ZKA_SetVolumeIdForChunk80Req_t),
     .call = &callWithRequest<ZKA_SetVolumeIdForChunk80Req_t,
                              static_cast<Registration80>(&ArchiveManagerHX::setVolumeIdForChunk)>,
     .badRequest = &replyBadParameter<ZKA_SetVolumeIdForChunk80Resp_t, &ZKA_SetVolumeIdForChunk80Resp_t::status>},
    {.code = 0x0D0001AD,
     .requestSize = sizeof(ZKA_GetNewChunkId110Req_t),
     .call = &callWithRequest<ZKA_GetNewChunkId110Req_t, static_cast<NewChunkId110>(&ArchiveManagerHX::getNewChunkId)>,
     .badRequest = &replyBadParameter<ZKA_GetNewChunkId110Resp_t, &ZKA_GetNewChunkId110Resp_t::status>},
    {.code = 0x0D0001AF,
     .requestSize = sizeof(ZKA_ChunkCommitStatus110Req_t),
     .call = &callWithRequest<ZKA_ChunkCommitStatus110Req_t, &ArchiveManagerHX::getChunkCommitInfo>,
     .badRequest = &replyBadParameter<ZKA_ChunkCommitStatus110Resp_t, &ZKA_ChunkCommitStatus110Resp_t::status>},
    {.code = 0x0D0001B3,
     .requestSize = sizeof(ZKA_SpaceReclamationAFPopulateReq_t),
     .call = &callWithRequest<ZKA_SpaceReclamationAFPopulateReq_t, &ArchiveManagerHX::populateSpaceReclamationArchFiles>,
     .badRequest =
         &replyBadParameter<ZKA_SpaceReclamationAFPopulateResp_t, &ZKA_SpaceReclamationAFPopulateResp_t::status>},
    {.code = 0x0D000087,
     .requestSize = sizeof(ZKA_SetChunkCClipReq_t),
     .call = &callWithRequest<ZKA_SetChunkCClipReq_t, &ArchiveManagerHX::setChunkCClip>,
     .badRequest = &replyBadParameter<ZKA_SetChunkCClipResp_t, &ZKA_SetChunkCClipResp_t::status>},
    {.code = 0x0D000054,
     .requestSize = RequestFields::bytesFor(5),
     .call = &callWithArguments<SetAfileObjNameArgs_t, SetAfileObjNameRet_t, &fillSetAfileObjName,
                                &ArchiveManagerHX::setAfileObjName>,
     .badRequest = &replyBadParameter<ZKA_SetAfileObjNameResp_t, &ZKA_SetAfileObjNameResp_t::status>},
    {.code = 0x0D0000EE,
     .requestSize = sizeof(ZKA_GetLastChunkOfAfileReq_t),
     .call = &callWithRequest<ZKA_GetLastChunkOfAfileReq_t, &ArchiveManagerHX::getLastChunkOfAfile>,
     .badRequest = &replyBadParameter<ZKA_GetLastChunkOfAfileResp_t, &ZKA_GetLastChunkOfAfileResp_t::status>},
    {.code = 0x0D0000F0,
     .requestSize = sizeof(ZKA_SetLastChunkOfAfileReq_t),
     .call = &callWithRequest<ZKA_SetLastChunkOfAfileReq_t, &ArchiveManagerHX::setLastChunkOfAfile>,
     .badRequest = &replyBadParameter<ZKA_SetLastChunkOfAfileResp_t, &ZKA_SetLastChunkOfAfileResp_t::status>},
    {.code = 0x0D000198,
     .requestSize = sizeof(ZKA_CloseChunk110Req_t),
     .call = &callWithRequest<ZKA_CloseChunk110Req_t, static_cast<CloseChunkInfo110>(&ArchiveManagerHX::getCloseChunkInfo)>,
     .badRequest = &replyBadParameter<ZKA_CloseChunkInfoResp_t, &ZKA_CloseChunkInfoResp_t::status>},
    {.code = 0x0D000124,
     .requestSize = sizeof(ZKA_CloseChunk80Req_t),
     .call = &callWithRequest<ZKA_CloseChunk80Req_t, static_cast<CloseChunkInfo<ZKA_CloseChunk80Req_t>>(&ArchiveManagerHX::getCloseChunkInfo)>,
     .badRequest = &replyBadParameter<ZKA_CloseChunkInfoResp_t, &ZKA_CloseChunkInfoResp_t::status>},
    {.code = 0x0D000184,
     .requestSize = sizeof(ZKA_CloseChunk100Req_t),
     .call = &callWithRequest<ZKA_CloseChunk100Req_t, static_cast<CloseChunkInfo<ZKA_CloseChunk100Req_t>>(&ArchiveManagerHX::getCloseChunkInfo)>,
     .badRequest = &replyBadParameter<ZKA_CloseChunkInfoResp_t, &ZKA_CloseChunkInfoResp_t::status>},
    {.code = 0x0D000121,
     .requestSize = sizeof(ZKA_CloseChunk80Req_t),
     .call = &callWithRequest<ZKA_CloseChunk80Req_t, static_cast<Close<ZKA_CloseChunk80Req_t>>(&ArchiveManagerHX::closeChunk)>,
     .badRequest = &replyBadParameter<ZKA_CloseChunkResp_t, &ZKA_CloseChunkResp_t::status>},
    {.code = 0x0D00017F,
     .requestSize = sizeof(ZKA_CloseChunk100Req_t),
     .call = &callWithRequest<ZKA_CloseChunk100Req_t, static_cast<Close<ZKA_CloseChunk100Req_t>>(&ArchiveManagerHX::closeChunk)>,
     .badRequest = &replyBadParameter<ZKA_CloseChunkResp_t, &ZKA_CloseChunkResp_t::status>},
    {.code = 0x0D000197,
     .requestSize = sizeof(ZKA_CloseChunk110Req_t),
     .call = &callWithRequest<ZKA_CloseChunk110Req_t, static_cast<Close<ZKA_CloseChunk110Req_t>>(&ArchiveManagerHX::closeChunk)>,
     .badRequest = &replyBadParameter<ZKA_CloseChunkResp_t, &ZKA_CloseChunkResp_t::status>},
};

}  // namespace
