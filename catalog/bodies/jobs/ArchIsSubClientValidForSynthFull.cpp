// Body of the procedure archIsSubClientValidForSynthFull: whether a subclient
// can build a synthetic full out of its latest cycle.
//
// Inputs: subclient id, a reserved 0. One row: o_retCode 0 and o_validStatus
// 2 when the subclient has no completed full job, 3 when the data of its
// latest full is on no copy any more (no copied row without the disabled bits
// 0x40, 0x100 and 0x1000), 4 when no completed incremental (2) or
// differential (4) job ran after that full, else 1.
#include "Db/Proc/archIsSubClientValidForSynthFull.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// Parameters: subclient twice.
constexpr const char* kValidSql =
    "WITH lastFull AS (SELECT jobId, quadrelId, servStartDate FROM JMBkpStats"
    " WHERE appId = ? AND bkpLevel = 1 AND status = 1 ORDER BY servStartDate DESC LIMIT 1)"
    " SELECT 0, CASE WHEN NOT EXISTS (SELECT 1 FROM lastFull) THEN 2"
    " WHEN NOT EXISTS (SELECT 1 FROM lastFull F CROSS JOIN JMJobDataStats D ON D.jobId = F.jobId"
    " AND D.quadrelId = F.quadrelId WHERE D.status = 100 AND (D.disabled & 4416) = 0) THEN 3"
    " WHEN NOT EXISTS (SELECT 1 FROM lastFull F CROSS JOIN JMBkpStats J ON J.appId = ?"
    " AND J.servStartDate > F.servStartDate WHERE J.bkpLevel IN (2, 4) AND J.status = 1) THEN 4"
    " ELSE 1 END";

int archIsSubClientValidForSynthFullBody(ProcCall& call) {
    return call.yieldQuery(kValidSql, {call.input(0), call.input(0)});
}

const ProcRegistrar registrar("archIsSubClientValidForSynthFull", &archIsSubClientValidForSynthFullBody, {kValidSql});

}  // namespace
}  // namespace archmgr::catalog
