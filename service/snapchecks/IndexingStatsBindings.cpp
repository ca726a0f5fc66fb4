// The request codes of the content-indexing and FLA indexing progress reports.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/snapchecks/IndexingStatsMsgs.h"

namespace {

using JobsResp = ZKA_SetContentIndexingStatsJobsResp_t;

// The constructor takes in the table during static initialization, as the object has namespace
// scope. In each entry, requestSize and the type given to callWithRequest must name the same
// record; that type also picks the overload of updateContentIndexingStats. The badRequest reply
// must be the record that the requester of that code expects, which is why 0x0D00019C names its
// own. Codes 0x0D000177 and 0x0D000187 share one request record, so only the code tells a
// content-indexing report from an FLA one.
const MessageBindingRegistrar bindings{
    {.code = 0x0D00013C,
     .requestSize = sizeof(ZKA_SetContentIndexingStats80Req_t),
     .call = &callWithRequest<ZKA_SetContentIndexingStats80Req_t, &ArchiveManagerHX::updateContentIndexingStats>,
     .badRequest = &replyBadParameter<JobsResp, &JobsResp::status>},
    {.code = 0x0D000177,
     .requestSize = sizeof(ZKA_SetContentIndexingStats100Req_t),
     .call = &callWithRequest<ZKA_SetContentIndexingStats100Req_t, &ArchiveManagerHX::updateContentIndexingStats>,
     .badRequest = &replyBadParameter<JobsResp, &JobsResp::status>},
    {.code = 0x0D00019C,
     .requestSize = sizeof(ZKA_SetContentIndexingStats110Req_t),
     .call = &callWithRequest<ZKA_SetContentIndexingStats110Req_t, &ArchiveManagerHX::updateContentIndexingStats>,
     .badRequest =
         &replyBadParameter<ZKA_SetContentIndexingStats110Resp_t, &ZKA_SetContentIndexingStats110Resp_t::status>},
    {.code = 0x0D0001B1,
     .requestSize = sizeof(ZKA_SetContentIndexingStats111Req_t),
     .call = &callWithRequest<ZKA_SetContentIndexingStats111Req_t, &ArchiveManagerHX::updateContentIndexingStats>,
     .badRequest = &replyBadParameter<JobsResp, &JobsResp::status>},
    {.code = 0x0D000187,
     .requestSize = sizeof(ZKA_SetContentIndexingStats100Req_t),
     .call = &callWithRequest<ZKA_SetContentIndexingStats100Req_t, &ArchiveManagerHX::updateFLAIndexingStats>,
     .badRequest = &replyBadParameter<JobsResp, &JobsResp::status>},
};

}  // namespace
