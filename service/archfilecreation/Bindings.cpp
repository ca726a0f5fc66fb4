// The request codes of archive file creation.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/archfilecreation/CreationMsgs.h"

namespace {

// Each entry ties a request code to the size of its request structure, the method that serves it
// and the reply type whose status field carries a bad-parameter answer. The three creation codes
// all name createArchFile, and the request type given to callWithRequest picks the overload. The
// version-100 and first-version codes share one reply type, so a bad request of either is answered
// in the same form as a good one.
const MessageBindingRegistrar bindings{
    {.code = 0x0D0001BD,
     .requestSize = sizeof(ZKA_CreateArchiveFileReq110_t),
     .call = &callWithRequest<ZKA_CreateArchiveFileReq110_t, &ArchiveManagerHX::createArchFile>,
     .badRequest = &replyBadParameter<ZKA_CreateArchiveFileResp110_t, &ZKA_CreateArchiveFileResp110_t::status>},
    {.code = 0x0D000196,
     .requestSize = sizeof(ZKA_CreateArchiveFileReq100_t),
     .call = &callWithRequest<ZKA_CreateArchiveFileReq100_t, &ArchiveManagerHX::createArchFile>,
     .badRequest = &replyBadParameter<ZKA_CreateArchiveFileResp_t, &ZKA_CreateArchiveFileResp_t::status>},
    {.code = 0x0D0000EC,
     .requestSize = sizeof(ZKA_CreateArchiveFileReq_t),
     .call = &callWithRequest<ZKA_CreateArchiveFileReq_t, &ArchiveManagerHX::createArchFile>,
     .badRequest = &replyBadParameter<ZKA_CreateArchiveFileResp_t, &ZKA_CreateArchiveFileResp_t::status>},
    {.code = 0x0D000001,
     .requestSize = sizeof(ZKA_AllocAfileIdReq_t),
     .call = &callWithRequest<ZKA_AllocAfileIdReq_t, &ArchiveManagerHX::allocateAfileId>,
     .badRequest = &replyBadParameter<ZKA_AllocAfileIdResp_t, &ZKA_AllocAfileIdResp_t::status>},
};

}  // namespace
