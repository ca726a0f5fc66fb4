// The request codes of what media agents ask of their copies and resources:
// retention and library threshold, dedup properties and client cache flags, the
// media agent of a job, data mover type, server time and storage policy switch,
// resource reservations and drive pools, and the application region map.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/ArgumentFillers.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/mediaagentqueries/CopyRetentionMsgs.h"
#include "service/mediaagentqueries/RegionMapMsgs.h"
#include "service/mediaagentqueries/CopyDedupMsgs.h"
#include "service/mediaagentqueries/ResourceQueryMsgs.h"
#include "service/mediaagentqueries/JobQueriesMsgs.h"

namespace {

// Nothing refers to this object by name: constructing it during static initialisation hands over
// the whole table. In an entry the request type appears both in requestSize and in call and must
// be the one its handler takes, while badRequest names the reply type and the status field in it,
// so these change together. For 0x0D0000E4 they are the request, handler and reply of
// setAgingRuleAndThreshold. The entry 0x0D00002B has a handler that takes no request, so it leaves
// requestSize and badRequest at their defaults. The fields of an entry must stay in their declared
// order, as designated initialisers require; the entries themselves are grouped by subject, not
// sorted by code.
const MessageBindingRegistrar bindings{
    {.code = 0x0D0000E2,
     .requestSize = sizeof(ZKA_GetArchGroupInfoForMediaAgentReq_t),
     .call = &callWithRequest<ZKA_GetArchGroupInfoForMediaAgentReq_t, &ArchiveManagerHX::getArchGroupInfoForMediaAgent>,
     .badRequest = &replyBadParameter<ZKA_GetArchGroupInfoForMediaAgentResp_t,
                                      &ZKA_GetArchGroupInfoForMediaAgentResp_t::status>},
    {.code = 0x0D0000E4,
     .requestSize = sizeof(ZKA_SetAgingRuleAndThresholdReq_t),
     .call = &callWithRequest<ZKA_SetAgingRuleAndThresholdReq_t, &ArchiveManagerHX::setAgingRuleAndThreshold>,
     .badRequest = &replyBadParameter<ZKA_SetAgingRuleAndThresholdResp_t, &ZKA_SetAgingRuleAndThresholdResp_t::status>},
    {.code = 0x0D000110,
     .requestSize = sizeof(ZKA_GetAgingRule70Req_t),
     .call = &callWithRequest<ZKA_GetAgingRule70Req_t, &ArchiveManagerHX::getRetentionDays>,
     .badRequest = &replyBadParameter<ZKA_GetAgingRule70Resp_t, &ZKA_GetAgingRule70Resp_t::status>},
    {.code = 0x0D0001BB,
     .requestSize = sizeof(ZKA_GetCopyAppRegionMapReq_t),
     .call = &callWithRequest<ZKA_GetCopyAppRegionMapReq_t, &ArchiveManagerHX::getCopyAppRegionMap>,
     .badRequest = &replyBadParameter<ZKA_GetCopyAppRegionMapResp_t, &ZKA_GetCopyAppRegionMapResp_t::status>},
    {.code = 0x0D000152,
     .requestSize = sizeof(ZKA_SetCopyClientCacheDBFlagsReq_t),
     .call = &callWithRequest<ZKA_SetCopyClientCacheDBFlagsReq_t, &ArchiveManagerHX::SetCopyClientCacheDBFlags>,
     .badRequest = &replyBadParameter<ZKA_SetCopyClientCacheDBFlagsResp_t, &ZKA_SetCopyClientCacheDBFlagsResp_t::status>},
    {.code = 0x0D000154,
     .requestSize = sizeof(ZKA_GetCopyPropertiesReq_t),
     .call = &callWithRequest<ZKA_GetCopyPropertiesReq_t, &ArchiveManagerHX::GetCopyProperties>,
     .badRequest = &replyBadParameter<ZKA_GetCopyPropertiesResp_t, &ZKA_GetCopyPropertiesResp_t::status>},
    // ---- resource reservation and drive-pool queries ----
    {.code = 0x0D0000FC,
     .requestSize = sizeof(ZKA_GetResourceReservationReq_t),
     .call = &callWithRequest<ZKA_GetResourceReservationReq_t, &ArchiveManagerHX::getResourceReservation>,
     .badRequest = &replyBadParameter<ZKA_GetResourceReservationResp_t, &ZKA_GetResourceReservationResp_t::status>},
    {.code = 0x0D00004E,
     .requestSize = sizeof(ZKA_GetMaxDrivesUsedInDrivePoolReq_t),
     .call = &callWithRequest<ZKA_GetMaxDrivesUsedInDrivePoolReq_t,
                              &ArchiveManagerHX::getMaxNumStreamsUsedInDrivePool>,
     .badRequest = &replyBadParameter<ZKA_GetMaxDrivesUsedInDrivePoolResp_t,
                                      &ZKA_GetMaxDrivesUsedInDrivePoolResp_t::status>},
    {.code = 0x0D0000C8,
     .requestSize = sizeof(ZKA_GetMediaGroupListReq_t),
     .call = &callWithRequest<ZKA_GetMediaGroupListReq_t, &ArchiveManagerHX::getMediaGroupList>,
     .badRequest = &replyBadParameter<ZKA_GetMediaGroupListResp_t, &ZKA_GetMediaGroupListResp_t::status>},
    // ---- media agent of a job, data mover type, server time, policy switch ----
    {.code = 0x0D00002B, .call = &callWithNothing<&ArchiveManagerHX::getHubrixTime>},
    {.code = 0x0D0000A3,
     .requestSize = sizeof(ZKA_GetDatamoverTypeReq_t),
     .call = &callWithRequest<ZKA_GetDatamoverTypeReq_t, &ArchiveManagerHX::getDatamoverType>,
     .badRequest = &replyBadParameter<ZKA_GetDatamoverTypeResp_t, &ZKA_GetDatamoverTypeResp_t::status>},
    {.code = 0x0D000114,
     .requestSize = sizeof(ZKA_GetMediaAgentNameByJobIdReq_t),
     .call = &callWithRequest<ZKA_GetMediaAgentNameByJobIdReq_t, &ArchiveManagerHX::getMediaAgentNameByJobId>,
     .badRequest = &replyBadParameter<ZKA_GetMediaAgentNameByJobIdResp_t, &ZKA_GetMediaAgentNameByJobIdResp_t::status>},
    {.code = 0x0D000203,
     .requestSize = sizeof(ZKA_SetArchGroupBySubClientPropertyReq_t),
     .call = &callWithRequest<ZKA_SetArchGroupBySubClientPropertyReq_t,
                              &ArchiveManagerHX::setArchGroupBySubClientProperty>,
     .badRequest = &replyBadParameter<ZKA_SetArchGroupBySubClientPropertyResp_t,
                                      &ZKA_SetArchGroupBySubClientPropertyResp_t::status>},
};

}  // namespace
