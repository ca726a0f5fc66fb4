// The request codes of SAP agents' archive-file lists.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/saplistings/SapListMsgs.h"

namespace {

// A namespace-scope object, so its constructor runs during static initialisation. In each entry
// requestSize and the call have to name the same request record, whose type also picks the
// overload of getArchFileListForSAP. The second entry refuses with version 61's reply because
// version 110 answers in that layout.
const MessageBindingRegistrar bindings{
    {.code = 0x0D0000DC,
     .requestSize = sizeof(ZKA_GetAfileListForSAP61Req_t),
     .call = &callWithRequest<ZKA_GetAfileListForSAP61Req_t, &ArchiveManagerHX::getArchFileListForSAP>,
     .badRequest = &replyBadParameter<ZKA_GetAfileListForSAP61Resp_t, &ZKA_GetAfileListForSAP61Resp_t::status>},
    {.code = 0x0D0001C1,
     .requestSize = sizeof(ZKA_GetAfileListForSAP110Req_t),
     .call = &callWithRequest<ZKA_GetAfileListForSAP110Req_t, &ArchiveManagerHX::getArchFileListForSAP>,
     .badRequest = &replyBadParameter<ZKA_GetAfileListForSAP61Resp_t, &ZKA_GetAfileListForSAP61Resp_t::status>},
    {.code = 0x0D0001FD,
     .requestSize = sizeof(ZKA_GetAfileListForSAP110V2Req_t),
     .call = &callWithRequest<ZKA_GetAfileListForSAP110V2Req_t, &ArchiveManagerHX::getArchFileListForSAP>,
     .badRequest = &replyBadParameter<ZKA_GetAfileListForSAP110V2Resp_t, &ZKA_GetAfileListForSAP110V2Resp_t::status>},
};

}  // namespace
