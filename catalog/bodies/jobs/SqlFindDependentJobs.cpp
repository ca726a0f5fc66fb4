// Body of the procedure SqlFindDependentJobs: the jobs that depend on a job,
// those of its full backup cycle (catalog/bodies/jobs/JobCycleSql.h) that started
// at or after it, the job itself among them.
//
// Inputs: jobId, quadrelId, copyId.
#include "Db/Proc/SqlFindDependentJobs.h"
#include "catalog/bodies/jobs/JobCycleSql.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

const std::string kDependents = jobCycleSql("", " AND J.servStartDate >= Job.servStartDate");

int sqlFindDependentJobsBody(zk::db::ProcCall& call) {
    return yieldJobCycle(call, kDependents);
}

const zk::db::ProcRegistrar registrar("SqlFindDependentJobs", &sqlFindDependentJobsBody, {kDependents});

}  // namespace
}  // namespace archmgr::catalog
