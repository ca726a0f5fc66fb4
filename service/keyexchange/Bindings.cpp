// The request codes through which the server's two host processes keep their
// key caches in step.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/keyexchange/KeyExchangeMsgs.h"

namespace {

// Replies without data carry no status: a request too short to read is still answered.
void replyWithoutData(ArchiveManagerHX& hx, const MessageRow& row) { hx.sendReply(row.replyCode, nullptr, 0); }

const MessageBindingRegistrar bindings{
    {.code = 0x0D0000B1,
     .requestSize = sizeof(ZKA_ForgetBackupEncKeyReq_t),
     .call = &callWithRequest<ZKA_ForgetBackupEncKeyReq_t, &ArchiveManagerHX::forgetBackupEncKey>,
     .badRequest = &replyWithoutData},
    {.code = 0x0D0000B3,
     .requestSize = sizeof(ZKA_ForgetRestoreEncKeysReq_t),
     .call = &callWithRequest<ZKA_ForgetRestoreEncKeysReq_t, &ArchiveManagerHX::forgetRestoreEncKeys>,
     .badRequest = &replyWithoutData},
    {.code = 0x0D0000B7,
     .requestSize = sizeof(ZKA_RememberRestorePassPhraseReq_t),
     .call = &callWithRequest<ZKA_RememberRestorePassPhraseReq_t, &ArchiveManagerHX::rememberRestorePassPhrase>,
     .badRequest = &replyWithoutData},
    {.code = 0x0D0001A4,
     .requestSize = sizeof(ZKA_ExchangeKeyInfoReq_t),
     .call = &callWithRequest<ZKA_ExchangeKeyInfoReq_t, &ArchiveManagerHX::exchangeKeyInfo>,
     .badRequest = &replyBadParameter<ZKA_ExchangeKeyInfoResp_t, &ZKA_ExchangeKeyInfoResp_t::status>},
    {.code = 0x0D0001C4,
     .requestSize = sizeof(ZKA_ForgetEncKeysReq_t),
     .call = &callWithRequest<ZKA_ForgetEncKeysReq_t, &ArchiveManagerHX::forgetEncKeys>,
     .badRequest = &replyWithoutData},
};

}  // namespace
