// Body of the procedure SelectLinkedJobsForAuxCopy: the jobs linked to the
// jobs to be copied to a copy (JMJobDataLink children of its rows in state
// 101 to 103) are to be copied with them. Each child gets one row in state
// 101 for each of its rows on the copy's source copy (sourceCopyId, or the
// policy's default copy when it has none), stamped with the statistics
// modification time; rows the copy has already are kept as they are. Always
// answers one row, retVal 0.
#include "Db/Proc/SelectLinkedJobsForAuxCopy.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kPolicy, kCopy, kStamp };

// Parameters: stamp twice, copy, policy.
constexpr const char* kAddLinkedSql =
    "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, opType, status, appId, quadrelId,"
    " modifiedTime, jobSelectionTime)"
    " SELECT DISTINCT S.jobId, C.archGroupId, C.id, S.dataType, S.opType, 101, S.appId, S.quadrelId, ?, ?"
    " FROM archGroupCopy C JOIN archGroup G ON G.id = C.archGroupId"
    " JOIN JMJobDataStats P ON P.archGrpCopyId = C.id AND P.status IN (101, 102, 103)"
    " JOIN JMJobDataLink L ON L.quadrelId = P.quadrelId AND L.parentJobId = P.jobId AND L.childJobId > 0"
    " JOIN JMJobDataStats S ON S.jobId = L.childJobId AND S.quadrelId = L.quadrelId"
    " AND S.archGrpCopyId = CASE WHEN C.sourceCopyId > 0 THEN C.sourceCopyId ELSE G.defaultCopy END"
    " WHERE C.id = ? AND C.archGroupId = ?"
    " AND NOT EXISTS (SELECT 1 FROM JMJobDataStats D WHERE D.jobId = S.jobId AND D.archGrpCopyId = C.id"
    " AND D.dataType = S.dataType AND D.quadrelId = S.quadrelId)";

int selectLinkedJobsForAuxCopyBody(ProcCall& call) {
    const int rc = call.exec(kAddLinkedSql, {call.input(kStamp), call.input(kStamp), call.input(kCopy),
                                             call.input(kPolicy)});
    if (rc == DB_OK) call.yield({0LL});
    return rc;
}

const ProcRegistrar registrar("SelectLinkedJobsForAuxCopy", &selectLinkedJobsForAuxCopyBody, {kAddLinkedSql});

}  // namespace
}  // namespace archmgr::catalog
