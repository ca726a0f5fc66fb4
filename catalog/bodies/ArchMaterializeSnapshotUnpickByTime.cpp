// Body of the procedure archMaterializeSnapshotUnpickByTime: the jobs chosen
// for the storage policy's backup copy (materializationStatus 101 to 103)
// whose backup started before the time wait again to be chosen (104). The
// reason is the caller's and changes nothing.
//
// Inputs: storage policy, time, reason. Output: retVal 0.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// ?1 storage policy, ?2 time.
constexpr const char* kUnpickSql =
    "UPDATE JMJobSnapshotStats SET materializationStatus = 104"
    " WHERE archGrpId = ?1 AND materializationStatus IN (101, 102, 103) AND EXISTS (SELECT 1 FROM JMBkpStats B"
    " WHERE B.jobId = JMJobSnapshotStats.jobId AND B.quadrelId = JMJobSnapshotStats.quadrelId"
    " AND B.servStartDate < ?2)";

int archMaterializeSnapshotUnpickByTimeBody(ProcCall& call) {
    if (const int rc = call.exec(kUnpickSql, {call.input(0), call.input(1)}); rc != DB_OK) return rc;
    call.yield({0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archMaterializeSnapshotUnpickByTime", &archMaterializeSnapshotUnpickByTimeBody,
                              {kUnpickSql});

}  // namespace
}  // namespace archmgr::catalog
