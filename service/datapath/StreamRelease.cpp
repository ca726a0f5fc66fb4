// The end of a backup stream: the stream of a media group goes back to the
// job's free streams.
#include "Db/Tbl/archStream.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "platform/db/DBResult.h"
#include "platform/mm/ZKMMDBmediaGroupInfo.h"
#include "service/datapath/StreamAllocation.h"
#include "service/datapath/StreamMsgs.h"

namespace {
constexpr const char* kTag = "AMHX::freeAllocatedStream";
}  // namespace

int ArchiveManagerHX::releaseStream(ReleaseStreamArgs_t* args, ReleaseStreamRet_t*) {
    ZKA_ReleaseStreamResp_t reply;
    const auto mediaGroupId = static_cast<unsigned long>(args->mediaGroupId);
    // The first stream of the media group names the copy and stream to give back.
    ArchStream streams(nullptr);
    streams.setIsolationType(4);
    streams.setWhere("mediaGroupId = %lld", amhx::idValue(args->mediaGroupId));
    streams.setTop(1);  // in the family's order: the lowest copy, then the lowest stream
    const int rc = getOneRow(&streams, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().DebugJob(kTag, args->jobId, "Error retrievting archStream table for mediaGroupId [%lu]: %s", mediaGroupId,
                       streams.getErrorStr(rc));
        reply.status = rc;
        sendRequestReply(&reply, sizeof(reply));
        return rc;
    }
    const ArchStream_t stream = *streams.getDataPtr();
    ZKMMDBmediaGroupInfo mediaGroups;
    int marked = 0;
    {
        ZkCriticalSectionLock lock(&amhx::datapath::streamAllocationLock());
        // The job as the reservations keep it: its 32-bit id widened with its
        // sign, or the whole word, which names no reservation, when too wide.
        marked = mediaGroups.setStreamInUse(amhx::idValue(static_cast<uint64_t>(args->jobId)),
                                            stream.archGroupCopyId, stream.stream, false);
    }
    if (marked != 0) {
        log().DebugJob(kTag, args->jobId,
                       "Failed to set stream not in use for mediaGroupId [%lu] stream [%d] of archGroup [%d] copy [%d]",
                       mediaGroupId, stream.stream, stream.archGroupId, stream.archGroupCopyId);
        reply.status = marked;  // the stream is still taken: the peer must not read the release as done
        sendRequestReply(&reply, sizeof(reply));
        if (const auto job = amhx::column32(args->jobId)) logResourceReservation(*job);
        return marked;
    }
    log().DebugJob(kTag, args->jobId,
                   "Set stream not in use for mediaGroupId [%lu] stream [%d] of archGroup [%d] copy [%d]",
                   mediaGroupId, stream.stream, stream.archGroupId, stream.archGroupCopyId);
    if (const int sent = sendRequestReply(&reply, sizeof(reply)); sent != 1)
        log().DebugJob(kTag, args->jobId, "Error sending response: [%d]", sent);
    return 0;
}
