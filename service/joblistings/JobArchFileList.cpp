// The archive files of one job, optionally of some file types, as the
// catalogue's procedure lists them.
#include <cstdlib>
#include <string>
#include <vector>

#include "Db/Proc/GetArchFileListForJob.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/joblistings/JobAfileEntries.h"

using amhx::widened;
using namespace amhx::joblistings;

namespace {

constexpr const char* kTag = "AMHX::getArchFileListForJob";

// Builds the entry from the row, except for jobId, which is the requested one. The name stays in
// its own string and the entry's pointer is left for entryArray to set, because the strings can
// move while the vector grows.
KeptJobAfile keptRow(const GetArchFileListForJob_t& row, uint64_t jobId) {
    KeptJobAfile kept;
    JobAfileListMsg_t& e = kept.entry;
    e.quadrelId = widened(row.r_quadrelId);
    e.archFileId = widened(row.r_archFileId);
    e.archGroupId = widened(row.r_archGroupId);
    e.jobId = jobId;
    e.appId = widened(row.r_appId);
    e.fileType = widened(row.r_fileType);
    e.createTime = widened(row.r_createTime);
    e.backupLevel = widened(row.r_backupLevel);
    e.flags = widened(row.r_AFFlags);
    e.versionMark = row.r_HXVersion;
    e.chunkCloseTime = widened(row.r_chunkCloseTime);
    kept.name = row.r_afName;
    return kept;
}

// Every row of the procedure in its order: 0 when the rows ended, else the
// failed fetch's result. Ids too wide for their inputs name no job.
int readJobFiles(GetArchFileListForJob& proc, const ZKA_GetArchFileListForJobReq_t& req, const std::string& types,
                 std::vector<KeptJobAfile>& kept) {
    // A jobId of 5000000000 does not fit a 32-bit input, so the procedure is not run; the empty
    // result then reaches the requester as nothing found.
    const auto ids = amhx::columns32(req.jobId, req.quadrelId);
    if (!ids) return zk::db::DB_OK;
    proc.setIsolationType(amhx::kIsolationNoTran);
    // The procedure gets a pointer into types, which belongs to the calling method and so outlives
    // the fetches below.
    proc.setValues((*ids)[0], (*ids)[1], static_cast<int>(req.options), types.c_str());
    int state = 0, rc;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) kept.push_back(keptRow(*proc.getDataPtr(), req.jobId));
    // The end of the rows counts as success, so a nonzero result always means a failed fetch.
    return rc == zk::db::DB_NO_DATA ? zk::db::DB_OK : rc;
}

}  // namespace

// Reads all rows before replying, then takes one branch: failed, nothing found, out of memory, or
// a filled reply. All four meet at the single send at the end.
int ArchiveManagerHX::getArchFileListForJob(ZKA_GetArchFileListForJobReq_t* req) {
    ZKA_GetArchFileListForJobResp_t reply;
    // File types 1 and 4 become the text "1, 4". A null array gives empty text whatever its count
    // says.
    const std::string types = joinedDecimals<uint32_t>(req->fileTypes, req->fileTypeCount);
    std::vector<KeptJobAfile> kept;
    // Kept at this level so that its error text can still be asked for after readJobFiles has
    // failed.
    GetArchFileListForJob proc(nullptr);
    const auto options = static_cast<long>(req->options);
    if (int rc = readJobFiles(proc, *req, types, kept); rc != 0) {
        log().Debug(kTag, "GetArchFileListForJob failed [%d/%s]", rc, proc.getErrorStr(rc));
        reply.status = amhx::kStatusFailed;
    } else if (kept.empty()) {
        log().Debug(kTag, "No qualified archive file found for QDID [%ld] jobId [%ld] filetypes [%s] options [%ld].",
                    static_cast<long>(req->quadrelId), static_cast<long>(req->jobId), types.c_str(), options);
        // Unlike the listing across instances, an empty list has its own status here. The branch
        // also keeps entryArray from being called with nothing to allocate.
        reply.status = amhx::kStatusNothingFound;
    } else if (!(reply.entries = entryArray(*this, kTag, 0, kept))) {
        // The job id passed above is 0, so entryArray logs the failure without a job tag, as the
        // other messages of this method are.
        reply.status = amhx::kStatusOutOfMemory;
    } else {
        reply.count = static_cast<uint32_t>(kept.size());
        if (diagnosticLogging > 0) {
            log().Debug(kTag, "Found [%d] archive files for quadrelid [%lu], jobId [%lu], filetypes [%s] options [%ld]",
                        static_cast<int>(reply.count), static_cast<unsigned long>(req->quadrelId),
                        static_cast<unsigned long>(req->jobId), types.c_str(), options);
            // Logs from the kept rows, which hold the same values as the array just built.
            for (const KeptJobAfile& k : kept)
                log().Debug(kTag,
                            "archFileId [%lu] quadrelid [%lu] archGroupId [%lu] jobId [%llu] createTime [%lu], "
                            "filetype [%lu], chunkCloseTime [%lu]",
                            static_cast<unsigned long>(k.entry.archFileId), static_cast<unsigned long>(k.entry.quadrelId),
                            static_cast<unsigned long>(k.entry.archGroupId),
                            static_cast<unsigned long long>(k.entry.jobId), static_cast<unsigned long>(k.entry.createTime),
                            static_cast<unsigned long>(k.entry.fileType),
                            static_cast<unsigned long>(k.entry.chunkCloseTime));
        }
    }
    // The send needs both the array and kept, whose strings the entries name; hence the array is
    // freed only afterwards and kept lives to the end of the method.
    sendRequestReply(&reply, sizeof(reply));
    std::free(reply.entries);
    return static_cast<int>(reply.status);
}
