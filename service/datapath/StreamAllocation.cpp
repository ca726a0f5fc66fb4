/*
 * Takes a job's next stream for a copy by running a stored procedure under one process-wide lock.
 * The ids are first narrowed to their column widths, then the row is fetched and handed to the
 * caller, and its stream number decides between success and exhaustion. Both kinds of failure are
 * logged and raised as a major event, but they return different codes.
 */
#include "service/datapath/StreamAllocation.h"

#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvEvent.h"

using amhx::kStatusFailed;

namespace amhx::datapath {
namespace {

constexpr const char* kTag = "AMHX::getAllocatedStream";
constexpr int kEventStreamsExhausted = 0x50000024;
constexpr int kStatusNoStreamLeft = 21;

void raiseMajor(int messageId, long long jobId) {
    EvEvent event;
    event.MajorEvent(messageId, jobId, 0);
}

}  // namespace

// Built on first use and shared by every caller in the process.
ZkCriticalSection& streamAllocationLock() {
    static ZkCriticalSection lock;
    return lock;
}

int allocateStream(ArchiveManagerHX& hx, const StreamRequest& request, ArchGetAllocatedStream_t& stream) {
    ArchGetAllocatedStream proc(nullptr);
    proc.setIsolationType(4);
    // A job, copy, client token or client too wide for its column holds no
    // stream: none is taken, never one of the id's low half.
    const auto ids = amhx::columns32(request.jobId, request.copyId, request.clientToken, request.clientId);
    int rc = zk::db::DB_NO_DATA;
    if (ids) {
        const auto [job, copy, token, client] = *ids;
        proc.setValues(job, copy, token, request.synthFullMode, client, request.cloudLaptop ? 1 : 0,
                       request.forBackup, request.pipelineFlag);
        // Held for the fetch alone; the logging and events below run without it.
        ZkCriticalSectionLock lock(&streamAllocationLock());
        int state = 0;
        rc = getNextRow(proc, &state, -1, 0);
    }
    const auto copy = static_cast<unsigned long>(request.copyId);
    const auto token = static_cast<unsigned long>(request.clientToken);
    if (rc != zk::db::DB_OK) {
        hx.log().DebugJob(kTag, request.jobId, "Failed to get allocated stream for copy [%lu] clientToken[%lu]", copy,
                          token);
        raiseMajor(amhx::kEventRequestFailed, request.jobId);
        return kStatusFailed;
    }
    // Copied before the cursor is closed. On a failed fetch the caller's record stays untouched.
    stream = *proc.getDataPtr();
    proc.closeCursor();
    // Stream 0 means none was left, except for a cloud laptop, where it counts as success.
    if (stream.o_RCID == 0 && !request.cloudLaptop) {
        hx.log().DebugJob(kTag, request.jobId, "No more allocated streams were found for copy [%lu] clientToken[%lu]",
                          copy, token);
        raiseMajor(kEventStreamsExhausted, request.jobId);
        // ids is set here: without it, rc would still be DB_NO_DATA and the function would have
        // returned above.
        hx.logResourceReservation((*ids)[0]);
        return kStatusNoStreamLeft;
    }
    return 0;
}

}  // namespace amhx::datapath
