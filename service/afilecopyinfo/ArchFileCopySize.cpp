// The physical and logical size of one archive-file copy, for a peer.
#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListQueryArgs.h"
#include "frame/records/Status.h"
#include "service/afilecopyinfo/CopyInfoMsgs.h"
#include "service/afilequeries/JobArchFileRecords.h"

// Answers a peer's question about one copy's sizes: the request's ids go into an argument record,
// the overload taking that record looks the sizes up, and one reply carries the outcome. A failed
// lookup answers with a failure status and both sizes at 0, while success leaves status at its
// initial 0.
int ArchiveManagerHX::getArchFileCopySize(ZKA_GetAfileCopySizeReq_t* req) {
    ZKA_GetAfileCopySizeResp_t reply;
    GetAfileCopySizeArgs_t args;
    args.archFileId = req->archFileId;
    args.unread = req->unread;
    args.quadrelId = req->quadrelId;
    args.archCopyId = req->copyId;
    GetAfileCopySizeRet_t sizes;
    const int rc = getArchFileCopySize(&args, &sizes);
    if (rc != 0) {
        reply.status = amhx::kStatusFailed;
        sendRequestReply(&reply, sizeof(reply));
        return rc;
    }
    reply.physicalSize = sizes.physicalSize;
    reply.logicalSize = sizes.logicalSize;
    const int sent = sendRequestReply(&reply, sizeof(reply));
    if (diagnosticLogging > 0)
        log().Debug("AMHX::getArchFileCopySize",
                    "archFileId [%lu] quadrelId [%lu] archCopyId [%lu] has physicalSize [%lld] logicalSize [%lld]",
                    static_cast<unsigned long>(req->archFileId), static_cast<unsigned long>(req->quadrelId),
                    static_cast<unsigned long>(req->copyId), static_cast<long long>(reply.physicalSize),
                    static_cast<long long>(reply.logicalSize));
    // The result of the send, not 0, is what success returns; LoadArchFileSizes takes 1 as its
    // good value. A failed lookup returns the lookup's own code instead.
    return sent;
}
