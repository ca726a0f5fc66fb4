// The request codes of the creation and finalisation of archive files on one copy.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/archfilecopies/ArchFileCopyMsgs.h"

namespace {

using Creation = int (ArchiveManagerHX::*)(ZKA_CreateAfileCopyReq_t*);

// Ties each request code to its record size, its handler and the reply for a bad request, during
// static initialisation. createArchFileCopy is overloaded, so the cast to Creation picks the
// version that takes the request record; the name alone would be ambiguous as a template argument.
const MessageBindingRegistrar bindings{
    {.code = 0x0D000009,
     .requestSize = sizeof(ZKA_AfileFinalizeCopyReq_t),
     .call = &callWithRequest<ZKA_AfileFinalizeCopyReq_t, &ArchiveManagerHX::finalizeArchiveCopy>,
     .badRequest = &replyBadParameter<ZKA_AfileFinalizeCopyResp_t, &ZKA_AfileFinalizeCopyResp_t::status>},
    {.code = 0x0D0000C6,
     .requestSize = sizeof(ZKA_CreateAfileCopyReq_t),
     .call = &callWithRequest<ZKA_CreateAfileCopyReq_t, static_cast<Creation>(&ArchiveManagerHX::createArchFileCopy)>,
     .badRequest = &replyBadParameter<ZKA_CreateAfileCopyResp_t, &ZKA_CreateAfileCopyResp_t::status>},
};

}  // namespace
