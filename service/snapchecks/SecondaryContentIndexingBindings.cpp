// The request codes of content indexing from secondary copies.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/snapchecks/SecondaryContentIndexingMsgs.h"

namespace {

// Nothing refers to this object by name; constructing it during static initialization is what
// registers the two rows. Each row names its own reply's status member for the bad-request answer,
// because the types differ: int64_t in the page reply, int32_t in the update reply.
const MessageBindingRegistrar bindings{
    {.code = 0x0D00019E,
     .requestSize = sizeof(ZKA_SecondaryContentIndexingReq_t),
     .call = &callWithRequest<ZKA_SecondaryContentIndexingReq_t, &ArchiveManagerHX::getSecondaryContentIndexingInfo>,
     .badRequest = &replyBadParameter<ZKA_SecondaryContentIndexingResp_t, &ZKA_SecondaryContentIndexingResp_t::status>},
    {.code = 0x0D0001A0,
     .requestSize = sizeof(ZKA_SecondaryContentIndexingUpdateReq_t),
     .call = &callWithRequest<ZKA_SecondaryContentIndexingUpdateReq_t,
                              &ArchiveManagerHX::updateSecondaryContentIndexingInfo>,
     .badRequest = &replyBadParameter<ZKA_SecondaryContentIndexingUpdateResp_t,
                                      &ZKA_SecondaryContentIndexingUpdateResp_t::status>},
};

}  // namespace
