#pragma once
// The statement of the jobs of the full backup cycle that holds a job, shared
// by the procedures that list a job's cycle or part of it.
//
// The cycle is the subclient's jobs (job statistics) from its newest full
// backup (level 1) that started at or before the job (from its first job when
// there is none) up to, not including, its next full backup; earliest first.
// A copy id other than 0 keeps the jobs with an archive file on that copy. The
// catalogue keeps no disabled state of a job (0); the flags carry 2 when the
// cycle is the subclient's last one, the one no full backup followed yet.
//
// Parameters: ?1 job id, ?2 deployment, ?3 copy id, ?4 the full-backup level
// (kFullBackup). extraColumns (", ..." or "") follow the fourteen cycle
// columns; extraCondition (" AND ..." or "") narrows the rows; both may use
// the parameters and the aliases J (the listed job) and Job (the asked job).
#include <string>

#include "catalog/bodies/rows/YieldQueryRows.h"
#include "catalog/values/BackupTypes.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {

using archmgr::catalog::values::kFullBackup;

inline std::string jobCycleSql(const char* extraColumns, const char* extraCondition) {
    return std::string(
               "WITH Job AS (SELECT appId, servStartDate FROM JMBkpStats WHERE jobId = ?1 AND quadrelId = ?2),"
               " CycleStart AS (SELECT COALESCE("
               " (SELECT MAX(J.servStartDate) FROM JMBkpStats J, Job WHERE J.appId = Job.appId AND J.bkpLevel = ?4"
               " AND J.servStartDate <= Job.servStartDate),"
               " (SELECT MIN(J.servStartDate) FROM JMBkpStats J, Job WHERE J.appId = Job.appId)) AS startDate),"
               " NextFull AS (SELECT MIN(J.servStartDate) AS startDate FROM JMBkpStats J, Job"
               " WHERE J.appId = Job.appId AND J.bkpLevel = ?4 AND J.servStartDate > Job.servStartDate)"
               " SELECT J.jobId, J.quadrelId, J.appId, J.appType, J.opType, J.bkpLevel, J.bkpattributes,"
               " J.servStartDate, J.servEndDate, J.totalUncompBytes, J.totalCompBytes, J.status, 0,"
               " CASE WHEN NF.startDate IS NULL THEN 2 ELSE 0 END") +
           extraColumns +
           " FROM JMBkpStats J, Job, CycleStart CS, NextFull NF"
           " WHERE J.appId = Job.appId AND J.servStartDate >= CS.startDate"
           " AND (NF.startDate IS NULL OR J.servStartDate < NF.startDate)"
           " AND (?3 = 0 OR EXISTS (SELECT 1 FROM archFile AF JOIN archFileCopy AFC ON AFC.archFileId = AF.id"
           " AND AFC.quadrelId = AF.quadrelId WHERE AF.jobId = J.jobId AND AF.quadrelId = J.quadrelId"
           " AND AFC.archCopyId = ?3))" +
           extraCondition + " ORDER BY J.servStartDate, J.jobId";
}

// Yields the rows of such a statement for a procedure whose inputs are the
// job id, the deployment and the copy id.
inline int yieldJobCycle(zk::db::ProcCall& call, const std::string& sql) {
    return yieldQueryRows(call, sql.c_str(), {call.intInput(0), call.intInput(1), call.intInput(2), kFullBackup});
}

}  // namespace archmgr::catalog
