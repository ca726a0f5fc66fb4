// Body of the procedure archPruneSpoolCopies: a spool copy (an aging rule of
// no retention days and no full cycles) keeps a backup only until it has
// reached the copies fed from it. For each backup job that the auxiliary-copy
// job has copied, the job's copy on the spool copy it was copied from (its
// destination's source copy, the policy's primary copy when none is named) is
// aged (bit 256 of disabled, with the aging time) once no copy fed from the
// spool copy still waits for the job; a copy that has the job marked not to
// be copied does not wait for it. Data aging later removes what is aged.
//
// Input: the auxiliary-copy job. Output: retVal 0.
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kAged = 256;

// Input: the auxiliary-copy job. Rows: job, deployment, spool copy.
constexpr const char* kCopiedFromSpoolSql =
    "SELECT DISTINCT D.jobId, D.quadrelId, S.id FROM JMJobDataStats D"
    " JOIN archGroupCopy C ON C.id = D.archGrpCopyId"
    " JOIN archGroup G ON G.id = C.archGroupId"
    " JOIN archGroupCopy S ON S.id = (CASE WHEN C.sourceCopyId > 0 THEN C.sourceCopyId ELSE G.defaultCopy END)"
    " AND S.id <> C.id"
    " JOIN archAgingRule R ON R.copyId = S.id AND R.retentionDays = 0 AND R.fullCycles = 0"
    " WHERE D.auxCopyJobId = ? AND D.status = 100";

// Inputs: job, deployment, spool copy. Whether a copy fed from it still waits for the job.
constexpr const char* kStillWaitedForSql =
    "SELECT COUNT(*) FROM JMJobDataStats P"
    " JOIN archGroupCopy PC ON PC.id = P.archGrpCopyId"
    " JOIN archGroup G ON G.id = PC.archGroupId"
    " WHERE P.jobId = ?1 AND P.quadrelId = ?2 AND PC.id <> ?3"
    " AND (CASE WHEN PC.sourceCopyId > 0 THEN PC.sourceCopyId ELSE G.defaultCopy END) = ?3"
    " AND P.status <> 100 AND (P.disabled & 1) = 0";

// Inputs: aged bit, now, job, deployment, spool copy.
constexpr const char* kAgeSql =
    "UPDATE JMJobDataStats SET disabled = disabled | ?1, agedTime = ?2"
    " WHERE jobId = ?3 AND quadrelId = ?4 AND archGrpCopyId = ?5 AND (disabled & ?1) = 0";

int ageWhenCopiedEverywhere(ProcCall& call, const DBRowValues& spoolJob, long long now) {
    DBRowValues waiting;
    int rc = call.queryOne(kStillWaitedForSql, spoolJob, waiting);
    if (rc != DB_OK || asInt64(waiting[0]) != 0) return rc;
    return call.exec(kAgeSql, {kAged, now, spoolJob[0], spoolJob[1], spoolJob[2]});
}

int pruneSpoolCopiesBody(ProcCall& call) {
    std::vector<DBRowValues> spoolJobs;
    int rc = call.query(kCopiedFromSpoolSql, {call.input(0)}, spoolJobs);
    const long long now = zk::seams::nowSeconds();
    for (size_t i = 0; rc == DB_OK && i < spoolJobs.size(); ++i) rc = ageWhenCopiedEverywhere(call, spoolJobs[i], now);
    if (rc != DB_OK) return rc;
    call.yield({0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archPruneSpoolCopies", &pruneSpoolCopiesBody,
                              {kCopiedFromSpoolSql, kStillWaitedForSql, kAgeSql});

}  // namespace
}  // namespace archmgr::catalog
