// The request codes of the restore-chain, Exchange and system-state listings.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/restorechains/RestoreChainMsgs.h"

namespace {

// Application types whose backup size the archive manager answers: the
// Exchange agents. Any other type runs nothing and is not answered.
bool isExchangeType(uint64_t appType) { return appType == 9 || appType == 15 || appType == 53; }

// The 0x0D0000A7 row binds this wrapper instead of callWithRequest so that appType is checked
// before the handler runs. The cast from void* holds only while that row's requestSize names the
// same record.
void callExchangeBackupSize(ArchiveManagerHX& hx, const MessageRow&, void* request) {
    auto* req = static_cast<ZKA_GetBackupSizeReq_t*>(request);
    // The handler sends its own reply, so its returned status is dropped here. An appType of 15
    // reaches it; 16 returns with nothing sent.
    if (isExchangeType(req->appType)) hx.getExchangeBackupSize(req);
}

// Within a row, requestSize, the record that call casts to and the reply that badRequest fills
// must agree, since the request arrives as an untyped pointer. The badRequest record is the one
// the handler itself answers with: 0x0D0000D3 and 0x0D0000D0 share ZKA_List37Resp_t, while
// 0x0D0000D1 has its own.
const MessageBindingRegistrar bindings{
    {.code = 0x0D0000D3,
     .requestSize = sizeof(ZKA_List60Req_t),
     .call = &callWithRequest<ZKA_List60Req_t, &ArchiveManagerHX::listAfilesForApp>,
     .badRequest = &replyBadParameter<ZKA_List37Resp_t, &ZKA_List37Resp_t::status>},
    {.code = 0x0D0000D0,
     .requestSize = sizeof(ZKA_ListFullAndLogsForE2K60Req_t),
     .call = &callWithRequest<ZKA_ListFullAndLogsForE2K60Req_t, &ArchiveManagerHX::listFullAndLogsForE2K>,
     .badRequest = &replyBadParameter<ZKA_List37Resp_t, &ZKA_List37Resp_t::status>},
    {.code = 0x0D0000D1,
     .requestSize = sizeof(ZKA_ListByTimeForE2K60Req_t),
     .call = &callWithRequest<ZKA_ListByTimeForE2K60Req_t, &ArchiveManagerHX::listByTimeForE2K>,
     .badRequest = &replyBadParameter<ZKA_ListForE2KResp_t, &ZKA_ListForE2KResp_t::status>},
    {.code = 0x0D0000D2,
     .requestSize = sizeof(ZKA_ListSystemStateAfiles60Req_t),
     .call = &callWithRequest<ZKA_ListSystemStateAfiles60Req_t, &ArchiveManagerHX::listSystemStateAfiles>,
     .badRequest = &replyBadParameter<ZKA_ListSystemStateAfilesResp_t, &ZKA_ListSystemStateAfilesResp_t::status>},
    {.code = 0x0D0000A7,
     .requestSize = sizeof(ZKA_GetBackupSizeReq_t),
     .call = &callExchangeBackupSize,
     .badRequest = &replyBadParameter<ZKA_GetBackupSizeResp_t, &ZKA_GetBackupSizeResp_t::status>},
};

}  // namespace
