#pragma once
// How the dispatcher fills the argument record of a request code from the
// request's fields (counted from 1). Fields that a filler does not set keep
// the record's defaults; a null text reads as the empty text.
#include "frame/dispatch/RequestFields.h"
#include "frame/records/InProcessArgs.h"

void fillDeleteAfile(const RequestFields& request, DeleteAfileArgsHX_t& args);               // 0x0D000005
void fillGetChunkMap(const RequestFields& request, GetChunkMapArgsHX_t& args);               // 0x0D00000F
void fillGetPipelineConfig(const RequestFields& request, GetPipelineConfigArgsHX_t& args);   // 0x0D000011
void fillGetArchGroup(const RequestFields& request, GetArchGroupArgsHX_t& args);             // 0x0D00001B
void fillGetDefaultCopy(const RequestFields& request, GetDefaultCopyArgsHX_t& args);         // 0x0D000023
void fillCheckAfileCopyExists(const RequestFields& request, CheckAfileCopyExistsArgs_t& args);  // 0x0D000027
void fillGetAfileDataType(const RequestFields& request, GetAfileDataTypeArgs_t& args);       // 0x0D000029
void fillReleaseStream(const RequestFields& request, ReleaseStreamArgs_t& args);             // 0x0D00002F
void fillGetPipeConfigByClients(const RequestFields& request, GetPipeConfigByClientsArgs_t& args);  // 0x0D000047
void fillListAfileInfo(const RequestFields& request, ListAfileInfoArgsHX_t& args);           // 0x0D00004A
void fillListAfileInfoByName(const RequestFields& request, ListAfileInfoArgsHX_t& args);     // 0x0D000051
void fillSetAfileObjName(const RequestFields& request, SetAfileObjNameArgs_t& args);         // 0x0D000054
void fillGetLastAfileByApp(const RequestFields& request, GetLastAfileByAppArgsHX_t& args);   // 0x0D00005A
void fillGetLastAfileByApp80(const RequestFields& request, GetLastAfileByAppArgsHX_t& args);  // 0x0D00013B
void fillCheckVolumeForAfiles(const RequestFields& request, CheckVolumeForAfilesArgsHX_t& args);  // 0x0D00005F
// 0x0D000075
void fillGetAfileIdByNameDBCopyPrec(const RequestFields& request, GetAfileIdByNameDBCopyPrecArgs_t& args);
void fillGetAfileByTimeCycle(const RequestFields& request, GetAfileByTimeArgsHX_t& args);    // 0x0D000078
void fillGetAfileNameListByJob(const RequestFields& request, GetAfileNameListByJobArgsHX_t& args);  // 0x0D0000C1
