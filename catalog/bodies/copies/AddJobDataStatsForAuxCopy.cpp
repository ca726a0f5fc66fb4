// Body of the procedure addJobDataStatsForAuxCopy: adds a job picked for a
// copy to the copy's jobs to be copied (status 101), one row for each of the
// job's rows on the copy it is copied from (fourth input), stamped with the
// statistics modification time. Rows the copy has already are kept as they
// are. The catalogue has no storage policy setting that avoids duplicate jobs
// across selective copies, so the answer is always 0 (added); the period of
// the pick is not kept.
#include "Db/Proc/addJobDataStatsForAuxCopy.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kJob, kQuadrel, kCopy, kSourceCopy, kStamp };

constexpr const char* kAddSql =
    "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, opType, status, appId, quadrelId,"
    " modifiedTime, jobSelectionTime)"
    " SELECT S.jobId, C.archGroupId, C.id, S.dataType, S.opType, 101, S.appId, S.quadrelId, ?, ?"
    " FROM JMJobDataStats S JOIN archGroupCopy C ON C.id = ?"
    " WHERE S.jobId = ? AND S.quadrelId = ? AND S.archGrpCopyId = ?"
    " AND NOT EXISTS (SELECT 1 FROM JMJobDataStats D WHERE D.jobId = S.jobId AND D.archGrpCopyId = C.id"
    " AND D.dataType = S.dataType AND D.quadrelId = S.quadrelId)";

int addJobDataStatsForAuxCopyBody(ProcCall& call) {
    const int rc = call.exec(kAddSql, {call.input(kStamp), call.input(kStamp), call.input(kCopy), call.input(kJob),
                                       call.input(kQuadrel), call.input(kSourceCopy)});
    if (rc == DB_OK) call.yield({0LL});
    return rc;
}

const ProcRegistrar registrar("addJobDataStatsForAuxCopy", &addJobDataStatsForAuxCopyBody, {kAddSql});

}  // namespace
}  // namespace archmgr::catalog
