// Bodies of the procedures that change and list the jobs picked for a mining
// subclient: by a list of jobs (archMiningPickJobs, archMiningUnpickJobs), by
// start time (archMiningUnpickJobsByTime), and the picks still waiting for a
// mining job (archGetMinableJobs). A pick keeps the job's subclient and start
// from the job's backup statistics; a job without them is not picked, and
// picking a job twice changes nothing. A pick already mined (miningStatus not
// 0) is never withdrawn.
//
// The job list is the document <r><h jobId="..." quadrelId="..." />...</r>.
// The list bodies yield retVal 0, or 1 when the list cannot be read (nothing
// changes).
#include "catalog/bodies/jobs/PickedJobListBodies.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// ?1 mining subclient, ?2 job, ?3 deployment.
constexpr const char* kPickSql =
    "INSERT OR IGNORE INTO archMiningPickedJobs (miningAppId, jobId, quadrelId, appId, startDate)"
    " SELECT ?1, jobId, quadrelId, appId, servStartDate FROM JMBkpStats WHERE jobId = ?2 AND quadrelId = ?3";
constexpr const char* kUnpickSql =
    "DELETE FROM archMiningPickedJobs WHERE miningAppId = ?1 AND jobId = ?2 AND quadrelId = ?3 AND miningStatus = 0";
// ?1 mining subclient, ?2 time.
constexpr const char* kUnpickByTimeSql =
    "DELETE FROM archMiningPickedJobs WHERE miningAppId = ?1 AND startDate < ?2 AND miningStatus = 0";
// ?1 mining subclient. The mining job that asks (its id and deployment) does
// not narrow the list: every job of the subclient's picks waits for one.
constexpr const char* kMinableSql =
    "SELECT jobId, quadrelId, miningStatus FROM archMiningPickedJobs WHERE miningAppId = ?1 AND miningStatus = 0"
    " ORDER BY jobId, quadrelId";

int archMiningPickJobsBody(ProcCall& call) { return forEachPickedJob(call, kPickSql); }

int archMiningUnpickJobsBody(ProcCall& call) { return forEachPickedJob(call, kUnpickSql); }

int archMiningUnpickJobsByTimeBody(ProcCall& call) {
    const int rc = call.exec(kUnpickByTimeSql, {call.input(0), call.input(1)});
    return rc == DB_OK ? answerRetVal(call, 0) : rc;
}

int archGetMinableJobsBody(ProcCall& call) { return call.yieldQuery(kMinableSql, {call.input(0)}); }

const ProcRegistrar pick("archMiningPickJobs", &archMiningPickJobsBody, {kPickSql});
const ProcRegistrar unpick("archMiningUnpickJobs", &archMiningUnpickJobsBody, {kUnpickSql});
const ProcRegistrar unpickByTime("archMiningUnpickJobsByTime", &archMiningUnpickJobsByTimeBody, {kUnpickByTimeSql});
const ProcRegistrar minable("archGetMinableJobs", &archGetMinableJobsBody, {kMinableSql});

}  // namespace
}  // namespace archmgr::catalog
