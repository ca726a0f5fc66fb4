// The chunks of a set of jobs with their media and offsets, for a peer.
#include <new>
#include <vector>

#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListQueryArgs.h"
#include "frame/records/Status.h"
#include "service/afilequeries/ChunkQueryRecords.h"
#include "service/listmessages/ListMsgs.h"

namespace {

// A job or deployment too wide for its column names no job: it lists no
// chunk, never those of the job of its low half.
GetChunkListByJobArgs_t argumentsOf(const ZKA_GetChunkListByJobReq_t& req, int agedOption) {
    GetChunkListByJobArgs_t args;
    // Wide ids are dropped one at a time and the rest still count. With jobs 7 and 4294967303
    // (2^32 + 7) in one deployment, only the first is pushed; cutting the second to 32 bits would
    // have listed job 7 twice.
    for (uint32_t i = 0; i < req.jobCount; ++i) {
        // The result keeps the argument order: element 0 is the deployment, element 1 the job.
        const auto ids = amhx::columns32(req.jobs[i].quadrelId, req.jobs[i].jobId);
        if (!ids) continue;
        ArchiveJobId_t job;
        job.quadrelId = (*ids)[0];
        job.jobId = (*ids)[1];
        args.jobs.push_back(job);
    }
    args.copyPrecedence = req.copyPrecedence;
    // Any negative value selects the deployment's option, not just the default of -1; 0 and
    // positive values are kept as the peer sent them.
    args.includeAgedData = req.includeAgedData < 0 ? agedOption : req.includeAgedData;
    args.dataType = req.dataType;
    args.excludeSystemState = req.excludeSystemState;
    args.excludeInvalidAF = req.excludeInvalidAF;
    return args;
}

ChunkListMsg_t entryOf(const ArchChunkListEl_t& el) {
    ChunkListMsg_t entry;
    entry.archGroupId = el.archGroupId;
    entry.archCopyId = el.archCopyId;
    entry.streamNum = el.streamNum;
    entry.mediaGroupId = el.mediaGroupId;
    entry.mediaId = el.mediaId;
    entry.volumeId = el.volumeId;
    entry.archChunkId = el.archChunkId;
    entry.fileMarkerNo = el.fileMarkerNo;
    entry.version = el.version;
    entry.chunkPhysicalSize = el.chunkPhysicalSize;
    entry.chunkLogicalSize = el.chunkLogicalSize;
    // The wire field has 32 bits. The requested job ids passed columns32 before the query, so they
    // fit it.
    entry.jobId = static_cast<int32_t>(el.jobId);
    entry.quadrelId = el.quadrelId;
    entry.appId = el.appId;
    entry.appType = el.appType;
    entry.dataType = el.dataType;
    entry.archFileId = el.archFileId;
    entry.chunkNumber = el.chunkNumber;
    entry.physicalOffset = el.physicalOffset;
    entry.logicalOffset = el.logicalOffset;
    entry.physicalSize = el.physicalSize;
    entry.logicalSize = el.logicalSize;
    return entry;
}

}  // namespace

int ArchiveManagerHX::getChunkListByJob(ZKA_GetChunkListByJobReq_t* req) {
    ZKA_GetChunkListByJobResp_t reply;
    // Set before the query so that the failure replies carry empty strings as well, not null.
    reply.text1 = "";
    reply.text2 = "";
    GetChunkListByJobArgs_t args = argumentsOf(*req, getIncludeAgedDataOption());
    GetChunkListByJobRet_t found;
    // Every nonzero result becomes kStatusFailed; there is no separate status for nothing found,
    // as the list by time has. A result of 0 without chunks is sent as an empty list.
    if (getChunkListByJob(&args, &found) != 0) {
        reply.status = amhx::kStatusFailed;
        return sendRequestReply(&reply, sizeof(reply));
    }
    std::vector<ChunkListMsg_t> entries;
    try {
        // The only step here that allocates for the entries, hence the narrow try: the loop below
        // stays within this capacity.
        entries.reserve(found.chunks.size());
    } catch (const std::bad_alloc&) {
        log().Debug("AMHX::getChunkListByJob", ":%s:%d: Out of memory", __FILE__, __LINE__);
        reply.status = amhx::kStatusOutOfMemory;
        return sendRequestReply(&reply, sizeof(reply));
    }
    for (const ArchChunkListEl_t& el : found.chunks) entries.push_back(entryOf(el));
    reply.count = static_cast<uint32_t>(entries.size());
    reply.entries = entries.empty() ? nullptr : entries.data();
    // The entries are borrowed from the local vector, so the send has to come before the return.
    sendRequestReply(&reply, sizeof(reply));
    return 0;
}
