// The request codes of DB2 agents: log ranges, log archive files by time and
// by log number, and backup images.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/db2logs/DB2LogMsgs.h"

namespace {

// Ties each request code to the size of its request record, the handler that takes it and the
// reply that answers a bad request; the namespace-scope object registers them when it is
// constructed, so nothing here has to be called. The two log listings appear in a 60 and an 80
// form under the same method names, told apart by the request type. Their bad-request replies
// differ as well: ZKA_ListDB2LogsResp_t for the 60 codes and ZKA_ListDB2Logs80Resp_t for the 80
// codes. Code, request type, size and reply type of an entry must therefore change together.
const MessageBindingRegistrar bindings{
    {.code = 0x0D000080,
     .requestSize = sizeof(ZKA_CreateDB2ArchLogReq_t),
     .call = &callWithRequest<ZKA_CreateDB2ArchLogReq_t, &ArchiveManagerHX::createDB2ArchLog>,
     .badRequest = &replyBadParameter<ZKA_CreateDB2ArchLogResp_t, &ZKA_CreateDB2ArchLogResp_t::status>},
    {.code = 0x0D0000CE,
     .requestSize = sizeof(ZKA_ListDB2LogsByTime60Req_t),
     .call = &callWithRequest<ZKA_ListDB2LogsByTime60Req_t, &ArchiveManagerHX::listDB2LogsByTime>,
     .badRequest = &replyBadParameter<ZKA_ListDB2LogsResp_t, &ZKA_ListDB2LogsResp_t::status>},
    {.code = 0x0D0000CF,
     .requestSize = sizeof(ZKA_ListDB2LogsByLogNumber60Req_t),
     .call = &callWithRequest<ZKA_ListDB2LogsByLogNumber60Req_t, &ArchiveManagerHX::listDB2LogsByLogNumber>,
     .badRequest = &replyBadParameter<ZKA_ListDB2LogsResp_t, &ZKA_ListDB2LogsResp_t::status>},
    {.code = 0x0D00011C,
     .requestSize = sizeof(ZKA_ListDB2LogsByTime80Req_t),
     .call = &callWithRequest<ZKA_ListDB2LogsByTime80Req_t, &ArchiveManagerHX::listDB2LogsByTime>,
     .badRequest = &replyBadParameter<ZKA_ListDB2Logs80Resp_t, &ZKA_ListDB2Logs80Resp_t::status>},
    {.code = 0x0D00011A,
     .requestSize = sizeof(ZKA_ListDB2LogsByLogNumber80Req_t),
     .call = &callWithRequest<ZKA_ListDB2LogsByLogNumber80Req_t, &ArchiveManagerHX::listDB2LogsByLogNumber>,
     .badRequest = &replyBadParameter<ZKA_ListDB2Logs80Resp_t, &ZKA_ListDB2Logs80Resp_t::status>},
    {.code = 0x0D000118,
     .requestSize = sizeof(ZKA_GetDB2BackupListReq_t),
     .call = &callWithRequest<ZKA_GetDB2BackupListReq_t, &ArchiveManagerHX::getDB2BackupList>,
     .badRequest = &replyBadParameter<ZKA_GetDB2BackupListResp_t, &ZKA_GetDB2BackupListResp_t::status>},
};

}  // namespace
