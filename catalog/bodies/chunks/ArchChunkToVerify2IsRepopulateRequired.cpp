// Body of the procedure archChunkToVerify2IsRepopulateRequired: whether a
// running data-verification job should populate again. The job's storage
// policy and copy come from its row in JMAdminJobInfoTable; its copies are
// that copy, or every active copy of the policy. The answer is retCode 0 and
// repopulate 1 when one of them has a backup job marked to be verified (the
// low eight bits of archCheckStatus are 1) whose data is on the copy (status
// 100) and of which the job has no work row on that copy yet; with
// skipNewBackups 1 backup jobs that started after the verification job are
// not counted. Else repopulate 0; retCode 1 when the job has no row.
//
// Inputs: job, skipNewBackups.
#include <vector>

#include "platform/base/LocalDeployment.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kNoSuchJob = 1;

constexpr const char* kJobSql =
    "SELECT archGrpID, archGrpCopyID, servStart FROM JMAdminJobInfoTable WHERE jobId = ? AND quadrelId = ?";
// ?1 policy, ?2 the job's copy (0: every copy).
constexpr const char* kCopiesSql =
    "SELECT id FROM archGroupCopy WHERE archGroupId = ?1 AND isActive <> 0 AND (?2 = 0 OR id = ?2)";
// ?1 copy, ?2 job, ?3 skipNewBackups, ?4 the job's start.
constexpr const char* kNewJobsSql =
    "SELECT EXISTS (SELECT 1 FROM JMJobDataStats D WHERE D.archGrpCopyId = ?1 AND D.status = 100"
    " AND (D.archCheckStatus & 255) = 1"
    " AND (?3 = 0 OR NOT EXISTS (SELECT 1 FROM JMBkpStats B WHERE B.jobId = D.jobId AND B.quadrelId = D.quadrelId"
    " AND B.servStartDate > ?4))"
    " AND NOT EXISTS (SELECT 1 FROM archChunkToVerify2 W WHERE W.AdminJobId = ?2 AND W.CopyId = ?1"
    " AND W.BackupJobId = D.jobId))";

int repopulateRequiredBody(ProcCall& call) {
    DBRowValues job;
    int rc = call.queryOne(kJobSql, {call.input(0), kLocalDeployment}, job);
    if (rc == DB_NO_DATA) {
        call.yield({kNoSuchJob, 0LL});
        return DB_OK;
    }
    if (rc != DB_OK) return rc;
    std::vector<DBRowValues> copies;
    if ((rc = call.query(kCopiesSql, {job[0], job[1]}, copies)) != DB_OK) return rc;
    for (const DBRowValues& copy : copies) {
        DBRowValues found;
        if ((rc = call.queryOne(kNewJobsSql, {copy[0], call.input(0), call.input(1), job[2]}, found)) != DB_OK)
            return rc;
        if (asInt64(found[0]) != 0) {
            call.yield({0LL, 1LL});
            return DB_OK;
        }
    }
    call.yield({0LL, 0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archChunkToVerify2IsRepopulateRequired", &repopulateRequiredBody,
                              {kJobSql, kCopiesSql, kNewJobsSql});

}  // namespace
}  // namespace archmgr::catalog
