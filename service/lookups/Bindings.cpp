// The request codes of the copy look-ups. Both are answered straight from the
// look-up: its code goes back as the reply's status, whatever it is.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/lookups/ConvertCopyMsgs.h"

namespace {

// The two request numbers are the archive group and the precedence, in the order the look-up takes
// them. The look-up writes copyId only on success, so a failure reply carries the field's initial
// value beside the status.
void answerConvertPrecToCopyId(ArchiveManagerHX& hx, const MessageRow& row, void* request) {
    RequestFields fields(request);
    ZKA_ConvertPrecToCopyIdResp_t reply;
    reply.status = hx.getAGCFromAGAndCopy(fields.number(1), fields.number(2), &reply.copyId, nullptr);
    hx.sendReply(row.replyCode, &reply, sizeof(reply));
}

// The second number is a copy id here. A 0 asks for the precedence of the policy's first copy.
void answerConvertCopyIdToPrec(ArchiveManagerHX& hx, const MessageRow& row, void* request) {
    RequestFields fields(request);
    ZKA_ConvertCopyIdToPrecResp_t reply;
    reply.status = hx.getAGCPrecFromAGCId(fields.number(1), fields.number(2), &reply.precedence, nullptr);
    hx.sendReply(row.replyCode, &reply, sizeof(reply));
}

// These rows use handlers of their own in place of callWithRequest, because the look-ups take
// plain numbers and return a code without sending a reply.
const MessageBindingRegistrar bindings{
    {.code = 0x0D000043,
     .requestSize = sizeof(ZKA_ConvertPrecToCopyIdReq_t),
     .call = &answerConvertPrecToCopyId,
     .badRequest = &replyBadParameter<ZKA_ConvertPrecToCopyIdResp_t, &ZKA_ConvertPrecToCopyIdResp_t::status>},
    {.code = 0x0D000180,
     .requestSize = sizeof(ZKA_ConvertCopyIdToPrecReq_t),
     .call = &answerConvertCopyIdToPrec,
     .badRequest = &replyBadParameter<ZKA_ConvertCopyIdToPrecResp_t, &ZKA_ConvertCopyIdToPrecResp_t::status>},
};

}  // namespace
