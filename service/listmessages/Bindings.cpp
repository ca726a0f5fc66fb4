// The request codes of the time, chunk and MySQL list queries.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/listmessages/ListMsgs.h"

namespace {

// In a row, the request record fixes both the expected size and the ArchiveManagerHX method, and
// badRequest fills the status of the matching reply. The status fields differ in width, 32 bits
// for the first two replies and 64 for the MySQL one, which is why the member pointer is given per
// row. A new list query needs a row here besides its records in ListMsgs.h.
const MessageBindingRegistrar bindings{
    {.code = 0x0D000148,
     .requestSize = sizeof(ZKA_GetArchFileListByTimeReq_t),
     .call = &callWithRequest<ZKA_GetArchFileListByTimeReq_t, &ArchiveManagerHX::getArchFileListByTime>,
     .badRequest = &replyBadParameter<ZKA_GetArchFileListByTimeResp_t, &ZKA_GetArchFileListByTimeResp_t::status>},
    {.code = 0x0D000173,
     .requestSize = sizeof(ZKA_GetChunkListByJobReq_t),
     .call = &callWithRequest<ZKA_GetChunkListByJobReq_t, &ArchiveManagerHX::getChunkListByJob>,
     .badRequest = &replyBadParameter<ZKA_GetChunkListByJobResp_t, &ZKA_GetChunkListByJobResp_t::status>},
    {.code = 0x0D0001AB,
     .requestSize = sizeof(ZKA_GetMySQLLogArchFileListByTimeReq_t),
     .call = &callWithRequest<ZKA_GetMySQLLogArchFileListByTimeReq_t,
                              &ArchiveManagerHX::getMySQLLogArchFileListByTime>,
     .badRequest = &replyBadParameter<ZKA_GetMySQLLogArchFileListByTimeResp_t,
                                      &ZKA_GetMySQLLogArchFileListByTimeResp_t::status>},
};

}  // namespace
