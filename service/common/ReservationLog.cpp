// What the media manager holds reserved for a job, one log line per resource.
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "service/common/JobResourceRows.h"

namespace {
constexpr const char* kTag = "ArMgrHX::logResourceReservation";
}  // namespace

// Fetches the job's resources row by row and logs each. The state variable is carried from one
// getNextRow call to the next, so it has to live outside the loop.
int ArchiveManagerHX::logResourceReservation(int jobId) {
    ArchJobResources resources(nullptr);
    resources.setIsolationType(amhx::kIsolationNoTran);
    resources.setValues(jobId);
    int state = 0;
    int rc;
    while ((rc = getNextRow(resources, &state, amhx::common::kJobResourcesFetchTimeout,
                            amhx::common::kJobResourcesFetchFlags)) == zk::db::DB_OK)
        amhx::common::logJobResource(log(), kTag, jobId, *resources.getDataPtr());
    // Running out of rows is the normal end, so a job with nothing reserved also returns 0.
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().DebugJob(kTag, jobId, "Failed to get allocated resources for job [%d]. %s", jobId, resources.getErrorStr(rc));
    return rc;
}
