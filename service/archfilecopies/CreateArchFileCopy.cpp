// A media agent's request to record an archive file on a secondary copy: the
// in-process creation, called again 10 to 15 seconds after a failure up to the
// retry bound. A refusal that waiting cannot change (a primary copy, no key
// for the copy) is answered at once.
#include "catalog/access/RetryRule.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "service/archfilecopies/ArchFileCopyMsgs.h"
#include "service/policycreation/ArchFileCopyArgs.h"

namespace {
constexpr const char* kTag = "AMHX::createArchFileCopy";
constexpr int kPrimaryCopy = 16;
}  // namespace

int ArchiveManagerHX::createArchFileCopy(ZKA_CreateAfileCopyReq_t* req) {
    CreateArchFileCopyArgs_t args;
    args.head = {req->quadrelId, req->archGroupId, req->archFileId};
    args.archCopyId = req->archCopyId;
    const auto af = static_cast<unsigned long>(req->archFileId), copy = static_cast<unsigned long>(req->archCopyId);
    const amhx::RetryRule rule = amhx::lockTimeoutRule(&amhx::getArchiveDBMaxRetryTimes);
    ZKA_CreateAfileCopyResp_t reply;
    int bound = -1;  // not read yet
    for (int retryCount = 0;; ++retryCount) {
        const int status = createArchFileCopy(&args, nullptr);
        reply.status = status;
        if (status == amhx::kStatusSuccess) {
            if (retryCount >= 1)
                log().Debug(kTag, "Created archFile [%lu] copy [%lu]. retryCount [%d]", af, copy, retryCount);
            break;
        }
        if (status == amhx::kStatusKeyFailed) {
            log().Debug(kTag, "Failed to get encryption key for archFile [%lu] copy [%lu]. retryCount [%d]", af, copy,
                        retryCount);
            break;
        }
        if (status == kPrimaryCopy) break;  // logged by the creation
        log().Debug(kTag,
                    "A lock request timeout when creating an archive file copy for archFile [%lu] copy [%lu]. "
                    "retryCount [%d]",
                    af, copy, retryCount);
        if (bound < 0) bound = rule.bound();
        rule.pause();  // also after the last attempt, before the failure is answered
        if (retryCount >= bound) break;
    }
    if (sendRequestReply(&reply, sizeof(reply)) != 1) {
        log().Debug(kTag, "Failed to send the reply of the archive file copy creation for archFile [%lu] copy [%lu]",
                    af, copy);
        return amhx::kStatusReplyNotSent;
    }
    return 0;
}
