// Body of the procedure archJobDataStatsCreate: creates the job data
// statistics rows of a job, one for each data type of the job's valid archive
// files and each active copy of their storage policy, with the job's data on
// the policy's default copy (status 100) and still to be copied to the others
// (101), stamped with the statistics modification time. The third input is
// the job's operation type; the fourth, when not 0, the one data type to
// create rows for; the text input is not read. Rows that exist are kept as
// they are. The answer is always 0.
#include "Db/Proc/archJobDataStatsCreate.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kJob, kQuadrel, kOpType, kDataType, kStamp };

constexpr const char* kCreateSql =
    "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, opType, status, appId, quadrelId,"
    " modifiedTime)"
    " SELECT F.jobId, F.archGroupId, C.id, F.fileType, ?, CASE WHEN C.id = G.defaultCopy THEN 100 ELSE 101 END,"
    " MIN(F.appId), F.quadrelId, ?"
    " FROM archFile F JOIN archGroup G ON G.id = F.archGroupId"
    " JOIN archGroupCopy C ON C.archGroupId = F.archGroupId AND C.isActive = 1"
    " WHERE F.jobId = ? AND F.quadrelId = ? AND F.isValid = 1 AND (? = 0 OR F.fileType = ?)"
    " GROUP BY F.jobId, F.archGroupId, C.id, F.fileType, F.quadrelId, G.defaultCopy"
    " ON CONFLICT DO NOTHING";

int archJobDataStatsCreateBody(ProcCall& call) {
    const int rc = call.exec(kCreateSql, {call.input(kOpType), call.input(kStamp), call.input(kJob),
                                          call.input(kQuadrel), call.input(kDataType), call.input(kDataType)});
    if (rc == DB_OK) call.yield({0LL});
    return rc;
}

const ProcRegistrar registrar("archJobDataStatsCreate", &archJobDataStatsCreateBody, {kCreateSql});

}  // namespace
}  // namespace archmgr::catalog
