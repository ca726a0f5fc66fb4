// The backup jobs that wrote archive files of a subclient.
#include <vector>

#include "Db/Cursor/archJobByApp.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListReply.h"
#include "service/joblookups/JobLookupsMsgs.h"
#include "service/joblookups/RowReader.h"

namespace {
// Lists the backup jobs of one subclient. The id is narrowed to its column, readEveryRow collects
// the cursor's rows, and sendListReply turns them into job and quadrel pairs. An id that does not
// fit skips the query and ends as an empty list, just like a subclient without jobs.
constexpr const char* kTag = "AMHX::getJobListByAppId";
constexpr uint64_t kReplyCode = 0x0D0000D9;
}  // namespace

int ArchiveManagerHX::getJobListByAppId(ZKA_GetJobListByAppId60Req_t* req) {
    ArchJobByApp cursor(nullptr);
    std::vector<ArchJobByApp_t> jobs;
    int rc = zk::db::DB_NO_DATA;  // a subclient too wide for its column has no jobs
    if (const auto appId = amhx::column32(req->appId)) {
        cursor.setValues(*appId);
        rc = amhx::joblookups::readEveryRow(cursor, [&](const ArchJobByApp_t& row) {
            jobs.push_back(row);
            // The reading is never stopped early, so a result other than DB_NO_DATA can only be a
            // fetch error.
            return true;
        });
    }
    const bool failed = rc != zk::db::DB_NO_DATA;
    // Taken from the request, not from the narrowed value, so the log shows the full id even when
    // it did not fit.
    const auto appId = static_cast<unsigned long>(req->appId);
    if (failed)
        log().Debug(kTag, "Failed to find backup jobs for appId [%lu]: %s", appId, cursor.getErrorStr(rc));
    else if (jobs.empty())
        log().Debug(kTag, "No qualified backup job found for appId [%lu]", appId);
    else
        log().Debug(kTag, "Total [%d] backup jobs found for appId [%lu]", static_cast<int>(jobs.size()), appId);
    ZKA_GetJobListByAppId60Resp_t reply;
    return amhx::sendListReply<JobOfAppMsg_t>(
        *this, kReplyCode, &reply, sizeof(reply), amhx::ListReplyFields{reply.count, reply.entries, reply.status},
        failed, jobs,
        [](JobOfAppMsg_t& entry, const ArchJobByApp_t& job) {
            entry = {amhx::widened(job.r_jobId), amhx::widened(job.r_quadrelId)};
        },
        [](JobOfAppMsg_t&) {});
}
