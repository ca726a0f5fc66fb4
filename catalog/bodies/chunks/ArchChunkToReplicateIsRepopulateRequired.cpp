// Body of the procedure archChunkToReplicateIsRepopulateRequired: whether a
// running auxiliary-copy job should select and populate again. The job's
// storage policy and copy come from its row in JMAdminJobInfoTable; its
// destination copies are that copy, or every active copy of the policy but
// the primary. The answer is retCode 0 and repopulate 1 when one of them has
// jobs to be copied (status 101 to 103, not disabled there) that the job has
// not taken yet (their auxCopyJobId is not the job's), else repopulate 0;
// retCode 1 when the job has no row. The answer is read from the to-be-copied
// marks alone, not from the job's work rows.
#include <vector>

#include "Db/Proc/archChunkToReplicateIsRepopulateRequired.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kNoSuchJob = 1;

constexpr const char* kJobSql =
    "SELECT archGrpID, archGrpCopyID FROM JMAdminJobInfoTable WHERE jobId = ? AND quadrelId = ?";
// ?1 policy, ?2 the job's copy (0: every copy).
constexpr const char* kCopiesSql =
    "SELECT C.id FROM archGroupCopy C JOIN archGroup G ON G.id = C.archGroupId"
    " WHERE C.archGroupId = ?1 AND C.id <> G.defaultCopy AND C.isActive <> 0 AND (?2 = 0 OR C.id = ?2)";
// ?1 copy, ?2 job.
constexpr const char* kUntakenSql =
    "SELECT EXISTS (SELECT 1 FROM JMJobDataStats WHERE archGrpCopyId = ?1 AND status IN (101, 102, 103)"
    " AND (disabled & 1) = 0 AND auxCopyJobId <> ?2)";

int untakenJobsExist(ProcCall& call, const std::vector<DBRowValues>& copies, bool& exist) {
    exist = false;
    for (const DBRowValues& copy : copies) {
        DBRowValues row;
        if (const int rc = call.queryOne(kUntakenSql, {copy[0], call.input(0)}, row); rc != DB_OK) return rc;
        if (asInt64(row[0]) != 0) {
            exist = true;
            return DB_OK;
        }
    }
    return DB_OK;
}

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
    bool exist = false;
    if ((rc = untakenJobsExist(call, copies, exist)) != DB_OK) return rc;
    call.yield({0LL, exist ? 1LL : 0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archChunkToReplicateIsRepopulateRequired", &repopulateRequiredBody,
                              {kJobSql, kCopiesSql, kUntakenSql});

}  // namespace
}  // namespace archmgr::catalog
