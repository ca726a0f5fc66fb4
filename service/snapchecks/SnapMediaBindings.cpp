// The request codes of the snapshot-to-media checks: a job's validity for
// backup copy and the earlier policies' materialisation of a subclient.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/snapchecks/PreviousPolicySnapsMsgs.h"
#include "service/snapchecks/SnapToMediaMsgs.h"

namespace {

using SnapToTape = int (ArchiveManagerHX::*)(ZKA_CheckJobIsValidForSnapToTapeReq_t*);
using PreviousPolicySnaps = int (ArchiveManagerHX::*)(ZKA_AreAllSnapsInPreviousSPMaterializedReq_t*);

// Status 34 with an empty policy name, never a null one.
void replyBadPreviousPolicySnaps(ArchiveManagerHX& hx, const MessageRow& row) {
    char empty[] = "";
    ZKA_AreAllSnapsInPreviousSPMaterializedResp_t reply;
    reply.pendingArchGroup = empty;
    reply.status = amhx::kStatusBadParameter;
    hx.sendReply(row.replyCode, &reply, sizeof reply);
}

const MessageBindingRegistrar bindings{
    {.code = 0x0D0001C9,
     .requestSize = sizeof(ZKA_CheckJobIsValidForSnapToTapeReq_t),
     .call = &callWithRequest<ZKA_CheckJobIsValidForSnapToTapeReq_t,
                              static_cast<SnapToTape>(&ArchiveManagerHX::checkJobIsValidForSnapToTape)>,
     .badRequest = &replyBadParameter<ZKA_CheckJobIsValidForSnapToTapeResp_t,
                                      &ZKA_CheckJobIsValidForSnapToTapeResp_t::status>},
    {.code = 0x0D0001CB,
     .requestSize = sizeof(ZKA_AreAllSnapsInPreviousSPMaterializedReq_t),
     .call = &callWithRequest<ZKA_AreAllSnapsInPreviousSPMaterializedReq_t,
                              static_cast<PreviousPolicySnaps>(&ArchiveManagerHX::areAllSnapsInPreviousSPMaterialized)>,
     .badRequest = &replyBadPreviousPolicySnaps},
};

}  // namespace
