// Invalidation of listed archive files of a job, for a peer.
#include <string>

#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "service/archfiledeletion/DeletionMsgs.h"

namespace {
constexpr const char* kTag = "AMHX::invalidateArchFilesByJob";

// The ids as signed decimals separated by commas, without blanks.
std::string joinedIds(const uint64_t* ids, uint32_t count) {
    std::string text;
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += std::to_string(static_cast<long>(ids[i]));
    }
    return text;
}
}  // namespace

int ArchiveManagerHX::invalidateArchFilesByJob(ZKA_InvalidateArchFilesByJobReq_t* req) {
    const auto jobId = static_cast<long long>(req->jobId);
    ZKA_InvalidateArchFilesByJobResp_t reply;
    if (req->count > 0 && !req->afiles) {
        log().DebugJob(kTag, jobId, "Refused a list of [%u] archive files without entries", req->count);
        reply.status = amhx::kStatusFailed;
        return sendRequestReply(&reply, sizeof(reply));
    }
    const std::string ids = joinedIds(req->afiles, req->count);
    // A job or deployment too wide for its column has no archive files to invalidate.
    const auto job = amhx::columns32(req->jobId, req->quadrelId);
    const int rc =
        job ? markArchFilesForJobInvalid((*job)[0], (*job)[1], 0, false, nullptr, ids, 0) : amhx::kStatusFailed;
    if (rc != 0) {
        log().DebugJob(kTag, jobId, "Failed to invalidate archive file [%s]", ids.c_str());
        reply.status = amhx::kStatusFailed;
    } else {
        log().DebugJob(kTag, jobId, "Archive file [%s] have been invalidated successfully", ids.c_str());
    }
    return sendRequestReply(&reply, sizeof(reply));
}
