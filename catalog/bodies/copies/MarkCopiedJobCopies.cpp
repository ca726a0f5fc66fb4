// Body of the procedure markCopiedJobCopies: the jobs that an auxiliary-copy
// job took for one copy become copied there (status 100, copiedTime now) once
// every valid archive file of the job has a valid copy on that copy; the jobs
// still waiting are counted.
//
// Inputs: deployment, storage policy, copy, auxiliary-copy job, now. The copy
// names its storage policy, so the policy input narrows nothing. Output:
// retVal, the number of the job's to-be-copied jobs not fully copied (0 all).
#include <utility>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kQuadrelId, kArchGroupId, kCopyId, kAuxCopyJobId, kNow };

// ?1 deployment, ?2 copy, ?3 auxiliary-copy job, ?4 now.
constexpr const char* kMarkSql =
    "UPDATE JMJobDataStats SET status = 100, copiedTime = ?4"
    " WHERE auxCopyJobId = ?3 AND archGrpCopyId = ?2 AND quadrelId = ?1 AND status IN (101, 102, 103)"
    " AND (disabled & 1) = 0"
    " AND NOT EXISTS (SELECT 1 FROM archFile F WHERE F.jobId = JMJobDataStats.jobId"
    " AND F.quadrelId = JMJobDataStats.quadrelId AND F.isValid = 1"
    " AND NOT EXISTS (SELECT 1 FROM archFileCopy C WHERE C.archFileId = F.id AND C.quadrelId = F.quadrelId"
    " AND C.archCopyId = ?2 AND C.isValid = 1))";

constexpr const char* kLeftSql =
    "SELECT COUNT(DISTINCT jobId) FROM JMJobDataStats"
    " WHERE auxCopyJobId = ?3 AND archGrpCopyId = ?2 AND quadrelId = ?1 AND status IN (101, 102, 103)"
    " AND (disabled & 1) = 0";

int markCopiedJobCopiesBody(ProcCall& call) {
    const DBRowValues params = {call.input(kQuadrelId), call.input(kCopyId), call.input(kAuxCopyJobId),
                                call.input(kNow)};
    int rc = call.exec(kMarkSql, params);
    if (rc != DB_OK) return rc;
    DBRowValues left;
    rc = call.queryOne(kLeftSql, {call.input(kQuadrelId), call.input(kCopyId), call.input(kAuxCopyJobId)}, left);
    if (rc != DB_OK) return rc;
    call.yield(std::move(left));
    return DB_OK;
}

const ProcRegistrar registrar("markCopiedJobCopies", &markCopiedJobCopiesBody, {kMarkSql, kLeftSql});

}  // namespace
}  // namespace archmgr::catalog
