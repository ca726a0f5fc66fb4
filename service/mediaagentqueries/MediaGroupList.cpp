// The streams of a policy copy with their media groups.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Db/Tbl/archStream.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RowVisit.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/mediaagentqueries/ResourceQueryMsgs.h"

namespace {

// Gathers the rows of a copy's streams in a vector, then copies them into one allocated block that
// the reply points to. The reply is sent once on each path, and the block is freed after the send.
constexpr const char* kTag = "AMHX::getMediaGroupList";

using amhx::widened;

}  // namespace

int ArchiveManagerHX::getMediaGroupList(ZKA_GetMediaGroupListReq_t* req) {
    ZKA_GetMediaGroupListResp_t reply;
    ArchStream streams(nullptr);
    streams.setIsolationType(amhx::kIsolationNoTran);
    streams.setWhere("archGroupCopyId = %lld", amhx::idValue(req->copyId));
    std::vector<MediaGroupInfoMsg_t> groups;
    int state = 0;
    int rc;
    while ((rc = getNextRow(streams, &state, -1, 0)) == zk::db::DB_OK) {
        const ArchStream_t& s = *streams.getDataPtr();
        groups.push_back({widened(s.archGroupCopyId), widened(s.stream), widened(s.mediaGroupId)});
    }
    // "No data" is the normal end of the loop. Any other result drops the rows gathered so far, so
    // a partial list is not sent.
    if (rc != zk::db::DB_NO_DATA) {
        log().Debug(kTag, "%s", streams.getErrorStr(rc));
        reply.status = amhx::kStatusFailed;
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    // A copy without streams answers an empty list, never an allocation failure.
    if (!groups.empty()) {
        reply.entries = static_cast<MediaGroupInfoMsg_t*>(std::malloc(groups.size() * sizeof(MediaGroupInfoMsg_t)));
        if (!reply.entries) {
            log().Debug(kTag, "Out of memory!");
            reply.status = amhx::kStatusOutOfMemory;
            sendRequestReply(&reply, sizeof(reply));
            return amhx::kStatusOutOfMemory;
        }
        // The entries are plain 64-bit numbers, so they can be copied into raw malloc memory
        // without being constructed first.
        std::copy(groups.begin(), groups.end(), reply.entries);
        reply.count = static_cast<uint32_t>(groups.size());
    }
    reply.status = amhx::kStatusSuccess;
    sendRequestReply(&reply, sizeof(reply));
    // The reply refers to this block until it is sent. For an empty list the pointer is still
    // null, which free accepts.
    std::free(reply.entries);
    return 0;
}
