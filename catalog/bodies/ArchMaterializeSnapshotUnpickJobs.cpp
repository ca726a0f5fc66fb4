// Body of the procedure archMaterializeSnapshotUnpickJobs: the listed jobs that
// wait for their backup copy under the storage policy (materializationStatus
// 101 to 103) wait again to be chosen (104). Copied jobs stay copied. The
// reason and the option are the caller's; neither changes what is done.
//
// Inputs: storage policy, the job list "<r><h jobId=.. quadrelId=.. /></r>",
// reason, option. Output: retVal, 0, or 1 when the list cannot be read.
#include "catalog/bodies/XmlNumberRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kUnreadableList = 1;

// ?1 storage policy, ?2 job, ?3 deployment.
constexpr const char* kUnpickSql =
    "UPDATE JMJobSnapshotStats SET materializationStatus = 104"
    " WHERE jobId = ?2 AND quadrelId = ?3 AND archGrpId = ?1 AND materializationStatus IN (101, 102, 103)";

int archMaterializeSnapshotUnpickJobsBody(ProcCall& call) {
    const auto jobs = readXmlNumberRows(call.textInput(1), "r", "h", {"jobId", "quadrelId"});
    if (!jobs) {
        call.yield({kUnreadableList});
        return DB_OK;
    }
    for (const auto& job : *jobs)
        if (const int rc = call.exec(kUnpickSql, {call.input(0), job[0], job[1]}); rc != DB_OK) return rc;
    call.yield({0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archMaterializeSnapshotUnpickJobs", &archMaterializeSnapshotUnpickJobsBody,
                              {kUnpickSql});

}  // namespace
}  // namespace archmgr::catalog
