// The request codes of the data-key requests.
#include "frame/dispatch/MessageBinding.h"
#include "keys/AfileEncKey.h"
#include "service/keyrequests/DataKeyMsgs.h"

namespace {

const MessageBindingRegistrar bindings{
    {.code = 0x0D0000AF,
     .replyCode = 0x0D0000B0,
     .requestSize = sizeof(ZKA_GetAfileEncKeyReq_t),
     .call = &callWithRequest<ZKA_GetAfileEncKeyReq_t, &ArchiveManagerHX::getArchFileEncKey>,
     .badRequest = &replyBadParameter<ZKA_GetAfileEncKeyResp_t, &ZKA_GetAfileEncKeyResp_t::status>},
    {.code = 0x0D0000FA,
     .replyCode = 0x0D0000FB,
     .requestSize = sizeof(ZKA_GetAfileEncKey70Req_t),
     .call = &callWithRequest<ZKA_GetAfileEncKey70Req_t, &ArchiveManagerHX::getArchFileEncKey>,
     .badRequest = &replyBadParameter<ZKA_GetAfileEncKey70Resp_t, &ZKA_GetAfileEncKey70Resp_t::status>},
    {.code = 0x0D000201,
     .replyCode = 0x0D000202,
     .requestSize = sizeof(ZKA_GetAfileEncKey110Req_t),
     .call = &callWithRequest<ZKA_GetAfileEncKey110Req_t, &ArchiveManagerHX::getArchFileEncKey>,
     .badRequest = &replyBadParameter<ZKA_GetAfileEncKey110Resp_t, &ZKA_GetAfileEncKey110Resp_t::status>},
};

}  // namespace
