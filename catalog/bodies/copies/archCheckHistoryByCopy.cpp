// Body of the cursor archCheckHistoryByCopy: the archive-check history on a
// copy of the jobs complete there (every row there complete, of the aged
// selection, inside the window and level selection), by deployment, job and
// end of the check.
//
// Inputs: copy, aged selector, level selector, start-time window (begin, end),
// every client, client-list document. Output: job, deployment, end, status.
#include <string>

#include "catalog/bodies/copies/CopyJobSelection.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
using namespace copyjobs;

const std::string kSql =
    std::string("WITH Jobs AS (SELECT DISTINCT J.jobId, J.quadrelId FROM JMJobDataStats J"
    " WHERE J.archGrpCopyId = ?1 AND J.status = 100 AND ") +
    kAgedFilter + " AND " + kClientFilter +
    "), Kept AS (SELECT J.jobId, J.quadrelId FROM Jobs J WHERE " + kCompleteOnCopy + " AND " +
    kWindowFilter +
    ") SELECT H.jobId, H.quadrelId, H.archCheckEndTime, H.archCheckStatus FROM Kept K"
    " CROSS JOIN archCheckHistory H ON H.jobId = K.jobId AND H.quadrelId = K.quadrelId"
    " AND H.archCopyId = ?1"
    " ORDER BY H.quadrelId, H.jobId, H.archCheckEndTime";

int archCheckHistoryByCopyBody(ProcCall& call) {
    return yieldCursorSelection(call, kSql, true);
}

const ProcRegistrar registrar("archCheckHistoryByCopy", &archCheckHistoryByCopyBody, {kSql});

}  // namespace
}  // namespace archmgr::catalog
