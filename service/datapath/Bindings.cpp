// The request codes of the data path: the pipeline information of backup and
// restore streams (versions 70 to 110), the release and reset of allocated
// streams, the free of a pipe use, the copy pipelines of auxiliary copies, a
// subclient's mount paths and a job's streams, the pipe configuration and the
// interface pairs (plain and mangled) between clients, the media agent
// requests, and the backup information of cloud laptops.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/ArgumentFillers.h"
#include "frame/dispatch/MessageBinding.h"
#include "frame/records/InProcessArgs.h"
#include "service/datapath/CloudLaptopMsgs.h"
#include "service/datapath/CopyPipelineMsgs.h"
#include "service/datapath/MediaAgentRequestMsgs.h"
#include "service/datapath/MountPathMsgs.h"
#include "service/datapath/PipeConfigMsgs.h"
#include "service/datapath/PipelineInfoMsgs.h"
#include "service/datapath/PipelineInfoOldMsgs.h"
#include "service/datapath/StreamMsgs.h"

namespace {

using Reset = int (ArchiveManagerHX::*)(ZKA_ResetAllocatedStreamReq_t*);
// The copy pipeline handler of one request version.
template <class Req>
constexpr int (ArchiveManagerHX::*copyPipeline)(Req*) = &ArchiveManagerHX::getCopyPipelineInfo;
using Pipeline70 = int (ArchiveManagerHX::*)(ZKA_GetPipelineInfo70Req_t*);
using Pipeline80 = int (ArchiveManagerHX::*)(ZKA_GetPipelineInfo80Req_t*);
using Pipeline90 = int (ArchiveManagerHX::*)(ZKA_GetPipelineInfo90Req_t*);
using Pipeline110 = int (ArchiveManagerHX::*)(ZKA_GetPipelineInfo110Req_t*);
// The handler of one request record, among the overloads of its name.
template <class Req>
constexpr int (ArchiveManagerHX::*mediaAgent)(Req*) = &ArchiveManagerHX::handleGetMediaAgentReq;
// The exact parameter type in the pointer picks the overload of getRestoreMediaAgent, so Req must
// be the very record type that one overload takes. A type without such an overload stops the build
// at the table entry that names it. Two entries use this, for ZKA_GetRestoreMediaAgentReq_t and
// ZKA_GetRestoreMediaAgentReq110_t. Both refuse a bad request with the same
// ZKA_GetRestoreMediaAgentResp_t, so a change to that reply record reaches both codes.
template <class Req>
constexpr int (ArchiveManagerHX::*restoreMediaAgent)(Req*) = &ArchiveManagerHX::getRestoreMediaAgent;
using ReplicationDataPath = int (ArchiveManagerHX::*)(ZKA_GetReplicationDataPathInfoReq_t*);
// Picks the overload of getCloudLaptopBackupInfoReq by its record type, as above. Unlike the
// restore media agent codes, each of the two versions has its own reply record, so an entry must
// pair the request and reply of the same version: code 0x0D0001BF takes the plain records and
// 0x0D0001F9 the 110 ones.
template <class Req>
constexpr int (ArchiveManagerHX::*cloudLaptopBackupInfo)(Req*) = &ArchiveManagerHX::getCloudLaptopBackupInfoReq;

// No other code here names this object: its constructor, run at static initialization, is what
// receives the table. In an entry the request type sets the size and the handler's parameter, and
// badRequest must name the reply that handler sends, so the parts change together. For example,
// 0x0D000164 joins the size, overload and reply of the version 90 pipeline records, and 0x0D0001F7
// those of version 110. Handlers that take unpacked arguments give a field count instead of a
// record size, such as bytesFor(2) for releaseStream. The designated initializers must keep the
// order in which the members are declared.
const MessageBindingRegistrar bindings{
    {.code = 0x0D00002F,
     .requestSize = RequestFields::bytesFor(2),
     .call = &callWithArguments<ReleaseStreamArgs_t, ReleaseStreamRet_t, &fillReleaseStream,
                                &ArchiveManagerHX::releaseStream>,
     .badRequest = &replyBadParameter<ZKA_ReleaseStreamResp_t, &ZKA_ReleaseStreamResp_t::status>},
    {.code = 0x0D000116,
     .requestSize = sizeof(ZKA_ResetAllocatedStreamReq_t),
     .call = &callWithRequest<ZKA_ResetAllocatedStreamReq_t, static_cast<Reset>(&ArchiveManagerHX::resetAllocatedStream)>,
     .badRequest = &replyBadParameter<ZKA_ResetAllocatedStreamResp_t, &ZKA_ResetAllocatedStreamResp_t::status>},
    {.code = 0x0D0000C4,
     .requestSize = sizeof(ZKA_FreePipelineCountReq_t),
     .call = &callWithRequest<ZKA_FreePipelineCountReq_t, &ArchiveManagerHX::freePipelineCount>,
     .badRequest = &replyBadParameter<ZKA_FreePipelineCountResp_t, &ZKA_FreePipelineCountResp_t::status>},
    {.code = 0x0D000194,
     .requestSize = sizeof(ZKA_getStreamArrayFromArchFileReq_t),
     .call = &callWithRequest<ZKA_getStreamArrayFromArchFileReq_t, &ArchiveManagerHX::getStreamArrayFromArchFile>,
     .badRequest = &replyBadParameter<ZKA_getStreamArrayFromArchFileResp_t, &ZKA_getStreamArrayFromArchFileResp_t::status>},
    {.code = 0x0D0001F5,
     .requestSize = sizeof(ZKA_GetSubclientMountpathListReq_t),
     .call = &callWithRequest<ZKA_GetSubclientMountpathListReq_t, &ArchiveManagerHX::getSubclientMountpathList>,
     .badRequest = &replyBadParameter<ZKA_GetSubclientMountpathListResp_t, &ZKA_GetSubclientMountpathListResp_t::status>},
    {.code = 0x0D0000F6,
     .requestSize = sizeof(ZKA_GetCopyPipelineInfo70Req_t),
     .call = &callWithRequest<ZKA_GetCopyPipelineInfo70Req_t, copyPipeline<ZKA_GetCopyPipelineInfo70Req_t>>,
     .badRequest = &replyBadParameter<ZKA_GetCopyPipelineInfo70Resp_t, &ZKA_GetCopyPipelineInfo70Resp_t::status>},
    {.code = 0x0D00011F,
     .requestSize = sizeof(ZKA_GetCopyPipelineInfo80Req_t),
     .call = &callWithRequest<ZKA_GetCopyPipelineInfo80Req_t, copyPipeline<ZKA_GetCopyPipelineInfo80Req_t>>,
     .badRequest = &replyBadParameter<ZKA_GetCopyPipelineInfo80Resp_t, &ZKA_GetCopyPipelineInfo80Resp_t::status>},
    {.code = 0x0D00014A,
     .requestSize = sizeof(ZKA_GetCopyPipelineInfo90Req_t),
     .call = &callWithRequest<ZKA_GetCopyPipelineInfo90Req_t, copyPipeline<ZKA_GetCopyPipelineInfo90Req_t>>,
     .badRequest = &replyBadParameter<ZKA_GetCopyPipelineInfo90Resp_t, &ZKA_GetCopyPipelineInfo90Resp_t::status>},
    {.code = 0x0D000164,
     .requestSize = sizeof(ZKA_GetPipelineInfo90Req_t),
     .call = &callWithRequest<ZKA_GetPipelineInfo90Req_t, static_cast<Pipeline90>(&ArchiveManagerHX::getPipelineInfo)>,
     .badRequest = &replyBadParameter<ZKA_GetPipelineInfo90Resp_t, &ZKA_GetPipelineInfo90Resp_t::status>},
    {.code = 0x0D0001F7,
     .requestSize = sizeof(ZKA_GetPipelineInfo110Req_t),
     .call = &callWithRequest<ZKA_GetPipelineInfo110Req_t, static_cast<Pipeline110>(&ArchiveManagerHX::getPipelineInfo)>,
     .badRequest = &replyBadParameter<ZKA_GetPipelineInfo110Resp_t, &ZKA_GetPipelineInfo110Resp_t::status>},
    {.code = 0x0D0000F4,
     .requestSize = sizeof(ZKA_GetPipelineInfo70Req_t),
     .call = &callWithRequest<ZKA_GetPipelineInfo70Req_t, static_cast<Pipeline70>(&ArchiveManagerHX::getPipelineInfo)>,
     .badRequest = &replyBadParameter<ZKA_GetPipelineInfo70Resp_t, &ZKA_GetPipelineInfo70Resp_t::status>},
    {.code = 0x0D00011D,
     .requestSize = sizeof(ZKA_GetPipelineInfo80Req_t),
     .call = &callWithRequest<ZKA_GetPipelineInfo80Req_t, static_cast<Pipeline80>(&ArchiveManagerHX::getPipelineInfo)>,
     .badRequest = &replyBadParameter<ZKA_GetPipelineInfo80Resp_t, &ZKA_GetPipelineInfo80Resp_t::status>},
    {.code = 0x0D000011,
     .requestSize = RequestFields::bytesFor(6),
     .call = &callWithArguments<GetPipelineConfigArgsHX_t, GetPipelineConfigRetHX_t, &fillGetPipelineConfig,
                                &ArchiveManagerHX::getPipelineConfig>,
     .badRequest = &replyBadParameter<ZKA_GetPipeConfigResp_t, &ZKA_GetPipeConfigResp_t::status>},
    {.code = 0x0D000047,
     .requestSize = RequestFields::bytesFor(4),
     .call = &callWithArguments<GetPipeConfigByClientsArgs_t, GetPipeConfigByClientsRet_t, &fillGetPipeConfigByClients,
                                &ArchiveManagerHX::getPipeConfigByClients>,
     .badRequest = &replyBadParameter<ZKA_GetPipeConfigResp_t, &ZKA_GetPipeConfigResp_t::status>},
    {.code = 0x0D000097,
     .requestSize = sizeof(ZKA_GetCompressionSettingReq_t),
     .call = &callWithRequest<ZKA_GetCompressionSettingReq_t, &ArchiveManagerHX::getCompressionSetting>,
     .badRequest = &replyBadParameter<ZKA_GetCompressionSettingResp_t, &ZKA_GetCompressionSettingResp_t::status>},
    {.code = 0x0D0000E6,
     .requestSize = sizeof(ZKA_GetDataPipeConfigInfoReq_t),
     .call = &callWithRequest<ZKA_GetDataPipeConfigInfoReq_t, &ArchiveManagerHX::getDataPipeConfigInfo>,
     .badRequest = &replyBadParameter<ZKA_GetDataPipeConfigInfoResp_t, &ZKA_GetDataPipeConfigInfoResp_t::status>},
    {.code = 0x0D0000F2,
     .requestSize = sizeof(ZKA_GetMangledInterfacePairReq_t),
     .call = &callWithRequest<ZKA_GetMangledInterfacePairReq_t, &ArchiveManagerHX::getMangledInterfacePair>,
     .badRequest = &replyBadParameter<ZKA_GetMangledInterfacePairResp_t, &ZKA_GetMangledInterfacePairResp_t::status>},
    {.code = 0x0D00014E,
     .requestSize = sizeof(ZKA_GetMangledDIPListReq_t),
     .call = &callWithRequest<ZKA_GetMangledDIPListReq_t, &ArchiveManagerHX::getMangledDIPList>,
     .badRequest = &replyBadParameter<ZKA_GetMangledDIPListResp_t, &ZKA_GetMangledDIPListResp_t::status>},
    {.code = 0x0D0000B9,
     .requestSize = sizeof(ZKA_GetMediaAgent50Req_t),
     .call = &callWithRequest<ZKA_GetMediaAgent50Req_t, mediaAgent<ZKA_GetMediaAgent50Req_t>>,
     .badRequest = &replyBadParameter<ZKA_GetMediaAgentResp_t, &ZKA_GetMediaAgentResp_t::status>},
    {.code = 0x0D0001C6,
     .requestSize = sizeof(ZKA_GetMediaAgent110Req_t),
     .call = &callWithRequest<ZKA_GetMediaAgent110Req_t, mediaAgent<ZKA_GetMediaAgent110Req_t>>,
     .badRequest = &replyBadParameter<ZKA_GetMediaAgentResp_t, &ZKA_GetMediaAgentResp_t::status>},
    {.code = 0x0D00015A,
     .requestSize = sizeof(ZKA_GetReplicationDataPathInfoReq_t),
     .call = &callWithRequest<ZKA_GetReplicationDataPathInfoReq_t,
                              static_cast<ReplicationDataPath>(&ArchiveManagerHX::GetReplicationDataPathInfo)>,
     .badRequest = &replyBadParameter<ZKA_GetReplicationDataPathInfoResp_t, &ZKA_GetReplicationDataPathInfoResp_t::status>},
    {.code = 0x0D00016C,
     .requestSize = sizeof(ZKA_GetIndexMediaAgentForJobReq_t),
     .call = &callWithRequest<ZKA_GetIndexMediaAgentForJobReq_t, &ArchiveManagerHX::getIndexMediaAgentForJob>,
     .badRequest = &replyBadParameter<ZKA_GetIndexMediaAgentForJobResp_t, &ZKA_GetIndexMediaAgentForJobResp_t::status>},
    {.code = 0x0D00016E,
     .requestSize = sizeof(ZKA_GetRestoreMediaAgentReq_t),
     .call = &callWithRequest<ZKA_GetRestoreMediaAgentReq_t, restoreMediaAgent<ZKA_GetRestoreMediaAgentReq_t>>,
     .badRequest = &replyBadParameter<ZKA_GetRestoreMediaAgentResp_t, &ZKA_GetRestoreMediaAgentResp_t::status>},
    {.code = 0x0D00019B,
     .requestSize = sizeof(ZKA_GetRestoreMediaAgentReq110_t),
     .call = &callWithRequest<ZKA_GetRestoreMediaAgentReq110_t, restoreMediaAgent<ZKA_GetRestoreMediaAgentReq110_t>>,
     .badRequest = &replyBadParameter<ZKA_GetRestoreMediaAgentResp_t, &ZKA_GetRestoreMediaAgentResp_t::status>},
    {.code = 0x0D00017D,
     .requestSize = sizeof(ZKA_GetAllRestoreMediaAgentsReq_t),
     .call = &callWithRequest<ZKA_GetAllRestoreMediaAgentsReq_t, &ArchiveManagerHX::getAllRestoreMediaAgents>,
     .badRequest = &replyBadParameter<ZKA_GetAllRestoreMediaAgentsResp_t, &ZKA_GetAllRestoreMediaAgentsResp_t::status>},
    {.code = 0x0D0001BF,
     .requestSize = sizeof(ZKA_GetCloudLaptopBackupInfoReq_t),
     .call = &callWithRequest<ZKA_GetCloudLaptopBackupInfoReq_t, cloudLaptopBackupInfo<ZKA_GetCloudLaptopBackupInfoReq_t>>,
     .badRequest = &replyBadParameter<ZKA_GetCloudLaptopBackupInfoResp_t, &ZKA_GetCloudLaptopBackupInfoResp_t::status>},
    {.code = 0x0D0001F9,
     .requestSize = sizeof(ZKA_GetCloudLaptopBackupInfo110Req_t),
     .call = &callWithRequest<ZKA_GetCloudLaptopBackupInfo110Req_t,
                              cloudLaptopBackupInfo<ZKA_GetCloudLaptopBackupInfo110Req_t>>,
     .badRequest =
         &replyBadParameter<ZKA_GetCloudLaptopBackupInfo110Resp_t, &ZKA_GetCloudLaptopBackupInfo110Resp_t::status>},
};

}  // namespace
