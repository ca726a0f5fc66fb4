// The three archive file deletion requests that go through the common
// deletion routine: one file, a list, and a list after a permission check.
#include <vector>

#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/Status.h"
#include "service/archfiledeletion/ArchFileKeyList.h"
#include "service/archfiledeletion/DeletePermission.h"
#include "service/archfiledeletion/DeletionMsgs.h"

namespace {
constexpr long long kDeletionFlags = 0x800000;
constexpr const char* kListTag = "AMHX::deleteArchivefiles";

// The requester sees just success or kStatusFailed; the exact code goes back through the return
// value of the deletion methods.
int replyStatus(int result) { return result == 0 ? 0 : amhx::kStatusFailed; }

// Deletes the keys and logs the outcome as the list deletions do.
int deleteListed(ArchiveManagerHX& hx, std::vector<ArchFileKey_t>& keys) {
    const int rc = hx.deleteArchiveFiles(keys, kDeletionFlags, nullptr);
    if (rc != 0)
        hx.log().Debug(kListTag, "AMHX::deleteArchivefiles(): Failed to delete archive files");
    else if (ArchiveManagerHX::diagnosticLogging > 0)
        hx.log().Debug(kListTag, "AMHX::deleteArchivefiles(): Deleted archive files");
    return rc;
}

void logUnreadableList(ArchiveManagerHX& hx, uint32_t count) {
    hx.log().Debug(kListTag, "Refused a list of [%u] archive files: entries missing or an id out of range", count);
}

int replyList(ArchiveManagerHX& hx, int status) {
    ZKA_DeleteArchiveFilesResp_t reply;
    reply.status = status;
    return hx.sendRequestReply(&reply, sizeof(reply));
}
}  // namespace

// Deletes one file by handing the common routine a list of one key. The second parameter is left
// unwritten: the outcome goes back as the return value and, unless the call is in-process, in a
// reply too.
int ArchiveManagerHX::deleteAfile(DeleteAfileArgsHX_t* args, DeleteAfileRetHX_t*) {
    constexpr const char* kTag = "AMHX::deleteAfile";
    // Starting from failure means that ids which do not fit skip the deletion and still report
    // kStatusFailed.
    int rc = amhx::kStatusFailed;
    if (const auto ids = amhx::columns32(args->archFileId, args->quadrelId)) {
        std::vector<ArchFileKey_t> keys{{(*ids)[0], (*ids)[1]}};
        rc = deleteArchiveFiles(keys, kDeletionFlags, nullptr);
        if (rc == 0 && diagnosticLogging > 0)
            log().Debug(kTag, "AMHX::deleteAfile(): Deleted archive file [%ld]", static_cast<long>(args->archFileId));
    } else {
        log().Debug(kTag, "Refused archive file [%llu] quadrel [%llu]: an id out of range",
                    static_cast<unsigned long long>(args->archFileId), static_cast<unsigned long long>(args->quadrelId));
    }
    // An in-process call ends before a reply is built, so its caller has only the return value to
    // go by.
    if (inProcess()) return rc;
    ZKA_DeleteAfileResp_t reply;
    reply.status = replyStatus(rc);
    sendRequestReply(&reply, sizeof(reply));
    return rc;
}

// The list is converted in full before the deletion starts, so one unreadable entry keeps all the
// others from being deleted too. A reply is sent on both paths, and the outcome of sending it is
// not returned.
int ArchiveManagerHX::deleteArchivefiles(ZKA_DeleteArchiveFilesReq_t* req) {
    auto keys = amhx::archfiledeletion::archFileKeysOf(req->afiles, req->count);
    if (!keys) {
        logUnreadableList(*this, req->count);
        replyList(*this, 2);
        return amhx::kStatusFailed;
    }
    const int rc = deleteListed(*this, *keys);
    replyList(*this, replyStatus(rc));
    return rc;
}

int ArchiveManagerHX::deleteAfilesByCrossCheck(ZKA_DeleteArchiveFilesForOracleReq_t* req) {
    // The keys are made first because checkDeletePermission needs them in narrowed form to look up
    // the owner of each file.
    auto keys = amhx::archfiledeletion::archFileKeysOf(req->afiles, req->count);
    if (!keys) {
        logUnreadableList(*this, req->count);
        replyList(*this, 2);
        return amhx::kStatusFailed;
    }
    if (req->token && *req->token) {
        // A refusal is replied and returned unchanged, unlike a deletion error, which replyStatus
        // turns into kStatusFailed. A status such as 364 therefore reaches the requester.
        if (const int refused = amhx::archfiledeletion::checkDeletePermission(m_event, *req, *keys)) {
            replyList(*this, refused);
            return refused;
        }
    }
    const int rc = deleteListed(*this, *keys);
    replyList(*this, replyStatus(rc));
    return rc;
}
