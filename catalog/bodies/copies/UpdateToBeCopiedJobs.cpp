// Body of the procedure UpdateToBeCopiedJobs: what the to-be-copied marking of
// one secondary copy works from.
//
// A selective copy on a calendar of periods (selection types 2, 3, 4, 6 and
// 10) gets its candidates: the full backups on its source copy (the copy it
// copies from, else the policy's primary copy) that started between the
// copy's start time and now and are not on the copy yet, grouped by subclient.
// Each group of a subclient that still backs up to the policy starts with the
// newest job already on the copy (r_selected 1), followed by the candidates
// that started after it: rising start time for a first-full copy, falling for
// a last-full copy (fourth input 1). A subclient that no longer backs up to
// the policy (its row gone or moved to another policy) offers its last full
// alone, when that is not on the copy yet (r_selected 2). r_defaultCopy names
// the source copy, whose rows the job's rows on the copy are made from.
//
// Any other copy but a selective one takes every job of its source copy: the
// body adds the rows itself (status 101, to be copied) and answers one row
// with the number it added, or no row when there was none to add. A selective
// copy without such a calendar gets no candidates: one that takes a full
// every so many cycles (type 1) has no periods for the marking to pick in.
#include <utility>
#include <vector>

#include "Db/Proc/UpdateToBeCopiedJobs.h"
#include "catalog/values/CopyTypes.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kPolicy, kCopy, kNow, kLastFull, kStamp };
enum CopyField { kType, kStartTime, kSource, kSelectionType };

using archmgr::catalog::values::kSelectiveCopy;

constexpr const char* kCopySql =
    "SELECT C.type, C.startTime,"
    " CASE WHEN C.sourceCopyId > 0 THEN C.sourceCopyId ELSE G.defaultCopy END, S.type"
    " FROM archGroupCopy C JOIN archGroup G ON G.id = C.archGroupId"
    " LEFT JOIN archSelectiveCopy S ON S.copyId = C.id WHERE C.id = ?";

// Inputs: copy, policy, source copy, copy start time.
constexpr const char* kTakeEverySql =
    "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, opType, status, appId, quadrelId,"
    " modifiedTime, jobSelectionTime)"
    " SELECT S.jobId, ?, ?, S.dataType, S.opType, 101, S.appId, S.quadrelId, ?, ?"
    " FROM JMJobDataStats S JOIN JMBkpStats B ON B.jobId = S.jobId AND B.quadrelId = S.quadrelId"
    " WHERE S.archGrpCopyId = ? AND (S.disabled & 1) = 0 AND B.servStartDate >= ?"
    " AND NOT EXISTS (SELECT 1 FROM JMJobDataStats D WHERE D.jobId = S.jobId AND D.archGrpCopyId = ?"
    " AND D.dataType = S.dataType AND D.quadrelId = S.quadrelId)";

// Inputs: source copy, copy start, now, copy, policy, source copy (the
// output's r_defaultCopy) three times, last-full flag.
constexpr const char* kCandidatesSql =
    "WITH Fulls AS (SELECT DISTINCT S.jobId, S.quadrelId, B.appId, B.servStartDate AS startDate"
    "  FROM JMJobDataStats S JOIN JMBkpStats B ON B.jobId = S.jobId AND B.quadrelId = S.quadrelId"
    "  WHERE S.archGrpCopyId = ? AND (S.disabled & 1) = 0 AND B.bkpLevel = 1"
    "  AND B.servStartDate >= ? AND B.servStartDate < ?),"
    " OnCopy AS (SELECT DISTINCT D.jobId, D.quadrelId, B.appId, B.servStartDate AS startDate"
    "  FROM JMJobDataStats D JOIN JMBkpStats B ON B.jobId = D.jobId AND B.quadrelId = D.quadrelId"
    "  WHERE D.archGrpCopyId = ?),"
    " Kept AS (SELECT F.*, EXISTS (SELECT 1 FROM APP_Application A WHERE A.id = F.appId AND A.dataArchGrpID = ?)"
    "  AS configured, NOT EXISTS (SELECT 1 FROM OnCopy O WHERE O.jobId = F.jobId AND O.quadrelId = F.quadrelId)"
    "  AS fresh FROM Fulls F),"
    " Picked AS (SELECT appId, jobId, quadrelId, startDate FROM (SELECT O.*,"
    "  ROW_NUMBER() OVER (PARTITION BY O.appId ORDER BY O.startDate DESC, O.jobId DESC) AS n FROM OnCopy O) R"
    "  WHERE n = 1),"
    " Deconfigured AS (SELECT * FROM (SELECT K.*,"
    "  ROW_NUMBER() OVER (PARTITION BY K.appId ORDER BY K.startDate DESC, K.jobId DESC) AS n"
    "  FROM Kept K WHERE K.configured = 0) R WHERE n = 1 AND fresh = 1),"
    " Candidates AS (SELECT K.* FROM Kept K WHERE K.configured = 1 AND K.fresh = 1"
    "  AND K.startDate > COALESCE((SELECT P.startDate FROM Picked P WHERE P.appId = K.appId), -1)),"
    " Rows AS (SELECT ? AS r_defaultCopy, P.appId AS r_appId, P.jobId AS r_jobId, P.quadrelId AS r_quadrelId,"
    "  P.startDate AS r_startDate, 1 AS r_selected FROM Picked P WHERE P.appId IN (SELECT appId FROM Candidates)"
    "  UNION ALL SELECT ?, appId, jobId, quadrelId, startDate, 0 FROM Candidates"
    "  UNION ALL SELECT ?, appId, jobId, quadrelId, startDate, 2 FROM Deconfigured)"
    " SELECT r_defaultCopy, r_appId, r_jobId, r_quadrelId, r_startDate, r_selected, 0 FROM Rows"
    " ORDER BY r_appId, r_selected = 1 DESC, CASE WHEN ? = 1 THEN -r_startDate ELSE r_startDate END, r_jobId";

bool onCalendarOfPeriods(long long selectionType) {
    for (long long type : {2, 3, 4, 6, 10})
        if (selectionType == type) return true;
    return false;
}

int takeEveryJob(ProcCall& call, const DBRowValues& copy) {
    const int rc = call.exec(kTakeEverySql, {call.input(kPolicy), call.input(kCopy), call.input(kStamp),
                                             call.input(kStamp), copy[kSource], copy[kStartTime], call.input(kCopy)});
    if (rc != DB_OK) return rc;
    if (const long long added = call.changes(); added > 0) call.yield({0LL, 0LL, 0LL, 0LL, 0LL, 0LL, added});
    return DB_OK;
}

int updateToBeCopiedJobsBody(ProcCall& call) {
    DBRowValues copy;
    const int rc = call.queryOne(kCopySql, {call.input(kCopy)}, copy);
    if (rc == DB_NO_DATA) return DB_OK;
    if (rc != DB_OK) return rc;
    if (asInt64(copy[kType]) != kSelectiveCopy) return takeEveryJob(call, copy);
    if (isNull(copy[kSelectionType]) || !onCalendarOfPeriods(asInt64(copy[kSelectionType]))) return DB_OK;
    const DBValue& source = copy[kSource];
    return call.yieldQuery(kCandidatesSql, {source, copy[kStartTime], call.input(kNow), call.input(kCopy),
                                            call.input(kPolicy), source, source, source, call.input(kLastFull)});
}

const ProcRegistrar registrar("UpdateToBeCopiedJobs", &updateToBeCopiedJobsBody,
                              {kCopySql, kTakeEverySql, kCandidatesSql});

}  // namespace
}  // namespace archmgr::catalog
