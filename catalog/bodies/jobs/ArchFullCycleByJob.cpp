// Body of the procedure archFullCycleByJob: the jobs of the full backup cycle
// that holds a job, earliest first (catalog/bodies/jobs/JobCycleSql.h).
//
// Inputs: jobId, quadrelId, copyId.
#include "Db/Proc/archFullCycleByJob.h"
#include "catalog/bodies/jobs/JobCycleSql.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

const std::string kCycle = jobCycleSql("", "");

int archFullCycleByJobBody(zk::db::ProcCall& call) {
    return yieldJobCycle(call, kCycle);
}

const zk::db::ProcRegistrar registrar("archFullCycleByJob", &archFullCycleByJobBody, {kCycle});

}  // namespace
}  // namespace archmgr::catalog
