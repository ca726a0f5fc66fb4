#include "frame/dispatch/MessageTable.h"

#include <algorithm>

#include "frame/dispatch/ArgumentFillers.h"
#include "frame/dispatch/InlineAnswers.h"
#include "frame/dispatch/MessageRow.h"
#include "frame/records/ConvertCopyMsgs.h"
#include "service/common/CommonMsgs.h"

// The request codes of the archive manager, in code order: timing name (null:
// not timed), handler, what it receives, the area that specifies it, reply
// code and reply record (null: a reply without data; "(block)": a block the
// handler lays out itself), bytes of the request that are read, invoker and
// bad-request reply.
//
// A row is dispatched only once its invoker is set; until then its code is
// served as an unknown one (no handler, no reply), so the nullptr invokers
// below are what is left to build. The issue that builds a handler defines its
// request and reply records and sets, in the handler's row:
// - the request size: sizeof the request record (rows that take an argument
//   record already know how many bytes the dispatcher reads; rows without an
//   argument read nothing);
// - the invoker: callWithRequest<Req, &ArchiveManagerHX::h>,
//   callWithNothing<&ArchiveManagerHX::h>, or callWithArguments<Args, Ret,
//   &fillX, &ArchiveManagerHX::h> with the filler of ArgumentFillers.h
//   (0x0D0000C1 passes its argument record alone and needs its own invoker);
// - the bad-request reply: replyBadParameter<Resp, &Resp::status> when the
//   reply carries a status word (a reply of its own where other fields must
//   say failure too); without one a short request is logged and not answered,
//   since any reply would read as success.
// 0x0D0000A7 is served only for application types 9, 15 and 53 (the request's
// third field): its invoker tests that and otherwise calls nothing, inside the
// timed interval.
namespace {

constexpr auto kReq = HandlerArgument::Request;
constexpr auto kArgs = HandlerArgument::Arguments;
constexpr auto kNone = HandlerArgument::None;
constexpr auto kInline = HandlerArgument::Inline;
constexpr size_t kUnknown = kSizeNotYetKnown;
constexpr size_t words(int count) { return RequestFields::bytesFor(count); }

// A volume whose request cannot be read is answered as in use, so that the
// peer never takes it for free.
void replyVolumeInUse(ArchiveManagerHX& hx, const MessageRow& row) {
    ZKA_CheckVolumeForAfilesResp_t reply;
    reply.status = amhx::kStatusBadParameter;
    reply.inUse = 1;
    hx.sendReply(row.replyCode, &reply, sizeof(reply));
}

constexpr MessageRow kRows[] = {
    {0x0D000001, "ZKA_ALLOC_AFILEID_REQ", "allocateAfileId", kReq, "ZKA_AllocAfileIdReq_t", 8, 0x0D000002, "ZKA_AllocAfileIdResp_t", kUnknown, nullptr, nullptr},
    {0x0D000005, "ZKA_DEL_AFILE_REQ", "deleteAfile", kArgs, "DeleteAfileArgsHX_t", 8, 0x0D000006, "ZKA_DeleteAfileResp_t", words(3), nullptr, nullptr},
    {0x0D000009, "ZKA_FIN_AFILE_COPY_REQ", "finalizeArchiveCopy", kReq, "ZKA_AfileFinalizeCopyReq_t", 9, 0x0D00000A, "ZKA_AfileFinalizeCopyResp_t", kUnknown, nullptr, nullptr},
    {0x0D00000F, "ZKA_GET_CHUNK_MAP_REQ", "getChunkMap", kArgs, "GetChunkMapArgsHX_t", 8, 0x0D000010, "ZKA_GetChunkMapResp_t", words(5), nullptr, nullptr},
    {0x0D000011, "ZKA_GET_PIPE_CONFIG_REQ", "getPipelineConfig", kArgs, "GetPipelineConfigArgsHX_t", 10, 0x0D000012, "ZKA_GetPipeConfigResp_t", words(6), nullptr, nullptr},
    {0x0D00001B, "ZKA_GET_ARCHGROUP_REQ", "getArchGroup", kArgs, "GetArchGroupArgsHX_t", 8, 0x0D00001C, "ZKA_GetArchGroupResp_t", words(5), nullptr, nullptr},
    {0x0D000023, "ZKA_GET_DEFAULTAGROUPCOPY_REQ", "getDefaultCopy", kArgs, "GetDefaultCopyArgsHX_t", 8, 0x0D000024, "ZKA_GetDefaultAgroupCopyResp_t", words(1), nullptr, nullptr},
    {0x0D000027, "ZKA_CHECKAFILECOPYEXISTS_REQ", "checkAfileCopyExists", kArgs, "CheckAfileCopyExistsArgs_t", 4, 0x0D000028, "ZKA_CheckAfileCopyExistsResp_t", words(4), &callWithArguments<CheckAfileCopyExistsArgs_t, CheckAfileCopyExistsRet_t, &fillCheckAfileCopyExists, &ArchiveManagerHX::checkAfileCopyExists>, &replyBadParameter<ZKA_CheckAfileCopyExistsResp_t, &ZKA_CheckAfileCopyExistsResp_t::dbResult>},
    {0x0D000029, "ZKA_GET_AFILE_DATATYPE_REQ", "getArchFileDataType", kArgs, "GetAfileDataTypeArgs_t", 8, 0x0D00002A, "ZKA_GetAfileDataTypeResp_t", words(3), nullptr, nullptr},
    {0x0D00002B, "ZKA_GET_HUBRIXTIME_REQ", "getHubrixTime", kNone, nullptr, 11, 0x0D00002C, "ZKA_GetHubrixTimeResp_t", 0, nullptr, nullptr},
    {0x0D00002F, "ZKA_RELEASESTREAM_REQ", "releaseStream", kArgs, "ReleaseStreamArgs_t", 10, 0x0D000030, "ZKA_ReleaseStreamResp_t", words(2), nullptr, nullptr},
    {0x0D000031, "ZKA_GET_OLDESTAFILE_REQ", "getOldestArchFile", kReq, "ZKA_GetOldestAfileReq_t", 11, 0x0D000032, "ZKA_GetOldestAfileResp_t", kUnknown, nullptr, nullptr},
    {0x0D000043, "ZKA_CONVERT_PRECTOCOPYID_REQ", "getAGCFromAGAndCopy", kInline, "ZKA_ConvertPrecToCopyIdReq_t", 4, 0x0D000044, "ZKA_ConvertPrecToCopyIdResp_t", sizeof(ZKA_ConvertPrecToCopyIdReq_t), &answerConvertPrecToCopyId, &replyBadParameter<ZKA_ConvertPrecToCopyIdResp_t, &ZKA_ConvertPrecToCopyIdResp_t::status>},
    {0x0D000047, "ZKA_GET_PIPECONFIGBYCLIENTS_REQ", "getPipeConfigByClients", kArgs, "GetPipeConfigByClientsArgs_t", 10, 0x0D000012, "ZKA_GetPipeConfigResp_t", words(4), nullptr, nullptr},
    {0x0D00004A, "ZKA_LIST_AFILEINFO_REQ", "listAfileInfo", kArgs, "ListAfileInfoArgsHX_t", 11, 0x0D00004B, "ZKA_ListAfileInfoResp_t", words(4), nullptr, nullptr},
    {0x0D00004C, "ZKA_GET_AFILEINFO_REQ", "getArchFileInfo", kReq, "ZKA_GetAfileInfoReq_t", 8, 0x0D00004D, "ZKA_GetAfileInfoResp_t", kUnknown, nullptr, nullptr},
    {0x0D00004E, "ZKA_GET_MAXDRVSINDRVPOOL_REQ", "getMaxNumStreamsUsedInDrivePool", kReq, "ZKA_GetMaxDrivesUsedInDrivePoolReq_t", 11, 0x0D00004F, "ZKA_GetMaxDrivesUsedInDrivePoolResp_t", kUnknown, nullptr, nullptr},
    {0x0D000051, "ZKA_LIST_AFILEINFOBYNAME_REQ", "listAfileInfo", kArgs, "ListAfileInfoArgsHX_t", 11, 0x0D00004B, "ZKA_ListAfileInfoResp_t", words(6), nullptr, nullptr},
    {0x0D000054, "ZKA_SET_AFILEOBJNAME_REQ", "setAfileObjName", kArgs, "SetAfileObjNameArgs_t", 9, 0x0D000055, "ZKA_SetAfileObjNameResp_t", words(5), nullptr, nullptr},
    {0x0D00005A, "ZKA_GET_LASTAFILEBYAPP_REQ", "getLastAfileByApp", kArgs, "GetLastAfileByAppArgsHX_t", 8, 0x0D00005B, "AfileInfoListMsg_t", words(3), nullptr, nullptr},
    {0x0D00005D, "ZKA_GET_UNIQUEFILEID_REQ", "getUniqueFileIDForRapidex", kNone, nullptr, 4, 0x0D00005E, "ZKA_GetUniqueFileIDResp_t", 0, &callWithNothing<&ArchiveManagerHX::getUniqueFileIDForRapidex>, nullptr},
    {0x0D00005F, "ZKA_CHECKVOLFORAFILES_REQ", "checkVolumeForAfiles", kArgs, "CheckVolumeForAfilesArgsHX_t", 4, 0x0D000060, "ZKA_CheckVolumeForAfilesResp_t", words(1), &callWithArguments<CheckVolumeForAfilesArgsHX_t, CheckVolumeForAfilesRetHX_t, &fillCheckVolumeForAfiles, &ArchiveManagerHX::checkVolumeForAfiles>, &replyVolumeInUse},
    {0x0D000061, "ZKA_GET_AGROUPCOPYINFO_REQ", "getArchGroupCopyInfo", kReq, "ZKA_GetAgroupCopyInfoReq_t", 8, 0x0D000062, "ZKA_GetAgroupCopyInfoResp_t", kUnknown, nullptr, nullptr},
    {0x0D000075, "ZKA_GET_AFILEIDBYNAMEDBCOPYPREC_REQ", "getAfileIdByNameDBCopyPrec", kArgs, "GetAfileIdByNameDBCopyPrecArgs_t", 8, 0x0D000076, "ZKA_GetAfileIdByNameDBCopyPrecResp_t", words(5), nullptr, nullptr},
    {0x0D000078, "ZKA_GET_AFILEIDBYTIMECYCLE_REQ", "getArchFileByTimeCycle", kArgs, "GetAfileByTimeArgsHX_t", 11, 0x0D000079, "ZKA_GetAfileIdByTimeCycleResp_t", words(6), nullptr, nullptr},
    {0x0D000080, "ZKA_CREATE_DB2ARCHLOG_REQ", "createDB2ArchLog", kReq, "ZKA_CreateDB2ArchLogReq_t", 13, 0x0D000081, "ZKA_CreateDB2ArchLogResp_t", kUnknown, nullptr, nullptr},
    {0x0D000087, "ZKA_SETCHUNKCCLIP_REQ", "setChunkCClip", kReq, "ZKA_SetChunkCClipReq_t", 9, 0x0D000088, "ZKA_SetChunkCClipResp_t", kUnknown, nullptr, nullptr},
    {0x0D000089, "ZKA_GETAFILECCLIP_REQ", "getAfileCClip", kReq, "ZKA_GetAfileCClipReq_t", 11, 0x0D00008A, "ZKA_GetAfileCClipResp_t", kUnknown, nullptr, nullptr},
    {0x0D000097, "ZKA_GET_COMPRESSIONSETTING_REQ", "getCompressionSetting", kReq, "ZKA_GetCompressionSettingReq_t", 10, 0x0D000098, "ZKA_GetCompressionSettingResp_t", kUnknown, nullptr, nullptr},
    {0x0D000099, "ZKA_GET_AFILECOPYSIZE_REQ", "getArchFileCopySize", kReq, "ZKA_GetAfileCopySizeReq_t", 13, 0x0D00009A, "ZKA_GetAfileCopySizeResp_t", kUnknown, nullptr, nullptr},
    {0x0D00009B, "ZKA_GET_NEWCHUNKID_REQ", "getNewChunkId", kNone, nullptr, 9, 0x0D00009C, "ZKA_GetNewChunkIdResp_t", 0, nullptr, nullptr},
    {0x0D0000A3, "ZKA_GET_DATAMOVERTYPE_REQ", "getDatamoverType", kReq, "ZKA_GetDatamoverTypeReq_t", 11, 0x0D0000A4, "ZKA_GetDatamoverTypeResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000A7, "ZKA_GET_BACKUPSIZE_REQ", "getExchangeBackupSize", kReq, "ZKA_GetBackupSizeReq_t", 13, 0x0D0000A8, "ZKA_GetBackupSizeResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000AF, "ZKA_GET_AFILE_ENC_KEY_REQ", "getArchFileEncKey", kReq, "ZKA_GetAfileEncKeyReq_t", 7, 0x0D0000B0, "ZKA_GetAfileEncKeyResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000B1, "ZKA_FORGET_BACKUP_ENC_KEY_REQ", "forgetBackupEncKey", kReq, "ZKA_ForgetBackupEncKeyReq_t", 7, 0x0D0000B2, nullptr, kUnknown, nullptr, nullptr},
    {0x0D0000B3, "ZKA_FORGET_RESTORE_ENC_KEYS_REQ", "forgetRestoreEncKeys", kReq, "ZKA_ForgetRestoreEncKeysReq_t", 7, 0x0D0000B4, nullptr, kUnknown, nullptr, nullptr},
    {0x0D0000B5, "ZKA_AFILE_TO_CLIENT_ID_REQ", "archFileToClientId", kReq, "ZKA_AfileToClientIdReq_t", 13, 0x0D0000B6, "ZKA_AfileToClientIdResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000B7, "ZKA_REMEMBER_RESTORE_PASSPHRASE_REQ", "rememberRestorePassPhrase", kReq, "ZKA_RememberRestorePassPhraseReq_t", 7, 0x0D0000B8, nullptr, kUnknown, nullptr, nullptr},
    {0x0D0000B9, "ZKA_GET_MEDIAAGENT50_REQ", "handleGetMediaAgentReq", kReq, "ZKA_GetMediaAgent50Req_t", 10, 0x0D000026, "ZKA_GetMediaAgentResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000BA, "ZKA_SET_VOLUMEID_FOR_CHUNK_REQ", "setVolumeIdForChunk", kReq, "ZKA_SetVolumeIdForChunkReq_t", 9, 0x0D0000BB, "ZKA_SetVolumeIdForChunkResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000BC, "ZKA_GET_COPYIDBYAFILECOPYPREC50_REQ", "getCopyIdByAfileCopyPrec", kReq, "ZKA_GetCopyIdByAfileCopyPrec50Req_t", 8, 0x0D0000BD, "ZKA_GetCopyIdByAfileCopyPrec50Resp_t", kUnknown, nullptr, nullptr},
    {0x0D0000BE, "ZKA_GET_AFILEIDBYTIMEDS_REQ", "getArchFileByTime", kReq, "ZKA_GetAfileIdByTimeDSReq_t", 11, 0x0D0000BF, "ZKA_GetAfileIdByTimeDSResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000C1, "ZKA_GET_AFILENAMELISTBYJOB50_REQ", "getArchFileNameListByJob", kArgs, "GetAfileNameListByJobArgsHX_t", 13, 0x0D00007D, "ZKA_GetAfileNameListByJobResp_t", words(1) + 4, nullptr, nullptr},
    {0x0D0000C4, "ZKA_FREE_PIPELINECOUNT_REQ", "freePipelineCount", kReq, "ZKA_FreePipelineCountReq_t", 10, 0x0D0000C5, "ZKA_FreePipelineCountResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000C6, "ZKA_CREATE_AFILE_COPY_REQ", "createArchFileCopy", kReq, "ZKA_CreateAfileCopyReq_t", 9, 0x0D0000C7, "ZKA_CreateAfileCopyResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000C8, "ZKA_GET_MEDIAGROUPLIST_REQ", "getMediaGroupList", kReq, "ZKA_GetMediaGroupListReq_t", 11, 0x0D0000C9, "ZKA_GetMediaGroupListResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000CE, "ZKA_LISTDB2LOGSBYTIME60_REQ", "listDB2LogsByTime", kReq, "ZKA_ListDB2LogsByTime60Req_t", 13, 0x0D000084, "ZKA_ListDB2LogsResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000CF, "ZKA_LISTDB2LOGSBYLOGNUMBER60_REQ", "listDB2LogsByLogNumber", kReq, "ZKA_ListDB2LogsByLogNumber60Req_t", 13, 0x0D000084, "ZKA_ListDB2LogsResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000D0, "ZKA_LISTFULLANDLOGSFORE2K60_REQ", "listFullAndLogsForE2K", kReq, "ZKA_ListFullAndLogsForE2K60Req_t", 13, 0x0D00006C, "ZKA_List37Resp_t", kUnknown, nullptr, nullptr},
    {0x0D0000D1, "ZKA_LISTBYTIMEFORE2K60_REQ", "listByTimeForE2K", kReq, "ZKA_ListByTimeForE2K60Req_t", 13, 0x0D000086, "ZKA_ListForE2KResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000D2, "ZKA_LISTSYSTEMSTATEAFILES60_REQ", "listSystemStateAfiles", kReq, "ZKA_ListSystemStateAfiles60Req_t", 13, 0x0D00008C, "ZKA_ListSystemStateAfilesResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000D3, "ZKA_LIST60_REQ", "listAfilesForApp", kReq, "ZKA_List60Req_t", 13, 0x0D00006C, "ZKA_List37Resp_t", kUnknown, nullptr, nullptr},
    {0x0D0000D4, "ZKA_REPLACE_INDEX_FILE_REQ", "replaceIndexFile", kReq, "ZKA_ReplaceIndexFileReq_t", 11, 0x0D0000D5, "ZKA_ReplaceIndexFileResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000D6, "ZKA_GET_LAST_AFILE_OF_CYCLE_REQ", "getLastAfileOfCycle", kReq, "ZKA_GetLastAfileOfCycleReq_t", 13, 0x0D0000D7, "ZKA_GetLastAfileOfCycleResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000D8, "ZKA_GET_JOBLISTBYAPPID60_REQ", "getJobListByAppId", kReq, "ZKA_GetJobListByAppId60Req_t", 13, 0x0D0000D9, "ZKA_GetJobListByAppId60Resp_t", kUnknown, nullptr, nullptr},
    {0x0D0000DC, "ZKA_GET_AFILELISTFORSAP61_REQ", "getArchFileListForSAP", kReq, "ZKA_GetAfileListForSAP61Req_t", 13, 0x0D0000DD, "ZKA_GetAfileListForSAP61Resp_t", kUnknown, nullptr, nullptr},
    {0x0D0000DE, "ZKA_GET_AFILEBYNAME61_REQ", "getArchFileByName", kReq, "ZKA_GetAfileByName61Req_t", 8, 0x0D0000DF, "ZKA_GetAfileByName61Resp_t", kUnknown, nullptr, nullptr},
    {0x0D0000E0, "ZKA_GET_LASTAFILE_FOREACHCYCLE_REQ", "getLastAfileForEachCycle", kReq, "ZKA_GetLastAfileForEachCycleReq_t", 11, 0x0D0000E1, "ZKA_GetLastAfileForEachCycleResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000E2, "ZKA_GET_ARCHGROUP_INFO_FOR_MA_REQ", "getArchGroupInfoForMediaAgent", kReq, "ZKA_GetArchGroupInfoForMediaAgentReq_t", 11, 0x0D0000E3, "ZKA_GetArchGroupInfoForMediaAgentResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000E4, "ZKA_SET_ARGINGRULE_THRESHOLD_REQ", "setAgingRuleAndThreshold", kReq, "ZKA_SetAgingRuleAndThresholdReq_t", 11, 0x0D0000E5, "ZKA_SetAgingRuleAndThresholdResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000E6, "ZKA_GET_DATAPIPECONFIGINFO_REQ", "getDataPipeConfigInfo", kReq, "ZKA_GetDataPipeConfigInfoReq_t", 10, 0x0D0000E7, "ZKA_GetDataPipeConfigInfoResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000EA, "ZKA_GET_ARCHFILEMEDIA61_REQ", "getArchFileMedia", kReq, "ZKA_GetArchFileMedia61Req_t", 13, 0x0D0000EB, "ZKA_GetArchFileMedia61Resp_t", kUnknown, nullptr, nullptr},
    {0x0D0000EC, "ZKA_CREATE_ARCHIVEFILE_REQ", "createArchFile", kReq, "ZKA_CreateArchiveFileReq_t", 8, 0x0D0000ED, "ZKA_CreateArchiveFileResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000EE, "ZKA_GET_LASTCHUNK_OF_AFILE_REQ", "getLastChunkOfAfile", kReq, "ZKA_GetLastChunkOfAfileReq_t", 9, 0x0D0000EF, "ZKA_GetLastChunkOfAfileResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000F0, "ZKA_SET_LASTCHUNK_OF_AFILE_REQ", "setLastChunkOfAfile", kReq, "ZKA_SetLastChunkOfAfileReq_t", 9, 0x0D0000F1, "ZKA_SetLastChunkOfAfileResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000F2, "ZKA_GET_MANGLED_INTERFACE_PAIR_REQ", "getMangledInterfacePair", kReq, "ZKA_GetMangledInterfacePairReq_t", 10, 0x0D0000F3, "ZKA_GetMangledInterfacePairResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000F4, "ZKA_GET_PIPELINEINFO70_REQ", "getPipelineInfo", kReq, "ZKA_GetPipelineInfo70Req_t", 10, 0x0D0000F5, "ZKA_GetPipelineInfo70Resp_t", kUnknown, nullptr, nullptr},
    {0x0D0000F6, "ZKA_GET_COPYPIPELINEINFO70_REQ", "getCopyPipelineInfo", kReq, "ZKA_GetCopyPipelineInfo70Req_t", 10, 0x0D0000F7, "ZKA_GetCopyPipelineInfo70Resp_t", kUnknown, nullptr, nullptr},
    {0x0D0000F8, "ZKA_GET_AFILE_CHUNKS_BY_NAME_REQ", "getArchFileChunksByName", kReq, "ZKA_GetAfileChunksByNameReq_t", 8, 0x0D0000F9, "ZKA_GetAfileChunksByNameResp_t", kUnknown, nullptr, nullptr},
    {0x0D0000FA, "ZKA_GET_AFILE_ENC_KEY_70_REQ", "getArchFileEncKey", kReq, "ZKA_GetAfileEncKey70Req_t", 7, 0x0D0000FB, "ZKA_GetAfileEncKey70Resp_t", kUnknown, nullptr, nullptr},
    {0x0D0000FC, "ZKA_GET_RESOURCE_RESERVATION_REQ", "getResourceReservation", kReq, "ZKA_GetResourceReservationReq_t", 11, 0x0D0000FD, "ZKA_GetResourceReservationResp_t", kUnknown, nullptr, nullptr},
    {0x0D000101, "ZKA_GET_AFILE_LIST_REQ", "getAfileList", kReq, "ZKA_GetAfileListReq_t", 11, 0x0D000102, "ZKA_GetAfileListResp_t", kUnknown, nullptr, nullptr},
    {0x0D000106, "ZKA_GET_AFILEINFODS70_REQ", "getArchFileInfoDS", kReq, "ZKA_GetAfileInfoDS70Req_t", 11, 0x0D000107, "ZKA_GetAfileInfoDS70Resp_t", kUnknown, nullptr, nullptr},
    {0x0D00010A, "ZKA_DATA_TO_INDEX_TIMESTAMP_REQ", "dataToIndexTimeStamp", kReq, "ZKA_DataToIndexTimeStampReq_t", 11, 0x0D00010B, "ZKA_DataToIndexTimeStampResp_t", kUnknown, nullptr, nullptr},
    {0x0D00010C, "ZKA_WAS_ERASE_MIGRATED_DATA_DONE_REQ", "wasEraseMigratedDataDone", kReq, "ZKA_WasEraseMigratedDataDoneReq_t", 11, 0x0D00010D, "ZKA_WasEraseMigratedDataDoneResp_t", kUnknown, nullptr, nullptr},
    {0x0D00010E, "ZKA_GET_CONTENT_INDEX_ENGINES_REQ", "getContentIndexEngineList", kReq, "ZKA_GetContentIndexEnginesReq_t", 23, 0x0D00010F, "ZKA_GetContentIndexEnginesResp_t", kUnknown, nullptr, nullptr},
    {0x0D000110, "ZKA_GET_AGINGRULE70_REQ", "getRetentionDays", kReq, "ZKA_GetAgingRule70Req_t", 11, 0x0D000111, "ZKA_GetAgingRule70Resp_t", kUnknown, nullptr, nullptr},
    {0x0D000112, "ZKA_GET_CHUNK_HW_ENCRYPTION_KEYS_REQ", "getChunkHwEncryptionKey", kReq, "ZKA_GetChunkHWEncryptionKeysReq_t", 11, 0x0D000113, "ZKA_GetChunkHWEncryptionKeysResp_t", kUnknown, nullptr, nullptr},
    {0x0D000114, "ZKA_GET_MEDIAAGENT_NAME_BY_JOBID_REQ", "getMediaAgentNameByJobId", kReq, "ZKA_GetMediaAgentNameByJobIdReq_t", 11, 0x0D000115, "ZKA_GetMediaAgentNameByJobIdResp_t", kUnknown, nullptr, nullptr},
    {0x0D000116, "ZKA_RESET_ALLOCATED_STREAM_REQ", "resetAllocatedStream", kReq, "ZKA_ResetAllocatedStreamReq_t", 10, 0x0D000117, "ZKA_ResetAllocatedStreamResp_t", kUnknown, nullptr, nullptr},
    {0x0D000118, "ZKA_GET_DB2_BACKUP_LIST_REQ", "getDB2BackupList", kReq, "ZKA_GetDB2BackupListReq_t", 13, 0x0D000119, "ZKA_GetDB2BackupListResp_t", kUnknown, nullptr, nullptr},
    {0x0D00011A, "ZKA_LISTDB2LOGSBYLOGNUMBER80_REQ", "listDB2LogsByLogNumber", kReq, "ZKA_ListDB2LogsByLogNumber80Req_t", 13, 0x0D00011B, "ZKA_ListDB2Logs80Resp_t", kUnknown, nullptr, nullptr},
    {0x0D00011C, "ZKA_LISTDB2LOGSBYTIME80_REQ", "listDB2LogsByTime", kReq, "ZKA_ListDB2LogsByTime80Req_t", 13, 0x0D00011B, "ZKA_ListDB2Logs80Resp_t", kUnknown, nullptr, nullptr},
    {0x0D00011D, "ZKA_GET_PIPELINEINFO80_REQ", "getPipelineInfo", kReq, "ZKA_GetPipelineInfo80Req_t", 10, 0x0D00011E, "ZKA_GetPipelineInfo80Resp_t", kUnknown, nullptr, nullptr},
    {0x0D00011F, "ZKA_GET_COPYPIPELINEINFO80_REQ", "getCopyPipelineInfo", kReq, "ZKA_GetCopyPipelineInfo80Req_t", 10, 0x0D000120, "ZKA_GetCopyPipelineInfo80Resp_t", kUnknown, nullptr, nullptr},
    {0x0D000121, "ZKA_CLOSE_CHUNK_80_REQ", "closeChunk", kReq, "ZKA_CloseChunk80Req_t", 9, 0x0D00001A, "ZKA_CloseChunkResp_t", kUnknown, nullptr, nullptr},
    // Not timed: the request leaves no trace in the timing statistics.
    {0x0D000122, nullptr, "listSiloChunk80", kReq, "ZKA_ListSiloChunk80Req_t", 17, 0x0D000123, "(block)", kUnknown, nullptr, nullptr},
    {0x0D000124, "ZKA_GET_CLOSECHUNKINFO_80_REQ", "getCloseChunkInfo", kReq, "ZKA_CloseChunk80Req_t", 9, 0x0D0000A2, "ZKA_CloseChunkInfoResp_t", kUnknown, nullptr, nullptr},
    {0x0D000125, "ZKA_GET_SNAP_TIMESTAMP_REQ", "getSnapTimeStampByJobId", kReq, "ZKA_GetSnapTimeStampReq_t", 11, 0x0D000126, "ZKA_GetSnapTimeStampResp_t", kUnknown, nullptr, nullptr},
    {0x0D00012D, "ZKA_GET_JOBLISTBYINSTANCEID80_REQ", "getJobListByInstanceId", kReq, "ZKA_GetJobListByInstanceId80Req_t", 13, 0x0D00012E, "ZKA_GetJobListByInstanceId80Resp_t", kUnknown, nullptr, nullptr},
    {0x0D000131, "ZKA_GET_ARCHFILELIST_FOR_JOB_REQ", "getArchFileListForJob", kReq, "ZKA_GetArchFileListForJobReq_t", 13, 0x0D000132, "ZKA_GetArchFileListForJobResp_t", kUnknown, nullptr, nullptr},
    {0x0D000133, "ZKA_SET_SILO_VOLUME_DONE_REQ", "SetSiloVolumeDone", kReq, "ZKA_SetSiloVolumeDoneReq_t", 17, 0x0D000134, "ZKA_SetSiloVolumeDoneResp_t", kUnknown, nullptr, nullptr},
    {0x0D000137, "ZKA_GET_AFINFO_FOR_SNAPJOB_REQ", "getArchFileListForSnapJob", kReq, "ZKA_GetArchFileInfoForSnapJob_Req_t", 13, 0x0D000138, "ZKA_GetArchFileInfoForSnapJob_Resp_t", kUnknown, nullptr, nullptr},
    {0x0D00013B, "ZKA_GET_LASTAFILEBYAPP_80_REQ", "getLastAfileByApp", kArgs, "GetLastAfileByAppArgsHX_t", 8, 0x0D00005B, "AfileInfoListMsg_t", words(6), nullptr, nullptr},
    {0x0D00013C, "ZKA_SET_CONTENT_INDEXING_STATS_80_REQ", "updateContentIndexingStats", kReq, "ZKA_SetContentIndexingStats80Req_t", 23, 0x0D00013D, "ZKA_SetContentIndexingStats80Resp_t", kUnknown, nullptr, nullptr},
    {0x0D00013E, "ZKA_DEL_AFILE_BY_CROSS_CHECK_REQ", "deleteAfileByCrossCheck", kReq, "ZKA_DeleteAfileByCrossCheckReq_t", 8, 0x0D00013F, "ZKA_DeleteAfileByCrossCheckResp_t", kUnknown, nullptr, nullptr},
    {0x0D000140, "ZKA_GET_AFILEBYNAME80_REQ", "getArchFileByName", kReq, "ZKA_GetAfileByName80Req_t", 8, 0x0D000141, "ZKA_GetAfileByName80Resp_t", kUnknown, nullptr, nullptr},
    {0x0D000142, "ZKA_LOAD_ARCH_FILE_SIZES_REQ", "LoadArchFileSizes", kReq, "ZKA_LoadArchFileSizesReq_t", 13, 0x0D000143, "ZKA_LoadArchFileSizesResp_t", kUnknown, nullptr, nullptr},
    {0x0D000144, "ZKA_SET_VOLUMEID_FOR_CHUNK_80_REQ", "setVolumeIdForChunk", kReq, "ZKA_SetVolumeIdForChunk80Req_t", 9, 0x0D000145, "ZKA_SetVolumeIdForChunk80Resp_t", kUnknown, nullptr, nullptr},
    {0x0D000146, "ZKA_SET_TRANS_DEDUP_DATA_SIZE_REQ", "SetTransDedupDataSize", kReq, "ZKA_SetTransDedupDataSizeReq_t", 13, 0x0D000147, "ZKA_SetTransDedupDataSizeResp_t", kUnknown, nullptr, nullptr},
    {0x0D000148, "ZKA_GET_ARCH_FILE_LIST_BY_TIME_REQ", "getArchFileListByTime", kReq, "ZKA_GetArchFileListByTimeReq_t", 13, 0x0D000149, "ZKA_GetArchFileListByTimeResp_t", kUnknown, nullptr, nullptr},
    {0x0D00014A, "ZKA_GET_COPYPIPELINEINFO90_REQ", "getCopyPipelineInfo", kReq, "ZKA_GetCopyPipelineInfo90Req_t", 10, 0x0D00014B, "ZKA_GetCopyPipelineInfo90Resp_t", kUnknown, nullptr, nullptr},
    {0x0D00014E, "ZKA_GET_MANGLED_DIP_LIST_REQ", "getMangledDIPList", kReq, "ZKA_GetMangledDIPListReq_t", 10, 0x0D00014F, "ZKA_GetMangledDIPListResp_t", kUnknown, nullptr, nullptr},
    {0x0D000150, "ZKA_GET_MINABLE_JOB_LIST_REQ", "getMinableJobList", kReq, "ZKA_GetMinableJobListReq_t", 23, 0x0D000151, "ZKA_GetMinableJobListResp_t", kUnknown, nullptr, nullptr},
    {0x0D000152, "ZKA_SET_COPY_CLIENT_CACHE_DB_FLAGS_REQ", "SetCopyClientCacheDBFlags", kReq, "ZKA_SetCopyClientCacheDBFlagsReq_t", 11, 0x0D000153, "ZKA_SetCopyClientCacheDBFlagsResp_t", kUnknown, nullptr, nullptr},
    {0x0D000154, "ZKA_GET_COPY_PROPERTIES_REQ", "GetCopyProperties", kReq, "ZKA_GetCopyPropertiesReq_t", 11, 0x0D000155, "ZKA_GetCopyPropertiesResp_t", kUnknown, nullptr, nullptr},
    {0x0D000158, "ZKA_LIST_AFILEID_BY_APPID_REQ", "listAfileIdByAppId", kReq, "ZKA_ListAfileIdByAppIdReq_t", 13, 0x0D000159, "ZKA_ListAfileIdByAppIdResp_t", kUnknown, nullptr, nullptr},
    {0x0D00015A, "ZKA_GET_REPLICATION_DATAPATH_INFO_REQ", "GetReplicationDataPathInfo", kReq, "ZKA_GetReplicationDataPathInfoReq_t", 10, 0x0D00015B, "ZKA_GetReplicationDataPathInfoResp_t", kUnknown, nullptr, nullptr},
    {0x0D00015C, "ZKA_GET_WBA_BACKUPTIME_BY_CLIENTID_REQ", "getWBABackupTimeByClientId", kReq, "ZKA_GetWBABackupTimeByClientIdReq_t", 13, 0x0D00015D, "ZKA_GetWBABackupTimeByClientIdResp_t", kUnknown, nullptr, nullptr},
    {0x0D00015E, "ZKA_GET_OLDEST_AFILE_BY_APP_REQ", "getOldestAfileByApp", kReq, "ZKA_GetOldestAfileByAppReq_t", 13, 0x0D00015F, "ZKA_GetOldestAfileByAppResp_t", kUnknown, nullptr, nullptr},
    {0x0D000160, "ZKA_DELETE_ARCHIVE_FILES_REQ", "deleteArchivefiles", kReq, "ZKA_DeleteArchiveFilesReq_t", 8, 0x0D000161, "ZKA_DeleteArchiveFilesResp_t", kUnknown, nullptr, nullptr},
    {0x0D000162, "ZKA_SET_DDB_RECOVER_STATS_REQ", "setDDBRecoveryStats", kReq, "ZKA_SetDDBRecoveryStatsReq_t", 17, 0x0D000163, "ZKA_SetDDBRecoveryStatsResp_t", kUnknown, nullptr, nullptr},
    {0x0D000164, "ZKA_GET_PIPELINEINFO90_REQ", "getPipelineInfo", kReq, "ZKA_GetPipelineInfo90Req_t", 10, 0x0D000165, "ZKA_GetPipelineInfo90Resp_t", kUnknown, nullptr, nullptr},
    {0x0D000166, "ZKA_LIST_DDB_FOR_ARCHIVE_REQ", "ListDDBForArchive", kReq, "ZKA_ListDDBForArchiveReq_t", 17, 0x0D000167, "ZKA_ListDDBForArchiveResp_t", kUnknown, nullptr, nullptr},
    {0x0D000168, "ZKA_INVALIDATE_ARCH_FILES_BY_JOB_REQ", "invalidateArchFilesByJob", kReq, "ZKA_InvalidateArchFilesByJobReq_t", 8, 0x0D000169, "ZKA_InvalidateArchFilesByJobResp_t", kUnknown, nullptr, nullptr},
    {0x0D00016A, "ZKA_LIST_SILO_CHUNK_REQ", "listSiloChunk", kReq, "ZKA_ListSiloChunkReq_t", 17, 0x0D00016B, "(block)", kUnknown, nullptr, nullptr},
    {0x0D00016C, "ZKA_GET_INDEX_MEDIA_AGENT_FOR_JOB_REQ", "getIndexMediaAgentForJob", kReq, "ZKA_GetIndexMediaAgentForJobReq_t", 10, 0x0D00016D, "ZKA_GetIndexMediaAgentForJobResp_t", kUnknown, nullptr, nullptr},
    {0x0D00016E, "ZKA_GET_RESTORE_MEDIAAGENT_REQ", "getRestoreMediaAgent", kReq, "ZKA_GetRestoreMediaAgentReq_t", 10, 0x0D00016F, "ZKA_GetRestoreMediaAgentResp_t", kUnknown, nullptr, nullptr},
    {0x0D000173, "ZKA_GET_CHUNK_LIST_BY_JOB_REQ", "getChunkListByJob", kReq, "ZKA_GetChunkListByJobReq_t", 13, 0x0D000174, "ZKA_GetChunkListByJobResp_t", kUnknown, nullptr, nullptr},
    {0x0D000175, "ZKA_GET_ARCHFILELIST_FOR_JOB_LIST_RESP", "getArchFileListForJobList", kReq, "ZKA_GetArchFileListForJobListReq_t", 13, 0x0D000176, "ZKA_GetArchFileListForJobListResp_t", kUnknown, nullptr, nullptr},
    {0x0D000177, "ZKA_SET_CONTENT_INDEXING_STATS_100_REQ", "updateContentIndexingStats", kReq, "ZKA_SetContentIndexingStats100Req_t", 23, 0x0D000178, "ZKA_SetContentIndexingStats100Resp_t", kUnknown, nullptr, nullptr},
    {0x0D000179, "ZKA_SET_DDB_RECOVER_SUBSTORESTATS_REQ", "setDDBRecoveryStatsForSubStores", kReq, "ZKA_SetDDBRecoverySubStoreStatsReq_t", 17, 0x0D00017A, "ZKA_SetDDBRecoverySubStoreStatsResp_t", kUnknown, nullptr, nullptr},
    {0x0D00017B, "ZKA_GET_AFILELIST_BYNAMEPATTERN_100_REQ", "getArchFileListByNamePattern", kReq, "ZKA_GetAFileListByNamePattern100Req_t", 8, 0x0D00017C, "ZKA_GetAFileListByNamePattern100Resp_t", kUnknown, nullptr, nullptr},
    {0x0D00017D, "ZKA_GET_ALL_RESTORE_MEDIAAGENTS_REQ", "getAllRestoreMediaAgents", kReq, "ZKA_GetAllRestoreMediaAgentsReq_t", 10, 0x0D00017E, "ZKA_GetAllRestoreMediaAgentsResp_t", kUnknown, nullptr, nullptr},
    {0x0D00017F, "ZKA_CLOSE_CHUNK_100_REQ", "closeChunk", kReq, "ZKA_CloseChunk100Req_t", 9, 0x0D00001A, "ZKA_CloseChunkResp_t", kUnknown, nullptr, nullptr},
    {0x0D000180, "ZKA_CONVERT_COPYIDTOPREC_REQ", "getAGCPrecFromAGCId", kInline, "ZKA_ConvertCopyIdToPrecReq_t", 4, 0x0D000181, "ZKA_ConvertCopyIdToPrecResp_t", sizeof(ZKA_ConvertCopyIdToPrecReq_t), &answerConvertCopyIdToPrec, &replyBadParameter<ZKA_ConvertCopyIdToPrecResp_t, &ZKA_ConvertCopyIdToPrecResp_t::status>},
    {0x0D000182, "ZKA_GET_OLDEST_AFILE_APPID_LIST_REQ", "getOldestAfileAppIdList", kReq, "ZKA_GetOldestAfileAppIdListReq_t", 11, 0x0D000183, "ZKA_GetOldestAfileAppIdListResp_t", kUnknown, nullptr, nullptr},
    {0x0D000184, "ZKA_GET_CLOSECHUNKINFO_100_REQ", "getCloseChunkInfo", kReq, "ZKA_CloseChunk100Req_t", 9, 0x0D0000A2, "ZKA_CloseChunkInfoResp_t", kUnknown, nullptr, nullptr},
    {0x0D000185, "ZKA_GET_UNMATERIALIZED_SNAP_JOBS_IN_CYCLE_100_REQ", "getUnMaterializedSnaps", kReq, "ZKA_GetUnMaterializedSnapsReq_t", 11, 0x0D000186, "ZKA_GetUnMaterializedSnapsResp_t", kUnknown, nullptr, nullptr},
    {0x0D000187, "ZKA_SET_CONTENT_INDEXING_STATS_100_REQ", "updateFLAIndexingStats", kReq, "ZKA_SetContentIndexingStats100Req_t", 23, 0x0D000188, "ZKA_SetContentIndexingStats100Resp_t", kUnknown, nullptr, nullptr},
    {0x0D000189, "ZKA_GET_CONTENT_INDEXING_AGEDFILES_REQ", "getContentIndexingAgedFiles", kReq, "ZKA_GetContentIndexingAgedFilesReq_t", 23, 0x0D00018A, "ZKA_GetContentIndexingAgedFilesResp_t", kUnknown, nullptr, nullptr},
    {0x0D000194, "ZKA_GET_STREAMARRAY_FROM_ARCHFILE_REQ", "getStreamArrayFromArchFile", kReq, "ZKA_getStreamArrayFromArchFileReq_t", 10, 0x0D000195, "ZKA_getStreamArrayFromArchFileResp_t", kUnknown, nullptr, nullptr},
    {0x0D000196, "ZKA_CREATE_ARCHIVEFILE_REQ100", "createArchFile", kReq, "ZKA_CreateArchiveFileReq100_t", 8, 0x0D0000ED, "ZKA_CreateArchiveFileResp_t", kUnknown, nullptr, nullptr},
    {0x0D000197, "ZKA_CLOSE_CHUNK_110_REQ", "closeChunk", kReq, "ZKA_CloseChunk110Req_t", 9, 0x0D00001A, "ZKA_CloseChunkResp_t", kUnknown, nullptr, nullptr},
    {0x0D000198, "ZKA_GET_CLOSECHUNKINFO_110_REQ", "getCloseChunkInfo", kReq, "ZKA_CloseChunk110Req_t", 9, 0x0D0000A2, "ZKA_CloseChunkInfoResp_t", kUnknown, nullptr, nullptr},
    {0x0D000199, "ZKA_GET_BACKUP_FOR_INSTANCEANDCOPY_REQ", "getLastSuccessfulBackupJobForInstanceAndCopy", kReq, "ZKA_GetBackupForInstanceAndCopyReq_t", 13, 0x0D00019A, "ZKA_GetBackupForInstanceAndCopyResp_t", kUnknown, nullptr, nullptr},
    {0x0D00019B, "ZKA_GET_RESTORE_MEDIAAGENT_110_REQ", "getRestoreMediaAgent", kReq, "ZKA_GetRestoreMediaAgentReq110_t", 10, 0x0D00016F, "ZKA_GetRestoreMediaAgentResp_t", kUnknown, nullptr, nullptr},
    {0x0D00019C, "ZKA_SET_CONTENT_INDEXING_STATS_110_REQ", "updateContentIndexingStats", kReq, "ZKA_SetContentIndexingStats110Req_t", 23, 0x0D00019D, "ZKA_SetContentIndexingStats110Resp_t", kUnknown, nullptr, nullptr},
    {0x0D00019E, "ZKA_GET_SECONDARY_CONTENTINDXING_REQ", "getSecondaryContentIndexingInfo", kReq, "ZKA_SecondaryContentIndexingReq_t", 23, 0x0D00019F, "ZKA_SecondaryContentIndexingResp_t", kUnknown, nullptr, nullptr},
    {0x0D0001A0, "ZKA_UPDT_SECONDARY_CONTENTINDXING_REQ", "updateSecondaryContentIndexingInfo", kReq, "ZKA_SecondaryContentIndexingUpdateReq_t", 23, 0x0D0001A1, "ZKA_SecondaryContentIndexingUpdateResp_t", kUnknown, nullptr, nullptr},
    {0x0D0001A2, "ZKA_GET_AFILELIST_FOR_INSTANCE_REQ", "getArchFileListForInstance", kReq, "ZKA_GetAfileListForInstanceReq_t", 13, 0x0D0001A3, "ZKA_GetAfileListForInstanceResp_t", kUnknown, nullptr, nullptr},
    {0x0D0001A4, "ZKA_EXCHANGE_KEY_INFO_REQ", "exchangeKeyInfo", kReq, "ZKA_ExchangeKeyInfoReq_t", 7, 0x0D0001A5, "ZKA_ExchangeKeyInfoResp_t", kUnknown, nullptr, nullptr},
    {0x0D0001A6, "ZKA_GET_AFILE_LIST_110_REQ", "getAfileList", kReq, "ZKA_GetAfileList110Req_t", 11, 0x0D000102, "ZKA_GetAfileListResp_t", kUnknown, nullptr, nullptr},
    {0x0D0001A7, "ZKA_GET_AFILELIST_FOR_JOB_BY_AFNAME_REQ", "getArchFileListForJobByAFName", kReq, "ZKA_GetAfileByName80Req_t", 13, 0x0D0001A8, "ZKA_GetAfileListforJobByAFNameResp_t", kUnknown, nullptr, nullptr},
    {0x0D0001AB, "ZKA_GET_MYSQL_LOGARCHFILE_LIST_BY_TIME_REQ", "getMySQLLogArchFileListByTime", kReq, "ZKA_GetMySQLLogArchFileListByTimeReq_t", 13, 0x0D0001AC, "ZKA_GetMySQLLogArchFileListByTimeResp_t", kUnknown, nullptr, nullptr},
    {0x0D0001AD, "ZKA_GET_NEWCHUNKID110_REQ", "getNewChunkId", kReq, "ZKA_GetNewChunkId110Req_t", 9, 0x0D0001AE, "ZKA_GetNewChunkId110Resp_t", kUnknown, nullptr, nullptr},
    {0x0D0001AF, "ZKA_GET_CHUNKCOMMITSTATUS110_REQ", "getChunkCommitInfo", kReq, "ZKA_ChunkCommitStatus110Req_t", 9, 0x0D0001B0, "ZKA_ChunkCommitStatus110Resp_t", kUnknown, nullptr, nullptr},
    {0x0D0001B1, "ZKA_SET_CONTENT_INDEXING_STATS_111_REQ", "updateContentIndexingStats", kReq, "ZKA_SetContentIndexingStats111Req_t", 23, 0x0D0001B2, "ZKA_SetContentIndexingStats111Resp_t", kUnknown, nullptr, nullptr},
    {0x0D0001B3, "ZKA_SPACERECLAMATIONAFPOPULATE_REQ", "populateSpaceReclamationArchFiles", kReq, "ZKA_SpaceReclamationAFPopulateReq_t", 9, 0x0D0001B4, "ZKA_SpaceReclamationAFPopulateResp_t", kUnknown, nullptr, nullptr},
    {0x0D0001B5, "ZKA_GET_ANALYTICS_DATA_REQ", "getAnalyticsDataInfo", kReq, "ZKNewAnalyticsDataReq_t", 23, 0x0D0001B6, "ZKNewAnalyticsDataResp_t", kUnknown, nullptr, nullptr},
    {0x0D0001B7, "ZKA_SET_ANALYTICS_DATA_REQ", "setAnalyticsVMInfo", kReq, "ZKNewAnalyticsDataResp_t", 23, 0x0D0001B8, "ZKNewAnalyticsDataStatus_t", kUnknown, nullptr, nullptr},
    {0x0D0001B9, "ZKA_ANALYTICS_DATA_STATUS_REQ", "updateAnalyticsStatus", kReq, "ZKNewAnalyticsReportStatus_t", 23, 0x0D0001BA, "ZKNewAnalyticsDataStatus_t", kUnknown, nullptr, nullptr},
    {0x0D0001BB, "ZKA_GET_COPY_APP_REGION_MAP_REQ", "getCopyAppRegionMap", kReq, "ZKA_GetCopyAppRegionMapReq_t", 11, 0x0D0001BC, "ZKA_GetCopyAppRegionMapResp_t", kUnknown, nullptr, nullptr},
    {0x0D0001BD, "ZKA_CREATE_ARCHIVEFILE_REQ110", "createArchFile", kReq, "ZKA_CreateArchiveFileReq110_t", 8, 0x0D0001BE, "ZKA_CreateArchiveFileResp110_t", kUnknown, nullptr, nullptr},
    {0x0D0001BF, "ZKA_GET_CLOUD_LAPTOP_BACKUPINFO_REQ", "getCloudLaptopBackupInfoReq", kReq, "ZKA_GetCloudLaptopBackupInfoReq_t", 10, 0x0D0001C0, "ZKA_GetCloudLaptopBackupInfoResp_t", kUnknown, nullptr, nullptr},
    {0x0D0001C1, "ZKA_GET_AFILELISTFORSAP110_REQ", "getArchFileListForSAP", kReq, "ZKA_GetAfileListForSAP110Req_t", 13, 0x0D0000DD, "ZKA_GetAfileListForSAP61Resp_t", kUnknown, nullptr, nullptr},
    {0x0D0001C2, "ZKA_GET_ZKPWD_V5_ENC_KEY_REQ", "getZkPwdV5EncKey", kReq, "ZKA_GetZkPwdV5EncKeyReq_t", 7, 0x0D0001C3, "ZKA_GetZkPwdV5EncKeyResp_t", kUnknown, nullptr, nullptr},
    {0x0D0001C4, "ZKA_FORGET_ENC_KEYS_REQ", "forgetEncKeys", kReq, "ZKA_ForgetEncKeysReq_t", 7, 0x0D0001C5, nullptr, kUnknown, nullptr, nullptr},
    {0x0D0001C6, "ZKA_GET_MEDIAAGENT110_REQ", "handleGetMediaAgentReq", kReq, "ZKA_GetMediaAgent110Req_t", 10, 0x0D000026, "ZKA_GetMediaAgentResp_t", kUnknown, nullptr, nullptr},
    {0x0D0001C9, "ZKA_CHECK_JOB_ISVALID_FOR_SNAPTOTAPE_REQ", "checkJobIsValidForSnapToTape", kReq, "ZKA_CheckJobIsValidForSnapToTapeReq_t", 23, 0x0D0001CA, "ZKA_CheckJobIsValidForSnapToTapeResp_t", kUnknown, nullptr, nullptr},
    {0x0D0001CB, "ZKA_ARE_ALL_SNAPS_IN_PREVIOUS_SP_MATERIALIZED_REQ", "areAllSnapsInPreviousSPMaterialized", kReq, "ZKA_AreAllSnapsInPreviousSPMaterializedReq_t", 23, 0x0D0001F4, "ZKA_AreAllSnapsInPreviousSPMaterializedResp_t", kUnknown, nullptr, nullptr},
    {0x0D0001F5, "ZKA_GET_SUBCLIENT_MOUNTPATH_LIST_REQ", "getSubclientMountpathList", kReq, "ZKA_GetSubclientMountpathListReq_t", 10, 0x0D0001F6, "ZKA_GetSubclientMountpathListResp_t", kUnknown, nullptr, nullptr},
    {0x0D0001F7, "ZKA_GET_PIPELINEINFO110_REQ", "getPipelineInfo", kReq, "ZKA_GetPipelineInfo110Req_t", 10, 0x0D0001F8, "ZKA_GetPipelineInfo110Resp_t", kUnknown, nullptr, nullptr},
    {0x0D0001F9, "ZKA_GET_CLOUD_LAPTOP_BACKUPINFO110_REQ", "getCloudLaptopBackupInfoReq", kReq, "ZKA_GetCloudLaptopBackupInfo110Req_t", 10, 0x0D0001FA, "ZKA_GetCloudLaptopBackupInfo110Resp_t", kUnknown, nullptr, nullptr},
    {0x0D0001FB, "ZKA_GET_CLOUD_SNAPS_REQ", "getArchCloudSnaps", kReq, "ZKA_ArchViewCloudSnapsReq_t", 23, 0x0D0001FC, "ZKA_ArchViewCloudSnapsResp_t", kUnknown, nullptr, nullptr},
    {0x0D0001FD, "ZKA_GET_AFILELISTFORSAP110V2_REQ", "getArchFileListForSAP", kReq, "ZKA_GetAfileListForSAP110V2Req_t", 13, 0x0D0001FE, "ZKA_GetAfileListForSAP110V2Resp_t", kUnknown, nullptr, nullptr},
    {0x0D000201, "ZKA_GET_AFILE_ENC_KEY_110_REQ", "getArchFileEncKey", kReq, "ZKA_GetAfileEncKey110Req_t", 7, 0x0D000202, "ZKA_GetAfileEncKey110Resp_t", kUnknown, nullptr, nullptr},
    {0x0D000203, "ZKA_SET_ARCHGROUP_BY_SUBCLIENT_PROPERTY_REQ", "setArchGroupBySubClientProperty", kReq, "ZKA_SetArchGroupBySubClientPropertyReq_t", 11, 0x0D000204, "ZKA_SetArchGroupBySubClientPropertyResp_t", kUnknown, nullptr, nullptr},
    {0x0D000205, "ZKA_DELETE_ARCHIVE_FILES_FOR_ORACLE_REQ", "deleteAfilesByCrossCheck", kReq, "ZKA_DeleteArchiveFilesForOracleReq_t", 8, 0x0D000206, "ZKA_DeleteArchiveFilesForOracleResp_t", kUnknown, nullptr, nullptr},
    {0x20000368, "ZKA_GET_CHUNK70_REQ", "getChunk", kReq, "ZKA_GetChunkReq70_t", 11, 0x20000369, "ZKA_GetChunkResp70_t", kUnknown, nullptr, nullptr},
    {0x2000036A, "ZKA_GET_NEXTCHUNK70_REQ", "getNextChunk", kReq, "ZKA_GetNextChunkReq70_t", 11, 0x20000369, "ZKA_GetChunkResp70_t", kUnknown, nullptr, nullptr},
    {0x20000445, "ZKA_GET_CHUNK100_REQ", "getChunk", kReq, "ZKA_GetChunkReq100_t", 11, 0x20000453, "ZKA_GetChunkResp100_t", kUnknown, nullptr, nullptr},
    {0x20000454, "ZKA_GET_NEXTCHUNK100_REQ", "getNextChunk", kReq, "ZKA_GetNextChunkReq100_t", 11, 0x20000453, "ZKA_GetChunkResp100_t", kUnknown, nullptr, nullptr},
};

constexpr bool inCodeOrder() {
    for (size_t i = 1; i < std::size(kRows); ++i)
        if (kRows[i - 1].code >= kRows[i].code) return false;
    return true;
}

static_assert(std::size(kRows) == 173);
static_assert(inCodeOrder());

const MessageTable kTable{kRows};

}  // namespace

const MessageRow* MessageTable::find(uint64_t code) const {
    auto it = std::lower_bound(rows.begin(), rows.end(), code,
                               [](const MessageRow& row, uint64_t c) { return row.code < c; });
    return it != rows.end() && it->code == code ? &*it : nullptr;
}

const MessageTable& messageTable() { return kTable; }
