// Body of the procedure archFullCycleByJob: the jobs of the full backup cycle
// that holds a job, earliest first.
//
// Inputs: jobId, quadrelId, copyId. The cycle is the subclient's jobs (job
// statistics) from its newest full backup (level 1) that started at or before
// the job (from its first job when there is none) up to, not including, its
// next full backup. copyId, when not 0, keeps the jobs with an archive file on
// that copy. The catalogue keeps no disabled state or flags of a job: they are 0.
#include "Db/Proc/archFullCycleByJob.h"
#include "catalog/bodies/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr long long kFullBackup = 1;

constexpr const char* kCycle =
    "WITH Job AS (SELECT appId, servStartDate FROM JMBkpStats WHERE jobId = ? AND quadrelId = ?),"
    " CycleStart AS (SELECT COALESCE("
    " (SELECT MAX(J.servStartDate) FROM JMBkpStats J, Job WHERE J.appId = Job.appId AND J.bkpLevel = ?"
    " AND J.servStartDate <= Job.servStartDate),"
    " (SELECT MIN(J.servStartDate) FROM JMBkpStats J, Job WHERE J.appId = Job.appId)) AS startDate),"
    " NextFull AS (SELECT MIN(J.servStartDate) AS startDate FROM JMBkpStats J, Job WHERE J.appId = Job.appId"
    " AND J.bkpLevel = ? AND J.servStartDate > Job.servStartDate)"
    " SELECT J.jobId, J.quadrelId, J.appId, J.appType, J.opType, J.bkpLevel, J.bkpattributes, J.servStartDate,"
    " J.servEndDate, J.totalUncompBytes, J.totalCompBytes, J.status, 0, 0"
    " FROM JMBkpStats J, Job, CycleStart CS, NextFull NF"
    " WHERE J.appId = Job.appId AND J.servStartDate >= CS.startDate"
    " AND (NF.startDate IS NULL OR J.servStartDate < NF.startDate)"
    " AND (? = 0 OR EXISTS (SELECT 1 FROM archFile AF JOIN archFileCopy AFC ON AFC.archFileId = AF.id"
    " AND AFC.quadrelId = AF.quadrelId WHERE AF.jobId = J.jobId AND AF.quadrelId = J.quadrelId"
    " AND AFC.archCopyId = ?))"
    " ORDER BY J.servStartDate, J.jobId";

int archFullCycleByJobBody(zk::db::ProcCall& call) {
    return yieldQueryRows(call, kCycle,
                          {call.intInput(0), call.intInput(1), kFullBackup, kFullBackup, call.intInput(2),
                           call.intInput(2)});
}

const zk::db::ProcRegistrar registrar("archFullCycleByJob", &archFullCycleByJobBody, {kCycle});

}  // namespace
}  // namespace archmgr::catalog
