// The request codes of the archive-file lists of jobs and instances.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/archfiles/AfileByNameMsgs.h"
#include "service/joblistings/JobListingMsgs.h"

namespace {

// A namespace-scope object whose constructor receives the table during static initialization, so
// no handler here has to be registered by a call elsewhere. Each element ties a request code to
// the size of its request struct, the method that takes that struct, and the reply for a bad
// request, which names the status member of the response type. When adding or changing one, keep
// them in step: 0x0D0001A7, for example, uses ZKA_GetAfileByName80Req_t for both size and call,
// and its bad-request reply has the same type that getArchFileListForJobByAFName sends.
const MessageBindingRegistrar bindings{
    {.code = 0x0D000131,
     .requestSize = sizeof(ZKA_GetArchFileListForJobReq_t),
     .call = &callWithRequest<ZKA_GetArchFileListForJobReq_t, &ArchiveManagerHX::getArchFileListForJob>,
     .badRequest = &replyBadParameter<ZKA_GetArchFileListForJobResp_t, &ZKA_GetArchFileListForJobResp_t::status>},
    {.code = 0x0D000137,
     .requestSize = sizeof(ZKA_GetArchFileInfoForSnapJob_Req_t),
     .call = &callWithRequest<ZKA_GetArchFileInfoForSnapJob_Req_t, &ArchiveManagerHX::getArchFileListForSnapJob>,
     .badRequest = &replyBadParameter<ZKA_GetArchFileInfoForSnapJob_Resp_t,
                                      &ZKA_GetArchFileInfoForSnapJob_Resp_t::status>},
    {.code = 0x0D000175,
     .requestSize = sizeof(ZKA_GetArchFileListForJobListReq_t),
     .call = &callWithRequest<ZKA_GetArchFileListForJobListReq_t, &ArchiveManagerHX::getArchFileListForJobList>,
     .badRequest = &replyBadParameter<ZKA_GetArchFileListForJobListResp_t,
                                      &ZKA_GetArchFileListForJobListResp_t::status>},
    {.code = 0x0D0001A2,
     .requestSize = sizeof(ZKA_GetAfileListForInstanceReq_t),
     .call = &callWithRequest<ZKA_GetAfileListForInstanceReq_t, &ArchiveManagerHX::getArchFileListForInstance>,
     .badRequest = &replyBadParameter<ZKA_GetAfileListForInstanceResp_t, &ZKA_GetAfileListForInstanceResp_t::status>},
    {.code = 0x0D0001A7,
     .requestSize = sizeof(ZKA_GetAfileByName80Req_t),
     .call = &callWithRequest<ZKA_GetAfileByName80Req_t, &ArchiveManagerHX::getArchFileListForJobByAFName>,
     .badRequest = &replyBadParameter<ZKA_GetAfileListforJobByAFNameResp_t,
                                      &ZKA_GetAfileListforJobByAFNameResp_t::status>},
};

}  // namespace
