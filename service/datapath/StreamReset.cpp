// A stream of a media group, named by its resource id, set not in use again:
// for media agents and for callers inside the server.
#include "Db/Proc/archResetAllocatedStream.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "service/datapath/StreamAllocation.h"
#include "service/datapath/StreamMsgs.h"

namespace {

// Both overloads go through reset(), which checks that the three ids fit their columns, runs the
// procedure under the lock shared with allocation and release, and returns the fetch result
// together with the row. The overload taking a request answers the peer, while the one taking
// plain ints sends nothing and reports through its return value. When a reset does not succeed,
// both log the job's resource reservations.
constexpr const char* kTag = "AMHX::resetAllocatedStream";

struct ResetOutcome {
    int fetch = 0;  // the fetch's result
    ArchResetAllocatedStream_t row;
    // Two separate failures count here: the fetch may bring no row, or it may bring a row in which
    // the procedure reports its own error. The row's fields mean something only after a fetch that
    // gave DB_OK.
    bool succeeded() const { return fetch == zk::db::DB_OK && row.o_errorCode == 0; }
};

// An id too wide for its column names no stream: nothing is reset, never the
// stream of the id's low half.
ResetOutcome reset(int64_t jobId, int64_t mediaGroupId, int64_t rcid) {
    ResetOutcome outcome;
    const auto ids = amhx::columns32(jobId, mediaGroupId, rcid);
    if (!ids) {
        // Replaces the default fetch value, so that succeeded() is false although the database was
        // never asked.
        outcome.fetch = zk::db::DB_NO_DATA;
        return outcome;
    }
    ArchResetAllocatedStream proc(nullptr);
    proc.setIsolationType(4);
    proc.setValues((*ids)[0], (*ids)[1], (*ids)[2]);
    {
        // The lock spans just the fetch, the step that runs the procedure. Copying the row and
        // closing the cursor happen after it is released, which keeps other streams' allocations
        // and releases waiting no longer than needed.
        ZkCriticalSectionLock lock(&amhx::datapath::streamAllocationLock());
        int state = 0;
        outcome.fetch = getNextRow(proc, &state, -1, 0);
    }
    if (outcome.fetch == zk::db::DB_OK) {
        // The row is copied out before the cursor is closed, because proc ends with this function
        // and the callers still read the row.
        outcome.row = *proc.getDataPtr();
        proc.closeCursor();
    }
    return outcome;
}

}  // namespace

int ArchiveManagerHX::resetAllocatedStream(ZKA_ResetAllocatedStreamReq_t* req) {
    const auto jobId = static_cast<long long>(req->jobId);
    const auto mediaGroupId = static_cast<unsigned long>(req->mediaGroupId);
    const auto rcid = static_cast<unsigned long>(req->RCID);
    const ResetOutcome outcome = reset(static_cast<int64_t>(req->jobId), static_cast<int64_t>(req->mediaGroupId),
                                       static_cast<int64_t>(req->RCID));
    ZKA_ResetAllocatedStreamResp_t reply;  // a failure shows only in the log
    if (!outcome.succeeded()) {
        log().DebugJob(kTag, jobId, "Failed to set stream not in use for MediaGroupId [%lu] RCID [%lu]", mediaGroupId,
                       rcid);
        sendRequestReply(&reply, sizeof(reply));
        // The reservation log takes a 32-bit job id, so a job id that does not fit is left out
        // rather than logged under its low half.
        if (const auto job = amhx::column32(req->jobId)) logResourceReservation(*job);
        return outcome.fetch;
    }
    log().DebugJob(kTag, jobId,
                   "Set stream with RCID [%d] not in use for input MediaGroupId [%lu] RCID [%lu]. Rows affected [%d]",
                   outcome.row.o_RCID, mediaGroupId, rcid, outcome.row.o_rowCount);
    if (const int sent = sendRequestReply(&reply, sizeof(reply)); sent != 1)
        log().DebugJob(kTag, jobId, "Error sending response: [%d]", sent);
    return 0;
}

// For callers in the process: ints widen to 64 bits without loss.
int ArchiveManagerHX::resetAllocatedStream(int jobId, int mediaGroupId, int rcid) {
    const ResetOutcome outcome = reset(jobId, mediaGroupId, rcid);
    if (!outcome.succeeded()) {
        log().DebugJob(kTag, jobId, "Failed to set stream not in use for MediaGroupId [%d] RCID [%d]", mediaGroupId,
                       rcid);
        logResourceReservation(jobId);
        // The fetch's code comes first, since the row holds no answer without a fetched row. If
        // the fetch gave DB_OK and the row says 5, the caller gets 5.
        return outcome.fetch != zk::db::DB_OK ? outcome.fetch : outcome.row.o_errorCode;
    }
    log().DebugJob(kTag, jobId,
                   "Set stream with RCID [%d] not in use for input MediaGroupId [%d] RCID [%d]. Rows affected [%d]",
                   outcome.row.o_RCID, mediaGroupId, rcid, outcome.row.o_rowCount);
    return 0;
}
