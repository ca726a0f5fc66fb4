// The request codes of archive file deletion and invalidation.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/ArgumentFillers.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/archfiledeletion/DeletionMsgs.h"

namespace {

// The first code differs from the other four: fillDeleteAfile turns its request into the argument
// structure that deleteAfile takes, so its size comes from RequestFields::bytesFor(3) and not from
// a sizeof. The others hand the request structure straight to their method, and there requestSize
// and callWithRequest must name the same type, or the size would describe another structure than
// the one the method reads. badRequest names the reply type on its own, so it has to be kept in
// step with the code's method by hand.
const MessageBindingRegistrar bindings{
    {.code = 0x0D000005,
     .requestSize = RequestFields::bytesFor(3),
     .call = &callWithArguments<DeleteAfileArgsHX_t, DeleteAfileRetHX_t, &fillDeleteAfile, &ArchiveManagerHX::deleteAfile>,
     .badRequest = &replyBadParameter<ZKA_DeleteAfileResp_t, &ZKA_DeleteAfileResp_t::status>},
    {.code = 0x0D00013E,
     .requestSize = sizeof(ZKA_DeleteAfileByCrossCheckReq_t),
     .call = &callWithRequest<ZKA_DeleteAfileByCrossCheckReq_t, &ArchiveManagerHX::deleteAfileByCrossCheck>,
     .badRequest = &replyBadParameter<ZKA_DeleteAfileByCrossCheckResp_t, &ZKA_DeleteAfileByCrossCheckResp_t::status>},
    {.code = 0x0D000160,
     .requestSize = sizeof(ZKA_DeleteArchiveFilesReq_t),
     .call = &callWithRequest<ZKA_DeleteArchiveFilesReq_t, &ArchiveManagerHX::deleteArchivefiles>,
     .badRequest = &replyBadParameter<ZKA_DeleteArchiveFilesResp_t, &ZKA_DeleteArchiveFilesResp_t::status>},
    {.code = 0x0D000168,
     .requestSize = sizeof(ZKA_InvalidateArchFilesByJobReq_t),
     .call = &callWithRequest<ZKA_InvalidateArchFilesByJobReq_t, &ArchiveManagerHX::invalidateArchFilesByJob>,
     .badRequest = &replyBadParameter<ZKA_InvalidateArchFilesByJobResp_t, &ZKA_InvalidateArchFilesByJobResp_t::status>},
    {.code = 0x0D000205,
     .requestSize = sizeof(ZKA_DeleteArchiveFilesForOracleReq_t),
     .call = &callWithRequest<ZKA_DeleteArchiveFilesForOracleReq_t, &ArchiveManagerHX::deleteAfilesByCrossCheck>,
     .badRequest = &replyBadParameter<ZKA_DeleteArchiveFilesForOracleResp_t,
                                      &ZKA_DeleteArchiveFilesForOracleResp_t::status>},
};

}  // namespace
