// Body of the procedure archDeferredCatalogCheckPickedJobs: whether the
// picked jobs of a storage policy can be catalogued at all, which needs the
// policy's snapshot copy. retVal 80 when the policy has no snapshot copy (or
// is no policy), else 0.
//
// Input: storage policy. Output: retVal.
#include "catalog/values/SnapCopyAnswers.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// ?1 storage policy.
constexpr const char* kSnapCopySql = "SELECT defaultSnapCopy FROM archGroup WHERE id = ?1";

using archmgr::catalog::values::kNoSnapCopy;

int archDeferredCatalogCheckPickedJobsBody(ProcCall& call) {
    DBRowValues row;
    const int rc = call.queryOne(kSnapCopySql, {call.input(0)}, row);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    const bool hasSnapCopy = rc == DB_OK && asInt64(row[0]) > 0;
    call.yield({DBValue(hasSnapCopy ? 0LL : kNoSnapCopy)});
    return DB_OK;
}

const ProcRegistrar registrar("archDeferredCatalogCheckPickedJobs", &archDeferredCatalogCheckPickedJobsBody,
                              {kSnapCopySql});

}  // namespace
}  // namespace archmgr::catalog
