// The request codes of the archive-file copy, volume and unique file id
// requests.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/ArgumentFillers.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/common/CommonMsgs.h"

namespace {

// A volume whose request cannot be read is answered as in use, so that the
// peer never takes it for free.
void replyVolumeInUse(ArchiveManagerHX& hx, const MessageRow& row) {
    ZKA_CheckVolumeForAfilesResp_t reply;
    reply.status = amhx::kStatusBadParameter;
    reply.inUse = 1;
    hx.sendReply(row.replyCode, &reply, sizeof(reply));
}

const MessageBindingRegistrar bindings{
    {.code = 0x0D000027,
     .requestSize = RequestFields::bytesFor(4),
     .call = &callWithArguments<CheckAfileCopyExistsArgs_t, CheckAfileCopyExistsRet_t, &fillCheckAfileCopyExists,
                                &ArchiveManagerHX::checkAfileCopyExists>,
     .badRequest = &replyBadParameter<ZKA_CheckAfileCopyExistsResp_t, &ZKA_CheckAfileCopyExistsResp_t::dbResult>},
    {.code = 0x0D00005D,
     .call = &callWithNothing<&ArchiveManagerHX::getUniqueFileIDForRapidex>},
    {.code = 0x0D00005F,
     .requestSize = RequestFields::bytesFor(1),
     .call = &callWithArguments<CheckVolumeForAfilesArgsHX_t, CheckVolumeForAfilesRetHX_t, &fillCheckVolumeForAfiles,
                                &ArchiveManagerHX::checkVolumeForAfiles>,
     .badRequest = &replyVolumeInUse},
};

}  // namespace
