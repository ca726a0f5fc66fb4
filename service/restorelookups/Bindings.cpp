// The request codes that media agents send while they restore: chunk look-ups,
// archive file searches, data-server archive file information, index file
// replacement and unmaterialised snapshots.
#include "frame/dispatch/ArgumentFillers.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/restorelookups/IndexHistoryMsgs.h"

namespace {

const MessageBindingRegistrar bindings{
    {.code = 0x0D0000D4,
     .replyCode = 0x0D0000D5,
     .requestSize = sizeof(ZKA_ReplaceIndexFileReq_t),
     .call = &callWithRequest<ZKA_ReplaceIndexFileReq_t, &ArchiveManagerHX::replaceIndexFile>,
     .badRequest = &replyBadParameter<ZKA_ReplaceIndexFileResp_t, &ZKA_ReplaceIndexFileResp_t::status>},
    {.code = 0x0D000185,
     .replyCode = 0x0D000186,
     .requestSize = sizeof(ZKA_GetUnMaterializedSnapsReq_t),
     .call = &callWithRequest<ZKA_GetUnMaterializedSnapsReq_t, &ArchiveManagerHX::getUnMaterializedSnaps>,
     .badRequest = &replyBadParameter<ZKA_GetUnMaterializedSnapsResp_t, &ZKA_GetUnMaterializedSnapsResp_t::status>},
};

}  // namespace
