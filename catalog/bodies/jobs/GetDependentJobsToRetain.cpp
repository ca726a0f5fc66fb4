// Body of the procedure GetDependentJobsToRetain: the jobs retained together
// with a job, its full backup cycle (catalog/bodies/jobs/JobCycleSql.h), each with
// the end of its manual retention on the copy: the latest over the job's data
// types there, 0 when it has none (always for copy 0, which names no copy).
//
// Inputs: jobId, quadrelId, copyId.
#include "Db/Proc/GetDependentJobsToRetain.h"
#include "catalog/bodies/jobs/JobCycleSql.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

const std::string kRetainedCycle = jobCycleSql(
    ", COALESCE((SELECT MAX(D.manualRetentionEndTime) FROM JMJobDataStats D WHERE D.jobId = J.jobId"
    " AND D.archGrpCopyId = ?3 AND D.quadrelId = J.quadrelId), 0)",
    "");

int getDependentJobsToRetainBody(zk::db::ProcCall& call) {
    return yieldJobCycle(call, kRetainedCycle);
}

const zk::db::ProcRegistrar registrar("GetDependentJobsToRetain", &getDependentJobsToRetainBody, {kRetainedCycle});

}  // namespace
}  // namespace archmgr::catalog
