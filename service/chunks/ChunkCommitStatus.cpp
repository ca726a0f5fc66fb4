// The commit status of a job's chunks: the media agent lists the chunks it
// wrote and the catalogue answers, one row per chunk, which of them it holds
// as committed.
#include <cstdlib>
#include <memory>
#include <string>

#include "Db/Proc/archGetChunkCommitInfo.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/XmlElementList.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "service/chunks/ChunkCommitStatusMsgs.h"

namespace {

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

// The entries come from calloc, so they must go back through free; the default deleter would use
// delete.
struct FreeEntries {
    void operator()(ChunkCommitStatusMsg_t* entries) const { std::free(entries); }
};
using Entries = std::unique_ptr<ChunkCommitStatusMsg_t, FreeEntries>;

// Lists the chunks in the request's order. The volume id is cut to its low 32 bits, read as
// signed: 4294967301 (0x100000005) is written as 5.
std::string commitInfoDocument(const ChunkCommitStatusMsg_t* chunks, uint32_t count) {
    amhx::XmlElementList document("ChunkCommitInfoXML");
    for (uint32_t i = 0; i < count; ++i)
        document.add("CHUNK", {{"chunkId", std::to_string(chunks[i].chunkId)},
                               {"volumeId", std::to_string(static_cast<int32_t>(chunks[i].volumeId))},
                               {"status", std::to_string(chunks[i].status)}});
    return document.document();
}

// Stores the procedure's rows in the entries in the order it gives them: 0
// when it gave exactly count rows, all without error, else 2.
int64_t readCommitStatus(ArchiveManagerHX& hx, const ZKA_ChunkCommitStatus110Req_t& req, const std::string& document,
                         ChunkCommitStatusMsg_t* entries) {
    EvDebug& log = hx.log();
    const auto jobId = static_cast<unsigned long>(req.jobId);
    const auto inputs = amhx::columns32(req.jobId, req.quadrelId);
    // Checked before the procedure is set up, so an id too wide for its column ends the request
    // and is never passed on cut short.
    if (!inputs) {
        log.debug("Failed to get chunk commit status [%s] on job [%lu]: an id does not fit its column",
                  document.c_str(), jobId);
        return amhx::kStatusFailed;
    }
    ArchGetChunkCommitInfo proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues((*inputs)[0], (*inputs)[1], static_cast<int>(req.flags), document.c_str());
    // Passed to each fetch and already 1 when the first row is looked at, hence the rows - 1 in
    // the index below.
    int rows = 0;  // the layer's count of the rows fetched
    for (;;) {
        const int rc = getNextRow(proc, &rows, -1, 0);
        const ArchGetChunkCommitInfo_t& row = *proc.getDataPtr();
        if (rc == DB_OK && row.o_ErrorCode == 0) {
            // Surplus rows are counted but not stored, which keeps the write inside the array and
            // still lets the final comparison see them: with count 3, a fourth row is dropped and
            // 4 against 3 fails the request.
            if (static_cast<uint32_t>(rows) <= req.count)
                entries[rows - 1] = {row.o_ChunkId, row.o_VolumeId, row.o_Status, 0};
        } else if (rc == DB_OK) {
            // A row can be fetched well and still carry the procedure's own error. The first such
            // row ends the reading; rows stored before it stay in the entries.
            log.debug("Failed to get chunk commit status [%s] on job [%lu], ErrorCode [%d]", document.c_str(), jobId,
                      row.o_ErrorCode);
            return amhx::kStatusFailed;
        } else if (rc == DB_NO_DATA) {
            // The one way to success: the rows have run out and their number equals the request's
            // count. With 2 rows for 3 chunks the status is 2, and the third entry keeps the zeros
            // it was allocated with.
            if (static_cast<uint32_t>(rows) == req.count) return amhx::kStatusSuccess;
            log.debug("Store Procedure returned [%d] rows for jobId [%lu] and its request had [%u] chunks.", rows,
                      jobId, req.count);
            return amhx::kStatusFailed;
        } else {
            log.debug("Failed to get chunk commit status [%s] on job [%lu]: %s", document.c_str(), jobId,
                      proc.getErrorStr(rc));
            return amhx::kStatusFailed;
        }
    }
}

int64_t commitStatusOf(ArchiveManagerHX& hx, const ZKA_ChunkCommitStatus110Req_t& req,
                       ChunkCommitStatusMsg_t* entries) {
    // The request's detail lines are written at exactly this level.
    const bool detail = EvDebug::getDebugLevel() == kDebugDump;
    if (detail)
        hx.log().debug("From REQ JobId [%lu] QuadrelId [%lu] Flags [%lu]", static_cast<unsigned long>(req.jobId),
                       static_cast<unsigned long>(req.quadrelId), static_cast<unsigned long>(req.flags));
    // Built once, since the procedure's input and the log lines must show the same text.
    const std::string document = commitInfoDocument(req.chunks, req.count);
    if (detail) hx.log().debug("XML [%s]", document.c_str());
    return readCommitStatus(hx, req, document, entries);
}

}  // namespace

int ArchiveManagerHX::getChunkCommitInfo(ZKA_ChunkCommitStatus110Req_t* req) {
    // The reply echoes the request's ids and flags, and is sent on every path, failures included.
    ZKA_ChunkCommitStatus110Resp_t reply;
    reply.jobId = req->jobId;
    reply.quadrelId = req->quadrelId;
    reply.flags = req->flags;
    // Set in advance for the two branches below that only log, so an empty or missing array is
    // answered as failed.
    reply.status = amhx::kStatusFailed;
    const auto jobId = static_cast<unsigned long>(req->jobId);
    Entries entries;
    // Asking about no chunks counts as a failure, not as a trivial success.
    if (req->count == 0) {
        log().debug("getChunkCommitInfo() failed for job [%lu]. The input chunk array is empty.", jobId);
    } else if (!req->chunks) {
        log().debug("getChunkCommitInfo() failed for job [%lu]. The request has [%u] chunks without their entries.",
                    jobId, req->count);
    } else {
        // Zeroed memory matters here: entries that no row fills go out in the reply as zeros, not
        // as leftover bytes. There is room for exactly count entries, the bound that the row
        // reading keeps to.
        entries.reset(static_cast<ChunkCommitStatusMsg_t*>(std::calloc(req->count, sizeof(ChunkCommitStatusMsg_t))));
        // The catalogue is asked only when the allocation succeeded, so the reading can rely on a
        // non-null array.
        reply.status = entries ? commitStatusOf(*this, *req, entries.get()) : amhx::kStatusOutOfMemory;
        if (!entries)
            log().debug("getChunkCommitInfo() failed for job [%lu]: no memory for [%u] chunks.", jobId, req->count);
    }
    // A reply without entries counts none.
    reply.count = entries ? req->count : 0;
    // The reply only borrows the array; entries still owns it and frees it on return, after the
    // send below has finished with it. When the reading failed, the entries are sent all the same,
    // so the status must be looked at first.
    reply.chunks = entries.get();
    // The return value is the send's result; the commit check's outcome is found only in the
    // reply's status.
    return sendRequestReply(&reply, sizeof(reply));
}
