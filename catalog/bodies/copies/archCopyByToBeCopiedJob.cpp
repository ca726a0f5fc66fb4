// Body of the cursor archCopyByToBeCopiedJob: the jobs complete on a source
// copy (every row there complete and in play) that the inside window and level
// selection keeps, each with the active copies fed from the source that still
// wait for it. A copy is fed from the source when it names the source, or when
// the source is the policy's primary copy and it names no source.
//
// Inputs: source copy, level selector, start-time window (begin, end), every
// client, client-list document. Output: job, deployment, copy, copy name.
#include <string>

#include "catalog/bodies/copies/CopyJobSelection.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
using namespace copyjobs;

const std::string kSql =
    std::string("WITH Jobs AS (SELECT DISTINCT J.jobId, J.quadrelId FROM JMJobDataStats J"
    " WHERE J.archGrpCopyId = ?1 AND J.status = 100 AND J.disabled = 0 AND ") +
    kClientFilter +
    "), Kept AS (SELECT J.jobId, J.quadrelId FROM Jobs J WHERE " + kCompleteOnCopy + " AND " +
    kWindowFilter +
    "), Dest AS (SELECT C.id, C.name FROM archGroupCopy S"
    " JOIN archGroup G ON G.id = S.archGroupId"
    " JOIN archGroupCopy C ON C.archGroupId = S.archGroupId"
    " WHERE S.id = ?1 AND C.id <> ?1 AND C.isActive = 1"
    " AND ((G.defaultCopy = ?1 AND C.sourceCopyId = 0) OR C.sourceCopyId = ?1))"
    " SELECT DISTINCT K.jobId, K.quadrelId, W.archGrpCopyId, Dest.name FROM Kept K"
    " CROSS JOIN Dest"
    " CROSS JOIN JMJobDataStats W ON W.archGrpCopyId = Dest.id AND W.jobId = K.jobId"
    " AND W.quadrelId = K.quadrelId"
    " WHERE W.status IN (101, 102, 103) AND (W.disabled & 257) = 0"
    " ORDER BY K.quadrelId, K.jobId, W.archGrpCopyId";

int archCopyByToBeCopiedJobBody(ProcCall& call) {
    return yieldCursorSelection(call, kSql, false);
}

const ProcRegistrar registrar("archCopyByToBeCopiedJob", &archCopyByToBeCopiedJobBody, {kSql});

}  // namespace
}  // namespace archmgr::catalog
