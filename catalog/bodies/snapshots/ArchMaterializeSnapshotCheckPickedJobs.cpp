// Body of the procedure archMaterializeSnapshotCheckPickedJobs: whether the
// storage policy has the snap copy its chosen jobs are copied from.
//
// Input: storage policy. Output: retVal, 0, or 80 when the policy (or its
// snap copy) does not exist.
#include "catalog/values/SnapCopyAnswers.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

using archmgr::catalog::values::kNoSnapCopy;

constexpr const char* kSnapCopySql = "SELECT defaultSnapCopy FROM archGroup WHERE id = ?";

int archMaterializeSnapshotCheckPickedJobsBody(ProcCall& call) {
    DBRowValues row;
    const int rc = call.queryOne(kSnapCopySql, {call.input(0)}, row);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    call.yield({rc == DB_OK && asInt64(row[0]) > 0 ? 0LL : kNoSnapCopy});
    return DB_OK;
}

const ProcRegistrar registrar("archMaterializeSnapshotCheckPickedJobs", &archMaterializeSnapshotCheckPickedJobsBody,
                              {kSnapCopySql});

}  // namespace
}  // namespace archmgr::catalog
