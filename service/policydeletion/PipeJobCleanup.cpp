// Removal of a job's pipeline job-list rows, outside any transaction.
#include "Db/Tbl/ArchPipelineJobList.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"

int ArchiveManagerHX::cleanUpPipeJobs(int jobId, int quadrelId) {
    ArchPipelineJobList jobList(nullptr);
    // Both columns have to match, so rows with the same job id under another quadrelId stay.
    jobList.setWhere("jobId = %d AND quadrelId = %d", jobId, quadrelId);
    const int rc = jobList.rowDelete();
    // Finding no row counts as success too, so repeating the cleanup of a job is not an error.
    if (rc == zk::db::DB_OK || rc == zk::db::DB_NO_DATA) return 0;
    log().Debug("ArMgrHX::cleanUpPipeJobs", "Error deleting archPipelineJobList record for job [%d] quadrel [%d]: %s",
                jobId, quadrelId, jobList.getErrorStr(rc));
    return amhx::kStatusFailed;
}
