// Body of the procedure SelectLastFullForAuxCopy: the job option "Pick jobs
// for Most Recent Full" of an auxiliary-copy job. For the copy of the first
// input, the most recent full backup (level 1) of each subclient on the copy's
// source copy (the copy it copies from, else the policy's primary copy) that
// started at or after the copy's start time becomes to be copied there
// (status 101, stamped with the second input), one row for each of the job's
// rows on the source. Jobs the copy has already are kept as they are. The
// answer is one row, retVal 0; a copy that does not exist gets no row.
#include "Db/Proc/SelectLastFullForAuxCopy.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kCopy, kStamp };
enum CopyField { kPolicy, kSource, kStartTime };

constexpr const char* kCopySql =
    "SELECT C.archGroupId, CASE WHEN C.sourceCopyId > 0 THEN C.sourceCopyId ELSE G.defaultCopy END, C.startTime"
    " FROM archGroupCopy C JOIN archGroup G ON G.id = C.archGroupId WHERE C.id = ?";

// ?1 source copy, ?2 copy start time, ?3 policy, ?4 copy, ?5 stamp.
constexpr const char* kMarkSql =
    "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, opType, status, appId, quadrelId,"
    " modifiedTime, jobSelectionTime)"
    " SELECT S.jobId, ?3, ?4, S.dataType, S.opType, 101, S.appId, S.quadrelId, ?5, ?5"
    " FROM (SELECT jobId, quadrelId FROM (SELECT F.jobId, F.quadrelId, ROW_NUMBER() OVER"
    "   (PARTITION BY F.appId ORDER BY F.startDate DESC, F.jobId DESC) AS n"
    "   FROM (SELECT DISTINCT D.jobId, D.quadrelId, B.appId, B.servStartDate AS startDate"
    "    FROM JMJobDataStats D JOIN JMBkpStats B ON B.jobId = D.jobId AND B.quadrelId = D.quadrelId"
    "    WHERE D.archGrpCopyId = ?1 AND (D.disabled & 1) = 0 AND B.bkpLevel = 1 AND B.servStartDate >= ?2) F)"
    "  Ranked WHERE n = 1) L"
    " JOIN JMJobDataStats S ON S.jobId = L.jobId AND S.quadrelId = L.quadrelId AND S.archGrpCopyId = ?1"
    " WHERE NOT EXISTS (SELECT 1 FROM JMJobDataStats E WHERE E.jobId = S.jobId AND E.archGrpCopyId = ?4"
    " AND E.dataType = S.dataType AND E.quadrelId = S.quadrelId)";

int selectLastFullForAuxCopyBody(ProcCall& call) {
    DBRowValues copy;
    int rc = call.queryOne(kCopySql, {call.input(kCopy)}, copy);
    if (rc == DB_NO_DATA) return DB_OK;
    if (rc != DB_OK) return rc;
    rc = call.exec(kMarkSql, {copy[kSource], copy[kStartTime], copy[kPolicy], call.input(kCopy), call.input(kStamp)});
    if (rc == DB_OK) call.yield({0LL});
    return rc;
}

const ProcRegistrar registrar("SelectLastFullForAuxCopy", &selectLastFullForAuxCopyBody, {kCopySql, kMarkSql});

}  // namespace
}  // namespace archmgr::catalog
