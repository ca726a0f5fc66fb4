// Body of the procedure ArchOnJobMaterialized: a workflow job has put a
// snapshot job on media. The job's snapshot statistics row takes the done
// status 100 and the workflow job, which is all the catalogue keeps of a
// finished materialisation; a job without a row has nothing to finalise.
//
// Inputs: the snapshot job's deployment, the snapshot job, the workflow job.
// Output: o_errorCode and o_sqlError, both 0 once the row is written.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kMaterialized = 100;

// ?1 status, ?2 workflow job, ?3 deployment, ?4 job.
constexpr const char* kFinaliseSql =
    "UPDATE JMJobSnapshotStats SET materializationStatus = ?1, materializationJobId = ?2"
    " WHERE quadrelId = ?3 AND jobId = ?4";

int archOnJobMaterializedBody(ProcCall& call) {
    const int rc = call.exec(kFinaliseSql, {kMaterialized, call.input(2), call.input(0), call.input(1)});
    if (rc != DB_OK) return rc;
    call.yield({0LL, 0LL});
    return DB_OK;
}

const ProcRegistrar registrar("ArchOnJobMaterialized", &archOnJobMaterializedBody, {kFinaliseSql});

}  // namespace
}  // namespace archmgr::catalog
