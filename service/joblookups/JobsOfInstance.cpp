// The backup jobs of an instance, or of one job.
#include <vector>

#include "Db/Cursor/ArchJobListForInstance.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListReply.h"
#include "service/joblookups/JobLookupsMsgs.h"
#include "service/joblookups/RowReader.h"

namespace {
// Answers a request for the backup jobs of an instance or of a single job. The arguments are
// checked first, and a refusal sends its own short reply. Otherwise the cursor's rows are gathered
// in a vector, the outcome is logged, and sendListReply gets the jobs together with the failed
// flag, using entryOf to turn each row into an entry.
constexpr const char* kTag = "AMHX::getJobListByInstanceId";
constexpr uint64_t kReplyCode = 0x0D00012E;
constexpr int kStatusNullArgs = 0x10000001;
constexpr int kStatusNoInstanceNorJob = 75;

// A snapshot job shows its snapshot status, any other job whether it has an
// index archive file.
JobOfInstanceMsg_t entryOf(const ArchJobListForInstance_t& job) {
    using amhx::widened;
    // This value lands in the entry's snapStatus field, so isSnapBackup tells how to read it: a
    // row with r_isSnapBackup 0 and r_hasIndexAF 1 yields 1 there.
    const int sixth = job.r_isSnapBackup > 0 ? job.r_snapStatus : job.r_hasIndexAF;
    return {widened(job.r_quadrelId),        widened(job.r_jobId),        widened(job.r_appId),
            widened(job.r_jobReferenceTime), widened(job.r_isSnapBackup), widened(sixth),
            widened(job.r_matStatus)};
}
}  // namespace

int ArchiveManagerHX::getJobListByInstanceId(ZKA_GetJobListByInstanceId80Req_t* req) {
    ZKA_GetJobListByInstanceId80Resp_t reply;
    if (!req) {
        log().Debug(kTag, "A NULL Args pointer was passed");
        reply.status = kStatusNullArgs;
        sendReply(kReplyCode, &reply, sizeof(reply));
        return kStatusNullArgs;
    }
    const auto instanceId = static_cast<unsigned long>(req->instanceId);
    // Instance ids 0 and 1 are accepted only along with a job id: instance 1 with job 500 passes,
    // instance 1 with job 0 is refused.
    if (req->instanceId <= 1 && req->jobId == 0) {
        log().Debug(kTag,
                    "Invalid instance was specified in query; JobId was also not specified - Instance needs to be >1 "
                    "but was [%lu] - or supply a jobId",
                    instanceId);
        // The reply carries 75 while the caller gets kStatusFailed, unlike the null case, where
        // both are the same code.
        reply.status = kStatusNoInstanceNorJob;
        sendReply(kReplyCode, &reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    ArchJobListForInstance cursor(nullptr);
    std::vector<ArchJobListForInstance_t> jobs;
    int internalError = 0;
    int rc = zk::db::DB_NO_DATA;  // an id too wide for its column names no job
    if (const auto ids = amhx::columns32(req->instanceId, req->quadrelNumber, req->quadrelId, req->jobId)) {
        // The indexes follow the argument order of columns32, and includeRunningJobs goes in ahead
        // of includeAgedData, the reverse of the request's fields.
        cursor.setValues((*ids)[0], (*ids)[1], (*ids)[2], (*ids)[3], static_cast<int>(req->showNonSnapshotBackupsOnly),
                         static_cast<int>(req->includeRunningJobs), static_cast<int>(req->includeAgedData));
        rc = amhx::joblookups::readEveryRow(cursor, [&](const ArchJobListForInstance_t& row) {
            // A negative r_quadrelId marks an error row, not a job: -5 sets internalError to 5,
            // and the false returned below ends the reading.
            if (row.r_quadrelId < 0)
                internalError = -row.r_quadrelId;
            else
                jobs.push_back(row);
            return internalError == 0;
        });
    }
    // DB_NO_DATA is the normal end of the rows, so an instance without jobs is an empty list and
    // no failure.
    bool failed = internalError != 0 || rc != zk::db::DB_NO_DATA;
    if (internalError != 0) {
        log().Debug(kTag,
                    "The ArchJobListForInstance cursor logged an internal error [%d] while fetching jobs for "
                    "instance [%lu]",
                    internalError, instanceId);
        // Jobs kept before the error row are dropped, so no partial list goes on.
        jobs.clear();
    } else if (failed) {
        log().Debug(kTag, "Failed to find backup jobs for instanceId [%lu]: %s", instanceId, cursor.getErrorStr(rc));
    } else if (jobs.empty()) {
        log().Debug(kTag, "No qualified backup job found for instanceId  [%lu]", instanceId);
    } else {
        log().Debug(kTag, "Total [%lu] backup jobs found for instanceId [%lu]", static_cast<unsigned long>(jobs.size()),
                    instanceId);
    }
    return amhx::sendListReply<JobOfInstanceMsg_t>(
        *this, kReplyCode, &reply, sizeof(reply), amhx::ListReplyFields{reply.count, reply.entries, reply.status},
        failed, jobs, [](JobOfInstanceMsg_t& entry, const ArchJobListForInstance_t& job) { entry = entryOf(job); },
        [](JobOfInstanceMsg_t&) {});
}
