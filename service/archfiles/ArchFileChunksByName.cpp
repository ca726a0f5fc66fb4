// The archive file found by name, then every archive file and chunk of its
// job on the same copy, with the volumes that hold them.
#include <deque>
#include <string>
#include <vector>

#include "Db/Proc/archFileChunkByJobCopy.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/archfiles/AfileByNameMsgs.h"
#include "service/archfiles/ArchFileByNameQuery.h"
#include "service/archfiles/VolumeList.h"

using namespace amhx::archfiles;

namespace {
constexpr const char* kTag = "AMHX::getArchFileChunksByName";

// Inside this unnamed namespace the function hides the shared widen for int. An int column is
// first converted to long long, which keeps its sign, so -1 gives the same 64-bit word either way.
uint64_t widen(long long value) { return static_cast<uint64_t>(value); }

// The chunks of a job's archive files on a copy; owns the names its entries point to.
struct JobChunks {
    // Adding may move the array, so its address is taken only in fillReply, once every row has
    // been read.
    std::vector<ArchFileChunkMsg_t> chunks;
    // A deque, because appending leaves the existing strings where they are. In a vector, growth
    // would move them, and short names stored inside the string objects would leave the chunk
    // entries with dangling pointers.
    std::deque<std::string> names;
    VolumeList volumes;

    void add(const ArchFileChunkByJobCopy_t& row) {
        ArchFileChunkMsg_t chunk;
        chunk.archFileId = widen(row.o_archFileId);
        // The name is copied out of the row because the next fetch reuses the procedure's row,
        // while the entry must stay valid until the reply is sent.
        chunk.archFileName = names.emplace_back(row.o_archFileName).data();
        chunk.fileType = widen(row.o_fileType);
        chunk.chunkNumber = widen(row.o_chunkNumber);
        chunk.chunkId = widen(row.o_archChunkId);
        chunk.physicalOffset = widen(row.o_physicalOffset);
        chunk.logicalOffset = widen(row.o_logicalOffset);
        chunk.physicalSize = widen(row.o_physicalSize);
        chunk.logicalSize = widen(row.o_logicalSize);
        chunk.fileMarkerNumber = widen(row.o_fileMarkerNo);
        chunk.chunkVersion = widen(row.o_chunkVersion);
        chunk.chunkPhysicalSize = widen(row.o_chunkPhysicalSize);
        chunk.chunkLogicalSize = widen(row.o_chunkLogicalSize);
        chunk.volumeId = widen(row.o_volumeId);
        chunk.mediaGroupId = widen(row.o_mediaGroupId);
        chunks.push_back(chunk);
        // Every chunk row also carries its volume, so one pass over the cursor fills both lists.
        volumes.add(row.o_volumeId, row.o_mediaId, row.o_mediaTypeId, row.o_barcode);
    }
};

// Every row of the job's chunks on the copy: DB_OK, or the failed fetch's result.
int readJobChunks(const ArchFileByName_t& found, JobChunks& out, std::string& error) {
    ArchFileChunkByJobCopy proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    // The job comes from the found archive file, not from the request, whose job id only tags log
    // lines. This is how a single name leads to all archive files of that job on the copy.
    proc.setValues(found.r_jobId, found.r_quadrelId, found.r_archCopyId);
    int state = 0;
    int rc;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) out.add(*proc.getDataPtr());
    // Running out of rows is the normal end of the loop. A job without chunks on the copy
    // therefore succeeds with empty lists.
    if (rc == zk::db::DB_NO_DATA) return zk::db::DB_OK;
    // The text is copied into the caller's string because proc is gone after the return. Rows read
    // before the failure remain in out, and the caller must not send them.
    error = proc.getErrorStr(rc);
    return rc;
}

// The archive file the request names, left in proc: success, or the reply's
// status when there is none to answer with (nothing found, a failed read, a
// refused file).
int findArchFile(ArchiveManagerHX& hx, const ZKA_GetAfileChunksByNameReq_t& req, const NameQuery& query,
                 ArchFileByName& proc) {
    const long long jobId = req.jobId;
    // The values are only for the log lines. The query was built before this call, so a copy
    // precedence of -1 in the request already reads 0 here.
    const long appId = static_cast<long>(req.appId), instanceId = static_cast<long>(req.instanceId),
               clientId = static_cast<long>(req.clientId), precedence = static_cast<long>(req.copyPrecedence),
               flags = static_cast<long>(req.flags);
    const int rc = fetchFirstByName(proc, query);
    if (rc == zk::db::DB_NO_DATA) {
        hx.log().DebugJob(kTag, jobId,
                          "No qualified archive file found for fileName [%s] appId [%ld] instanceId [%ld] clientId "
                          "[%ld] copyPrecedence [%ld] flags [%ld].",
                          query.name, appId, instanceId, clientId, precedence, flags);
        // A look-up without a row answers 50 here, unlike getArchFileByName, which answers 1.
        return kNoRow;
    }
    if (rc != zk::db::DB_OK) {
        hx.log().DebugJob(kTag, jobId,
                          "Error in ArchFileByName for fileName [%s] appId [%ld] instanceId [%ld] clientId [%ld] "
                          "copyPrecedence [%ld] flags [%ld]. %s",
                          query.name, appId, instanceId, clientId, precedence, flags, proc.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    // Closing the cursor leaves the fetched row readable in proc; both this function and the
    // handler use it afterwards.
    proc.closeCursor();
    const ArchFileByName_t& found = *proc.getDataPtr();
    // The refusal status goes out unchanged, so an unknown name is answered with 49 in this reply.
    if (isRefusal(found)) return refusalStatus(hx, kTag, jobId, found, query.name);
    if (ArchiveManagerHX::diagnosticLogging > 0)
        hx.log().DebugJob(kTag, jobId,
                          "Found archive file of jobId [%d] for name [%s] appId [%lu] instanceId [%lu] clientId [%lu] "
                          "copyPrecedence [%lu] includeAgedData [%d]",
                          found.r_jobId, query.name, static_cast<unsigned long>(req.appId),
                          static_cast<unsigned long>(req.instanceId), static_cast<unsigned long>(req.clientId),
                          static_cast<unsigned long>(req.copyPrecedence), query.includeAgedData);
    return amhx::kStatusSuccess;
}

void logJobChunks(ArchiveManagerHX& hx, long long jobId, const ArchFileByName_t& found, JobChunks& job) {
    hx.log().DebugJob(kTag, jobId, "Got archive files and chunks for jobId [%d] quadrelId [%d] archCopyId [%d]",
                      found.r_jobId, found.r_quadrelId, found.r_archCopyId);
    for (const ArchFileChunkMsg_t& c : job.chunks)
        hx.log().DebugJob(kTag, jobId,
                          "archFileId [%lu] archFileName [%s] physicalSize [%lld] archChunkId [%lld] volumeId[%lu]",
                          static_cast<unsigned long>(c.archFileId), c.archFileName,
                          static_cast<long long>(c.physicalSize), static_cast<long long>(c.chunkId),
                          static_cast<unsigned long>(c.volumeId));
    job.volumes.log(hx, kTag, jobId);
}

// The reply only borrows the arrays and names that job owns. Nothing may be added to job after
// this call, and job has to outlive the send.
void fillReply(ZKA_GetAfileChunksByNameResp_t& reply, const ArchFileByName_t& found, JobChunks& job) {
    reply.afile.quadrelId = widen(found.r_quadrelId);
    reply.afile.archGroupId = widen(found.r_archGroupId);
    reply.afile.archFileId = widen(found.r_archFileId);
    reply.jobId = found.r_jobId;
    reply.appId = found.r_appId;
    reply.appType = found.r_appType;
    reply.archCopyId = found.r_archCopyId;
    reply.streamNum = found.r_streamNum;
    reply.mediaGroupId = found.r_mediaGroupId;
    reply.chunkCount = static_cast<uint32_t>(job.chunks.size());
    // An empty vector may return a non-null address, so the null is set explicitly to go with a
    // count of 0.
    reply.chunks = job.chunks.empty() ? nullptr : job.chunks.data();
    reply.volumeCount = job.volumes.count();
    reply.volumes = job.volumes.data();
}
}  // namespace

int ArchiveManagerHX::getArchFileChunksByName(ZKA_GetAfileChunksByNameReq_t* req) {
    ZKA_GetAfileChunksByNameResp_t reply;
    NameQuery query = queryOfRequest(*req);
    // Only the first option is taken from the flags; the second stays 0 for this request, even
    // when bit 0x400 is set.
    query.firstOption = bit(req->flags, kFirstOption);
    // Kept in the handler because found below refers to the row inside it until the reply has been
    // filled.
    ArchFileByName proc(nullptr);
    reply.status = findArchFile(*this, *req, query, proc);
    // Without an archive file the reply carries just the status, and the caller gets the send's
    // result. Past this point the row is known to be a real archive file and not a refusal.
    if (reply.status != amhx::kStatusSuccess) return sendRequestReply(&reply, sizeof(reply));
    const ArchFileByName_t& found = *proc.getDataPtr();
    JobChunks job;
    std::string error;
    const int chunksRc = readJobChunks(found, job, error);
    if (chunksRc != zk::db::DB_OK) {
        log().DebugJob(kTag, req->jobId,
                       "Failed to retrieve archive files and chunks for jobId [%d] quadrelId [%d] archCopyId [%d] "
                       "with Error: %d - %s",
                       found.r_jobId, found.r_quadrelId, found.r_archCopyId, chunksRc, error.c_str());
        // Chunks read before the failure are dropped: fillReply has not run, so the peer sees the
        // failure status with zero counts and null arrays.
        reply.status = amhx::kStatusFailed;
        return sendRequestReply(&reply, sizeof(reply));
    }
    if (diagnosticLogging > 0) logJobChunks(*this, req->jobId, found, job);
    fillReply(reply, found, job);
    // The job and its lists are still in scope here, as the reply's pointers require. The send's
    // result is ignored, and 0 stands for a completed look-up.
    sendRequestReply(&reply, sizeof(reply));
    return 0;
}
