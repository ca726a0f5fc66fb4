// The snapshot jobs of an application's backup cycle that are not on media
// yet, as the catalogue's procedure lists them for the current snapshot job.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Db/Proc/archGetUnMaterializedSnaps.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RowVisit.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/restorelookups/IndexHistoryMsgs.h"

namespace {

constexpr const char* kTag = "AMHX::getUnMaterializedSnaps";

using amhx::widened;

// What one run of the procedure gave. procedureCode and flags hold the values of the last row read
// and stay 0 when there was no row.
struct ListedJobs {
    std::vector<UnMaterializedSnapMsg_t> jobs;
    int procedureCode = 0;
    int64_t flags = 0;
};

// Every row sets the flags and the procedure's code; rows with a job are listed.
// 0 when the rows ended, else the failed read's code.
int readJobs(const ZKA_GetUnMaterializedSnapsReq_t& req, ListedJobs& listed, ArchGetUnMaterializedSnaps& proc) {
    // Ids too wide for their inputs name no job.
    const auto inputs = amhx::columns32(req.appId, req.currSnapJobId, req.currSnapJobQDId);
    // Success with nothing read: the handler then answers with status 0, no jobs and flags 0.
    if (!inputs) return zk::db::DB_OK;
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues((*inputs)[0], (*inputs)[1], (*inputs)[2]);
    int state = 0, rc;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) {
        const ArchGetUnMaterializedSnaps_t& row = *proc.getDataPtr();
        // A row without a positive job id is not listed, yet its flags and code below still count,
        // so the procedure can report them without naming a job.
        if (row.jobId > 0) listed.jobs.push_back({widened(row.jobId), widened(row.jobQDId), widened(row.bkpLevel), 0});
        listed.flags = row.flags;
        listed.procedureCode = row.retCode;
    }
    // DB_NO_DATA is the normal end of the rows and is turned into success; a read that broke off
    // keeps its own code, and the caller then ignores the jobs gathered so far.
    return rc == zk::db::DB_NO_DATA ? zk::db::DB_OK : rc;
}

}  // namespace

// Reads all rows first, settles the status, and only then builds the array, so the failure replies
// before that point have nothing to release. The cursor is created here and not in readJobs
// because its error text is still needed after readJobs returns.
int ArchiveManagerHX::getUnMaterializedSnaps(ZKA_GetUnMaterializedSnapsReq_t* req) {
    ZKA_GetUnMaterializedSnapsResp_t reply;
    ListedJobs listed;
    ArchGetUnMaterializedSnaps proc(nullptr);
    const auto app = static_cast<unsigned long>(req->appId);
    const auto job = static_cast<unsigned long>(req->currSnapJobId);
    const auto jobQD = static_cast<unsigned long>(req->currSnapJobQDId);
    if (int rc = readJobs(*req, listed, proc); rc != 0) {
        log().Debug(kTag,
                    "ArchGetUnMaterializedSnaps failed with error [%d/%s] for inputs appId [%lu], currSnapJobId [%lu], "
                    "currSnapJobQDId [%lu]",
                    rc, proc.getErrorStr(rc), app, job, jobQD);
        reply.status = amhx::kStatusFailed;
    } else if (!listed.jobs.empty() && listed.procedureCode != 0) {
        // The procedure's code fails the request only when at least one job was listed. With an
        // empty list a nonzero code is passed over, and the reply carries status 0, count 0 and
        // the flags.
        log().Debug(kTag, "ArchGetUnMaterializedSnaps returned error[%d]", listed.procedureCode);
        reply.status = amhx::kStatusFailed;
    }
    // Set before the status is examined, so that a failure reply carries the flags of the last row
    // read as well.
    reply.flags = listed.flags;
    if (reply.status != 0) {
        sendRequestReply(&reply, sizeof(reply));
        return static_cast<int>(reply.status);
    }
    log().Debug(kTag,
                "Total [%d] jobs found for inputs appId [%lu], currSnapJobId [%lu], currSnapJobQDId [%lu], flags [%lu] ",
                static_cast<int>(listed.jobs.size()), app, job, jobQD, static_cast<unsigned long>(reply.flags));
    // With no jobs the array stays null and count 0. Calling calloc for zero elements may return
    // null, which would be taken for lack of memory.
    if (!listed.jobs.empty()) {
        reply.jobs = static_cast<UnMaterializedSnapMsg_t*>(std::calloc(listed.jobs.size(), sizeof(UnMaterializedSnapMsg_t)));
        if (!reply.jobs) {
            log().Debug(kTag, ":%s:%d: Out of memory", "ammaMessages", __LINE__);
            reply.status = amhx::kStatusOutOfMemory;
            sendRequestReply(&reply, sizeof(reply));
            return static_cast<int>(reply.status);
        }
        for (size_t i = 0; i < listed.jobs.size(); ++i) {
            reply.jobs[i] = listed.jobs[i];
            if (diagnosticLogging > 0)
                log().Debug(kTag, "Found jobId [%lld], jobQDId [%lld], bkpLevel [%d]",
                            static_cast<long long>(listed.jobs[i].jobId), static_cast<long long>(listed.jobs[i].jobQDId),
                            static_cast<int>(listed.jobs[i].bkpLevel));
        }
        // Set only once the array exists and is filled, so the out-of-memory reply above goes out
        // with count 0 and a null array.
        reply.count = static_cast<uint32_t>(listed.jobs.size());
    }
    const int sent = sendRequestReply(&reply, sizeof(reply));
    // The reply only points to the array, so it has to live until the send is over. Freeing null,
    // when no job was listed, does nothing.
    std::free(reply.jobs);
    if (sent != 1) {
        log().Debug(kTag, "Error sending response error [%d]", sent);
        // Only the success reply has its send checked; the failure replies above return their own
        // status whether or not they arrived.
        return amhx::kStatusReplyNotSent;
    }
    return 0;
}
