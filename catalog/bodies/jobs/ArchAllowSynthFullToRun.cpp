// Body of the procedure ArchAllowSynthFullToRun: whether a synthetic full job
// may run while a partition of its dedup database is offline.
//
// Inputs: job id, deployment id. One row: retVal, the number held by the
// current property "Allow Synthetic Full When DDB Partition Offline" of the
// job's subclient; 0 when the subclient has none or the job is not known.
#include "Db/Proc/ArchAllowSynthFullToRun.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// Parameters: job, deployment.
constexpr const char* kAllowSql =
    "SELECT COALESCE((SELECT CAST(P.attrVal AS INTEGER) FROM JMBkpJobInfo B CROSS JOIN APP_SubClientProp P"
    " ON P.componentNameId = B.applicationId WHERE B.jobId = ? AND B.quadrelId = ?"
    " AND P.attrName = 'Allow Synthetic Full When DDB Partition Offline' AND P.modified = 0), 0)";

int archAllowSynthFullToRunBody(ProcCall& call) { return call.yieldQuery(kAllowSql, {call.input(0), call.input(1)}); }

const ProcRegistrar registrar("ArchAllowSynthFullToRun", &archAllowSynthFullToRunBody, {kAllowSql});

}  // namespace
}  // namespace archmgr::catalog
