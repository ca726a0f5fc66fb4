// Body of the procedure archAllowJobForCopy: lets a job be copied, or copied
// again, to a copy.
//
// Inputs: jobId, quadrelId, copyId, recopy (1 or 0). Output: retVal 0 when
// allowed, else the refusal reason: 5 a recopy to the policy's primary copy
// (copy number 1); 1 the job has no data statistics row on the copy's source
// copy (its sourceCopyId, or the policy's primary copy when that is 0), so
// there is nothing to copy from. When allowed, the job's row on the copy loses
// its disallow bit (1) and is to be copied (status 101), unless it is already
// copied (100) and no recopy is asked; a job without a row on the copy gets
// one made from its source row.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

constexpr long long kNotOnSource = 1;
constexpr long long kRecopyToPrimary = 5;
constexpr long long kPrimaryCopyNumber = 1;

constexpr const char* kCopySql =
    "SELECT C.copy, COALESCE(NULLIF(C.sourceCopyId, 0),"
    " (SELECT P.id FROM archGroupCopy P WHERE P.archGroupId = C.archGroupId AND P.copy = 1), 0)"
    " FROM archGroupCopy C WHERE C.id = ?";
constexpr const char* kOnSourceSql =
    "SELECT 1 FROM JMJobDataStats WHERE archGrpCopyId = ? AND jobId = ? AND quadrelId = ?";
constexpr const char* kAllowSql =
    "UPDATE JMJobDataStats SET disabled = disabled & ~1,"
    " status = CASE WHEN ? = 1 OR status <> 100 THEN 101 ELSE status END"
    " WHERE archGrpCopyId = ? AND jobId = ? AND quadrelId = ?";
constexpr const char* kAddSql =
    "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, opType, status, appId, quadrelId)"
    " SELECT jobId, archGrpId, ?, dataType, opType, 101, appId, quadrelId FROM JMJobDataStats"
    " WHERE archGrpCopyId = ? AND jobId = ? AND quadrelId = ?";

int archAllowJobForCopyBody(ProcCall& call) {
    const DBValue& jobId = call.input(0);
    const DBValue& quadrelId = call.input(1);
    const DBValue& copyId = call.input(2);
    const long long recopy = call.intInput(3);
    DBRowValues copy;
    int rc = call.queryOne(kCopySql, {copyId}, copy);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    if (rc == DB_OK && recopy == 1 && asInt64(copy[0]) == kPrimaryCopyNumber) {
        call.yield({kRecopyToPrimary});
        return DB_OK;
    }
    const long long sourceId = rc == DB_OK ? asInt64(copy[1]) : 0;
    DBRowValues onSource;
    rc = call.queryOne(kOnSourceSql, {sourceId, jobId, quadrelId}, onSource);
    if (rc == DB_NO_DATA) {
        call.yield({kNotOnSource});
        return DB_OK;
    }
    if (rc != DB_OK) return rc;
    if ((rc = call.exec(kAllowSql, {recopy, copyId, jobId, quadrelId})) != DB_OK) return rc;
    if (call.changes() == 0 && (rc = call.exec(kAddSql, {copyId, sourceId, jobId, quadrelId})) != DB_OK) return rc;
    call.yield({0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archAllowJobForCopy", &archAllowJobForCopyBody,
                              {kCopySql, kOnSourceSql, kAllowSql, kAddSql});

}  // namespace
}  // namespace archmgr::catalog
