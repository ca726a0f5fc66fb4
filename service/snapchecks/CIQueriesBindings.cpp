// The request codes of the content-indexing queries of the indexing side, the
// analytics exchange and the cloud database snapshot listing.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/snapchecks/AnalyticsMsgs.h"
#include "service/snapchecks/CloudSnapsMsgs.h"
#include "service/snapchecks/ContentIndexMsgs.h"

namespace {

// The analytics handlers answer the send's result, which nobody reads.
template <class Req, unsigned int (ArchiveManagerHX::*Handler)(Req*)>
void callAnalytics(ArchiveManagerHX& hx, const MessageRow&, void* request) {
    (hx.*Handler)(static_cast<Req*>(request));
}

// Ties seven request codes to their handlers in one static table, which is handed over during
// static initialisation. A row gives the size of the request record, the call that casts the raw
// request to that record and runs the handler, and in six rows the reply for a bad request. Size
// and cast must name the same type, because callAnalytics casts without a check of its own. Where
// a handler name is overloaded, the record type in the template arguments picks the overload that
// takes a request. 0x0D0001B5 leaves badRequest at its default, and 0x0D0001B7 takes a record
// named Resp as its request.
const MessageBindingRegistrar bindings{
    {.code = 0x0D00010E,
     .requestSize = sizeof(ZKA_GetContentIndexEnginesReq_t),
     .call = &callWithRequest<ZKA_GetContentIndexEnginesReq_t, &ArchiveManagerHX::getContentIndexEngineList>,
     .badRequest =
         &replyBadParameter<ZKA_GetContentIndexEnginesResp_t, &ZKA_GetContentIndexEnginesResp_t::status>},
    {.code = 0x0D000150,
     .requestSize = sizeof(ZKA_GetMinableJobListReq_t),
     .call = &callWithRequest<ZKA_GetMinableJobListReq_t, &ArchiveManagerHX::getMinableJobList>,
     .badRequest = &replyBadParameter<ZKA_GetMinableJobListResp_t, &ZKA_GetMinableJobListResp_t::status>},
    {.code = 0x0D000189,
     .requestSize = sizeof(ZKA_GetContentIndexingAgedFilesReq_t),
     .call = &callWithRequest<ZKA_GetContentIndexingAgedFilesReq_t, &ArchiveManagerHX::getContentIndexingAgedFiles>,
     .badRequest = &replyBadParameter<ZKA_GetContentIndexingAgedFilesResp_t,
                                      &ZKA_GetContentIndexingAgedFilesResp_t::status>},
    {.code = 0x0D0001B5,
     .requestSize = sizeof(ZKNewAnalyticsDataReq_t),
     .call = &callAnalytics<ZKNewAnalyticsDataReq_t, &ArchiveManagerHX::getAnalyticsDataInfo>},
    {.code = 0x0D0001B7,
     .requestSize = sizeof(ZKNewAnalyticsDataResp_t),
     .call = &callAnalytics<ZKNewAnalyticsDataResp_t, &ArchiveManagerHX::setAnalyticsVMInfo>,
     .badRequest = &replyBadParameter<ZKNewAnalyticsDataStatus_t, &ZKNewAnalyticsDataStatus_t::status>},
    {.code = 0x0D0001B9,
     .requestSize = sizeof(ZKNewAnalyticsReportStatus_t),
     .call = &callAnalytics<ZKNewAnalyticsReportStatus_t, &ArchiveManagerHX::updateAnalyticsStatus>,
     .badRequest = &replyBadParameter<ZKNewAnalyticsDataStatus_t, &ZKNewAnalyticsDataStatus_t::status>},
    {.code = 0x0D0001FB,
     .requestSize = sizeof(ZKA_ArchViewCloudSnapsReq_t),
     .call = &callWithRequest<ZKA_ArchViewCloudSnapsReq_t, &ArchiveManagerHX::getArchCloudSnaps>,
     .badRequest = &replyBadParameter<ZKA_ArchViewCloudSnapsResp_t, &ZKA_ArchViewCloudSnapsResp_t::status>},
};

}  // namespace
