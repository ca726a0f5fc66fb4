// The request codes of the data-key and password-key requests.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "keys/datakeys/AfileEncKey.h"
#include "service/keyrequests/DataKeyMsgs.h"
#include "service/keyrequests/PasswordKeyMsgs.h"

namespace {

// The three data-key codes carry different request records but all reach getArchFileEncKey, whose
// overload is picked by the record type in the template argument. Within a row, requestSize has to
// be the size of the record that call names, and badRequest has to name the status field of the
// reply that belongs to it, so that a bad request is answered in the form its sender reads. Change
// them together.
const MessageBindingRegistrar bindings{
    {.code = 0x0D0000AF,
     .requestSize = sizeof(ZKA_GetAfileEncKeyReq_t),
     .call = &callWithRequest<ZKA_GetAfileEncKeyReq_t, &ArchiveManagerHX::getArchFileEncKey>,
     .badRequest = &replyBadParameter<ZKA_GetAfileEncKeyResp_t, &ZKA_GetAfileEncKeyResp_t::status>},
    {.code = 0x0D0000FA,
     .requestSize = sizeof(ZKA_GetAfileEncKey70Req_t),
     .call = &callWithRequest<ZKA_GetAfileEncKey70Req_t, &ArchiveManagerHX::getArchFileEncKey>,
     .badRequest = &replyBadParameter<ZKA_GetAfileEncKey70Resp_t, &ZKA_GetAfileEncKey70Resp_t::status>},
    {.code = 0x0D000201,
     .requestSize = sizeof(ZKA_GetAfileEncKey110Req_t),
     .call = &callWithRequest<ZKA_GetAfileEncKey110Req_t, &ArchiveManagerHX::getArchFileEncKey>,
     .badRequest = &replyBadParameter<ZKA_GetAfileEncKey110Resp_t, &ZKA_GetAfileEncKey110Resp_t::status>},
    {.code = 0x0D0001C2,
     .requestSize = sizeof(ZKA_GetZkPwdV5EncKeyReq_t),
     .call = &callWithRequest<ZKA_GetZkPwdV5EncKeyReq_t, &ArchiveManagerHX::getZkPwdV5EncKey>,
     .badRequest = &replyBadParameter<ZKA_GetZkPwdV5EncKeyResp_t, &ZKA_GetZkPwdV5EncKeyResp_t::status>},
};

}  // namespace
