// Bodies of the procedures that change which snapshot jobs are chosen for a
// storage policy's backup copy, by a list of jobs
// (archMaterializeSnapshotPickJobs, archMaterializeSnapshotUnpickJobs) or by
// start time (archMaterializeSnapshotUnpickByTime). A job that waits to be
// chosen has materializationStatus 104; a chosen one waits for its copy
// (101, 102 or 103) under the policy it was chosen for; a copied one has 100
// and stays so. Withdrawn jobs (disabled bit 1) are never chosen, and picking
// a job twice changes nothing. The unpick reasons and option are the
// caller's; none changes what is done.
//
// The job list is the document <r><h jobId="..." quadrelId="..." />...</r>.
// Each body yields retVal 0, or 1 when the list cannot be read (nothing
// changes).
#include "catalog/bodies/jobs/PickedJobListBodies.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// ?1 storage policy, ?2 job, ?3 deployment.
constexpr const char* kPickSql =
    "UPDATE JMJobSnapshotStats SET materializationStatus = 101, archGrpId = ?1"
    " WHERE jobId = ?2 AND quadrelId = ?3 AND materializationStatus = 104 AND (disabled & 1) = 0";
constexpr const char* kUnpickSql =
    "UPDATE JMJobSnapshotStats SET materializationStatus = 104"
    " WHERE jobId = ?2 AND quadrelId = ?3 AND archGrpId = ?1 AND materializationStatus IN (101, 102, 103)";
// ?1 storage policy, ?2 time.
constexpr const char* kUnpickByTimeSql =
    "UPDATE JMJobSnapshotStats SET materializationStatus = 104"
    " WHERE archGrpId = ?1 AND materializationStatus IN (101, 102, 103) AND EXISTS (SELECT 1 FROM JMBkpStats B"
    " WHERE B.jobId = JMJobSnapshotStats.jobId AND B.quadrelId = JMJobSnapshotStats.quadrelId"
    " AND B.servStartDate < ?2)";

int archMaterializeSnapshotPickJobsBody(ProcCall& call) { return forEachPickedJob(call, kPickSql); }

int archMaterializeSnapshotUnpickJobsBody(ProcCall& call) { return forEachPickedJob(call, kUnpickSql); }

int archMaterializeSnapshotUnpickByTimeBody(ProcCall& call) {
    const int rc = call.exec(kUnpickByTimeSql, {call.input(0), call.input(1)});
    return rc == DB_OK ? answerRetVal(call, 0) : rc;
}

const ProcRegistrar pick("archMaterializeSnapshotPickJobs", &archMaterializeSnapshotPickJobsBody, {kPickSql});
const ProcRegistrar unpick("archMaterializeSnapshotUnpickJobs", &archMaterializeSnapshotUnpickJobsBody,
                           {kUnpickSql});
const ProcRegistrar unpickByTime("archMaterializeSnapshotUnpickByTime", &archMaterializeSnapshotUnpickByTimeBody,
                                 {kUnpickByTimeSql});

}  // namespace
}  // namespace archmgr::catalog
