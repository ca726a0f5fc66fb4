// The request codes of the snapshot-to-media checks: a job's validity for
// backup copy and the earlier policies' materialisation of a subclient.
#include "frame/dispatch/MessageBinding.h"
#include "service/snapchecks/SnapToMediaMsgs.h"

namespace {

using SnapToTape = int (ArchiveManagerHX::*)(ZKA_CheckJobIsValidForSnapToTapeReq_t*);

const MessageBindingRegistrar bindings{
    {.code = 0x0D0001C9,
     .replyCode = 0x0D0001CA,
     .requestSize = sizeof(ZKA_CheckJobIsValidForSnapToTapeReq_t),
     .call = &callWithRequest<ZKA_CheckJobIsValidForSnapToTapeReq_t,
                              static_cast<SnapToTape>(&ArchiveManagerHX::checkJobIsValidForSnapToTape)>,
     .badRequest = &replyBadParameter<ZKA_CheckJobIsValidForSnapToTapeResp_t,
                                      &ZKA_CheckJobIsValidForSnapToTapeResp_t::status>},
};

}  // namespace
