// Body of the procedure archMaterializeSnapshotPickJobs: the listed snapshot
// jobs are chosen for the backup copy of the storage policy. A job is chosen
// only while it waits to be chosen (materializationStatus 104, not withdrawn):
// it then waits for its copy (101) under that policy. Jobs already chosen,
// copied or withdrawn stay as they are, so picking a job twice changes nothing.
//
// Inputs: storage policy, the job list "<r><h jobId=.. quadrelId=.. /></r>".
// Output: retVal, 0, or 1 when the list cannot be read (nothing changes).
#include "catalog/bodies/XmlNumberRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kUnreadableList = 1;

// ?1 storage policy, ?2 job, ?3 deployment.
constexpr const char* kPickSql =
    "UPDATE JMJobSnapshotStats SET materializationStatus = 101, archGrpId = ?1"
    " WHERE jobId = ?2 AND quadrelId = ?3 AND materializationStatus = 104 AND (disabled & 1) = 0";

int archMaterializeSnapshotPickJobsBody(ProcCall& call) {
    const auto jobs = readXmlNumberRows(call.textInput(1), "r", "h", {"jobId", "quadrelId"});
    if (!jobs) {
        call.yield({kUnreadableList});
        return DB_OK;
    }
    for (const auto& job : *jobs)
        if (const int rc = call.exec(kPickSql, {call.input(0), job[0], job[1]}); rc != DB_OK) return rc;
    call.yield({0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archMaterializeSnapshotPickJobs", &archMaterializeSnapshotPickJobsBody, {kPickSql});

}  // namespace
}  // namespace archmgr::catalog
