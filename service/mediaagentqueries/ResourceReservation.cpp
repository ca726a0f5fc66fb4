// The resources the media manager holds reserved for a job, all of them or
// only those of one client token, each with whether its copy is the storage
// policy's primary copy.
#include <cstdlib>
#include <string>
#include <vector>

#include "catalog/access/CatalogReads.h"
#include "catalog/access/RowVisit.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/common/JobResourceRows.h"
#include "service/mediaagentqueries/ResourceQueryMsgs.h"

namespace {

// Reads all the resource rows of the job first and applies the client token afterwards, in memory.
// One pass counts the matching rows to size the reply's block and a second fills it. A failed
// read, no match and a failed allocation each send their own status without entries.
constexpr const char* kTag = "AMHX::getResourceReservation";
// A job without the reservations asked for: no allocated stream left.
constexpr int kStatusNoAllocatedStream = 21;

using amhx::widened;

// Token 0 matches each row. Otherwise the column is widened first, so that both sides are compared
// as 64-bit values.
bool matchesToken(const ArchJobResources_t& row, uint64_t clientToken) {
    return clientToken == 0 || widened(row.ClientTokenId) == clientToken;
}

// The values are matched to the fields by position, so their order must follow
// ResourceReservationMsg_t, with the primary copy mark last.
ResourceReservationMsg_t entryOf(const ArchJobResources_t& r) {
    return {widened(r.RCID),         widened(r.InUse),         widened(r.ReservationId), widened(r.CopyId),
            widened(r.StreamId),     widened(r.VolumeId),      widened(r.MediaId),       widened(r.DriveId),
            widened(r.ClientId),     widened(r.DrivePoolId),   widened(r.DrivePoolType), widened(r.MasterPoolId),
            widened(r.LibraryId),    widened(r.LibraryTypeId), widened(r.MediaGroupId),
            r.CopyId == r.PrimaryCopyId ? 1u : 0u};
}

// The reserved resources of a job in fetch order: the fetch's result (100 when
// all were read). A job id too wide for the column has none.
int reservationsOf(uint64_t jobId, std::vector<ArchJobResources_t>& rows, std::string& error) {
    const auto job = amhx::column32(jobId);
    // Ends like a job without rows, so the caller answers 21 and not a database error.
    if (!job) return zk::db::DB_NO_DATA;
    ArchJobResources resources(nullptr);
    resources.setIsolationType(amhx::kIsolationNoTran);
    resources.setValues(*job);
    int state = 0;
    int rc;
    while ((rc = getNextRow(resources, &state, amhx::common::kJobResourcesFetchTimeout,
                            amhx::common::kJobResourcesFetchFlags)) == zk::db::DB_OK)
        rows.push_back(*resources.getDataPtr());
    // The text is set for a real failure alone; reaching the end of the rows is the expected
    // result.
    if (rc != zk::db::DB_NO_DATA) error = resources.getErrorStr(rc);
    return rc;
}

}  // namespace

int ArchiveManagerHX::getResourceReservation(ZKA_GetResourceReservationReq_t* req) {
    ZKA_GetResourceReservationResp_t reply;
    const auto jobId = static_cast<long long>(req->jobId);
    std::vector<ArchJobResources_t> rows;
    std::string error;
    // Here "no data" means the fetch ran to its end, so it is the good result, whether or not rows
    // were found.
    if (reservationsOf(req->jobId, rows, error) != zk::db::DB_NO_DATA) {
        log().DebugJob(kTag, jobId, "Failed to get allocated resources for job [%lu] clientToken [%lu]. %s",
                       static_cast<unsigned long>(req->jobId), static_cast<unsigned long>(req->clientToken),
                       error.c_str());
        reply.status = amhx::kStatusFailed;
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    size_t count = 0;
    // With tokens 7, 9 and 7 and a request for 7, the count is 2 of the 3 rows.
    for (const auto& row : rows) count += matchesToken(row, req->clientToken) ? 1 : 0;
    if (count == 0) {
        log().DebugJob(kTag, jobId, "No more allocated streams were found for job [%lu] clientToken [%lu]",
                       static_cast<unsigned long>(req->jobId), static_cast<unsigned long>(req->clientToken));
        reply.status = kStatusNoAllocatedStream;
        // This path returns the result of the send, while the status 21 travels in the reply.
        const int sent = sendRequestReply(&reply, sizeof(reply));
        // Logs the job's rows whatever their token, which shows what is still reserved when the
        // token asked for has nothing.
        for (const auto& row : rows) amhx::common::logJobResource(log(), kTag, jobId, row);
        return sent;
    }
    reply.entries = static_cast<ResourceReservationMsg_t*>(std::malloc(count * sizeof(ResourceReservationMsg_t)));
    if (!reply.entries) {
        log().DebugJob(kTag, jobId, "Out of memory!");
        reply.status = amhx::kStatusOutOfMemory;
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusOutOfMemory;
    }
    // Must use the same test as the counting pass, or the entries would not fit the block.
    // reply.count serves as the write index and ends equal to count.
    for (const auto& row : rows)
        if (matchesToken(row, req->clientToken)) reply.entries[reply.count++] = entryOf(row);
    reply.status = amhx::kStatusSuccess;
    sendRequestReply(&reply, sizeof(reply));
    // Freed after the send, because the reply holds a pointer to the block and not a copy of it.
    std::free(reply.entries);
    return 0;
}
