// The request codes of the job and cycle look-ups.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/ArgumentFillers.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/joblookups/JobLookupsMsgs.h"

namespace {

// 0x0D0000C1 reaches its handler as the argument record filled from the request.
void callArchFileNameListByJob(ArchiveManagerHX& hx, const MessageRow&, void* request) {
    // This handler takes an argument record and not the request itself, so it cannot go through
    // callWithRequest like the others. The record is a local that lasts only for the call, which
    // is enough because the handler reads the ids from it before returning.
    GetAfileNameListByJobArgsHX_t args;
    fillGetAfileNameListByJob(RequestFields(request), args);
    hx.getArchFileNameListByJob(&args);
}

// Being a namespace-scope object, this hands its table to the registrar's constructor during
// static initialisation. In the rows that use callWithRequest, the type measured by requestSize
// must be the one the call is instantiated with, and badRequest must name the reply type of the
// same handler. For 0x0D00015C that request type also picks the overload of
// getWBABackupTimeByClientId that takes a request pointer, not the one that fills a vector.
const MessageBindingRegistrar bindings{
    {.code = 0x0D0000C1,
     .requestSize = RequestFields::bytesFor(1) + 4,
     .call = &callArchFileNameListByJob,
     .badRequest = &replyBadParameter<ZKA_GetAfileNameListByJobResp_t, &ZKA_GetAfileNameListByJobResp_t::status>},
    {.code = 0x0D0000D8,
     .requestSize = sizeof(ZKA_GetJobListByAppId60Req_t),
     .call = &callWithRequest<ZKA_GetJobListByAppId60Req_t, &ArchiveManagerHX::getJobListByAppId>,
     .badRequest = &replyBadParameter<ZKA_GetJobListByAppId60Resp_t, &ZKA_GetJobListByAppId60Resp_t::status>},
    {.code = 0x0D0000D6,
     .requestSize = sizeof(ZKA_GetLastAfileOfCycleReq_t),
     .call = &callWithRequest<ZKA_GetLastAfileOfCycleReq_t, &ArchiveManagerHX::getLastAfileOfCycle>,
     .badRequest = &replyBadParameter<ZKA_GetLastAfileOfCycleResp_t, &ZKA_GetLastAfileOfCycleResp_t::status>},
    {.code = 0x0D00012D,
     .requestSize = sizeof(ZKA_GetJobListByInstanceId80Req_t),
     .call = &callWithRequest<ZKA_GetJobListByInstanceId80Req_t, &ArchiveManagerHX::getJobListByInstanceId>,
     .badRequest = &replyBadParameter<ZKA_GetJobListByInstanceId80Resp_t, &ZKA_GetJobListByInstanceId80Resp_t::status>},
    {.code = 0x0D00015C,
     .requestSize = sizeof(ZKA_GetWBABackupTimeByClientIdReq_t),
     .call = &callWithRequest<ZKA_GetWBABackupTimeByClientIdReq_t, &ArchiveManagerHX::getWBABackupTimeByClientId>,
     .badRequest =
         &replyBadParameter<ZKA_GetWBABackupTimeByClientIdResp_t, &ZKA_GetWBABackupTimeByClientIdResp_t::status>},
    {.code = 0x0D00015E,
     .requestSize = sizeof(ZKA_GetOldestAfileByAppReq_t),
     .call = &callWithRequest<ZKA_GetOldestAfileByAppReq_t, &ArchiveManagerHX::getOldestAfileByApp>,
     .badRequest = &replyBadParameter<ZKA_GetOldestAfileByAppResp_t, &ZKA_GetOldestAfileByAppResp_t::status>},
    {.code = 0x0D000199,
     .requestSize = sizeof(ZKA_GetBackupForInstanceAndCopyReq_t),
     .call = &callWithRequest<ZKA_GetBackupForInstanceAndCopyReq_t,
                              &ArchiveManagerHX::getLastSuccessfulBackupJobForInstanceAndCopy>,
     .badRequest =
         &replyBadParameter<ZKA_GetBackupForInstanceAndCopyResp_t, &ZKA_GetBackupForInstanceAndCopyResp_t::status>},
};

}  // namespace
