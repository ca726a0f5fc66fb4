/*
 * Turns a copy precedence into a copy id and back by reading two request fields, letting hx look
 * up the value straight into the reply record and sending that record under the row's reply code.
 * A failed look-up is answered too.
 */
#include "frame/dispatch/InlineAnswers.h"

#include "frame/dispatch/MessageRow.h"
#include "frame/records/ConvertCopyMsgs.h"

void answerConvertPrecToCopyId(ArchiveManagerHX& hx, const MessageRow& row, void* request) {
    RequestFields fields(request);
    ZKA_ConvertPrecToCopyIdResp_t reply;
    reply.status = hx.getAGCFromAGAndCopy(fields.number(1), fields.number(2), &reply.copyId, nullptr);
    hx.sendReply(row.replyCode, &reply, sizeof(reply));
}

void answerConvertCopyIdToPrec(ArchiveManagerHX& hx, const MessageRow& row, void* request) {
    RequestFields fields(request);
    ZKA_ConvertCopyIdToPrecResp_t reply;
    reply.status = hx.getAGCPrecFromAGCId(fields.number(1), fields.number(2), &reply.precedence, nullptr);
    hx.sendReply(row.replyCode, &reply, sizeof(reply));
}
