// Body of the cursor ArchJobListForInstance: the finished, and on request the
// running, backup jobs of an instance or of one job, each with its reference
// time (the newest valid index archive file, else the job's start), its
// snapshot mark and its materialisation status, newest reference time first.
//
// Inputs: instance id, deployment number, deployment id, job id, snapshot
// filter (1 drops snapshot jobs not materialised, 2 keeps only snapshot jobs),
// include-running-jobs, include-aged-data (read by nothing). The input checks
// run in this order and each ends in one row of the negated code and seven
// zeros: 75 no instance and no job, 81 a job without a usable deployment, 19 a
// job without backup statistics, 18 an instance without subclients.
#include <utility>
#include <vector>

#include "Db/Cursor/ArchJobListForInstance.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kInstanceId, kQuadrelNumber, kQuadrelId, kJobId, kSnapshotFilter, kIncludeRunningJobs };

constexpr int kNoInstanceNorJob = 75;
constexpr int kNoDeployment = 81;
constexpr int kJobNotFound = 19;
constexpr int kNoSubclient = 18;

// The batch's table variables, as work tables of the connection that are
// emptied rather than dropped, so that the connection's schema stays as it is.
constexpr const char* kCreateAppsSql = "CREATE TEMP TABLE IF NOT EXISTS InstanceApps (appId INTEGER)";
constexpr const char* kCreateJobsSql =
    "CREATE TEMP TABLE IF NOT EXISTS InstanceJobs (quadrelId INTEGER, jobId INTEGER, appId INTEGER,"
    " jobStartTime INTEGER, isSnapBackup INTEGER, snapStatus INTEGER, matStatus INTEGER)";
constexpr const char* kEmptyAppsSql = "DELETE FROM temp.InstanceApps";
constexpr const char* kEmptyJobsSql = "DELETE FROM temp.InstanceJobs";

constexpr const char* kQuadrelByNumberSql = "SELECT id FROM APP_Quadrel WHERE number = ?";
constexpr const char* kInstanceOfJobSql =
    "SELECT AA.instance FROM JMBkpStats JS INNER JOIN APP_Application AA ON AA.id = JS.appId"
    " WHERE JS.jobId = ? AND JS.quadrelId = ?";
constexpr const char* kFillAppsSql = "INSERT INTO temp.InstanceApps SELECT id FROM APP_Application WHERE instance = ?";
constexpr const char* kCountAppsSql = "SELECT count(*) FROM temp.InstanceApps";

// Parameters of the two job reads: job id, job id, deployment id. The cross
// joins keep the subclients outermost, so that the jobs are read by subclient
// and their copy rows by job.
constexpr const char* kFinishedJobsSql =
    "INSERT INTO temp.InstanceJobs SELECT DISTINCT JS.quadrelId, JS.jobId, JS.appId, JS.servStartDate,"
    " (CASE WHEN JS.opType IN (59, 65) THEN 1 ELSE 0 END), 100, COALESCE(JSS.materializationStatus, 0)"
    " FROM temp.InstanceApps Apps"
    " CROSS JOIN JMBkpStats JS ON JS.appId = Apps.appId AND JS.status IN (1, 3, 14)"
    " CROSS JOIN JMJobDataStats JDS ON JDS.quadrelId = JS.quadrelId AND JDS.jobId = JS.jobId AND JDS.status = 100"
    " LEFT OUTER JOIN JMJobSnapshotStats JSS ON JS.opType IN (59, 65) AND JSS.quadrelId = JS.quadrelId"
    " AND JSS.jobId = JS.jobId AND JSS.archGrpId = JDS.archGrpId"
    " WHERE ? = 0 OR (JS.jobId = ? AND JS.quadrelId = ?)";
// A running job counts once it has a valid archive file of type 2 or 6; rows
// that repeat a finished job stay.
constexpr const char* kRunningJobsSql =
    "INSERT INTO temp.InstanceJobs SELECT DISTINCT AF.quadrelId, AF.jobId, AF.appId, J.jobStartTime,"
    " (CASE WHEN J.opType IN (59, 65) THEN 1 ELSE 0 END), 100, 0"
    " FROM temp.InstanceApps A"
    " CROSS JOIN JMBkpJobInfo B ON B.applicationId = A.appId"
    " INNER JOIN JMJobInfo J ON J.jobId = B.jobId AND J.quadrelId = B.quadrelId"
    " INNER JOIN archFile AF ON AF.jobId = J.jobId AND AF.quadrelId = J.quadrelId AND AF.isValid = 1"
    " AND AF.fileType IN (2, 6)"
    " WHERE ? = 0 OR (J.jobId = ? AND J.quadrelId = ?)";
// Parameters: the snapshot filter twice.
constexpr const char* kSnapshotFilterSql =
    "DELETE FROM temp.InstanceJobs WHERE (? = 1 AND isSnapBackup = 1 AND matStatus <> 100)"
    " OR (? = 2 AND isSnapBackup = 0)";
constexpr const char* kDropOtherDeploymentsSql =
    "DELETE FROM temp.InstanceJobs WHERE quadrelId IN (SELECT id FROM APP_Quadrel WHERE type > 1)";
constexpr const char* kResultSql =
    "WITH Ref AS (SELECT J.*, (SELECT MAX(AF.cTime) FROM archFile AF WHERE AF.jobId = J.jobId"
    " AND AF.quadrelId = J.quadrelId AND AF.fileType IN (2, 6) AND AF.isValid = 1) AS refTime"
    " FROM temp.InstanceJobs J)"
    " SELECT quadrelId, jobId, appId, COALESCE(refTime, jobStartTime),"
    " (CASE WHEN refTime IS NULL THEN 0 ELSE 1 END), isSnapBackup, snapStatus, matStatus"
    " FROM Ref ORDER BY COALESCE(refTime, jobStartTime) DESC";

int emptyWorkTables(ProcCall& call) {
    int rc = call.exec(kEmptyAppsSql);
    return rc != DB_OK ? rc : call.exec(kEmptyJobsSql);
}

// The one row of a failed check.
int errorRow(ProcCall& call, int code) {
    DBRowValues row(8, DBValue(0LL));
    row[0] = DBValue(-static_cast<long long>(code));
    call.yield(std::move(row));
    return DB_OK;
}

// The deployment and instance of one job; 0 or the check that failed (as a
// negative number), or a database error.
int resolveJob(ProcCall& call, long long jobId, long long& quadrelId, long long& instanceId) {
    const long long quadrelNumber = call.intInput(kQuadrelNumber);
    if (quadrelId == 0 && quadrelNumber == 0) return -kNoDeployment;
    if (quadrelNumber == 0) return DB_OK;
    DBRowValues row;
    int rc = call.queryOne(kQuadrelByNumberSql, {DBValue(quadrelNumber)}, row);
    if (rc == DB_NO_DATA) return -kNoDeployment;
    if (rc != DB_OK) return rc;
    quadrelId = asInt64(row[0]);
    rc = call.queryOne(kInstanceOfJobSql, {DBValue(jobId), DBValue(quadrelId)}, row);
    if (rc == DB_NO_DATA) return -kJobNotFound;
    if (rc != DB_OK) return rc;
    instanceId = asInt64(row[0]);
    return DB_OK;
}

int collectJobs(ProcCall& call, long long instanceId, long long jobId, long long quadrelId) {
    const DBRowValues job{DBValue(jobId), DBValue(jobId), DBValue(quadrelId)};
    const DBValue filter = call.input(kSnapshotFilter);
    int rc;
    if ((rc = call.exec(kFillAppsSql, {DBValue(instanceId)})) != DB_OK) return rc;
    DBRowValues count;
    if ((rc = call.queryOne(kCountAppsSql, {}, count)) != DB_OK) return rc;
    if (asInt64(count[0]) == 0) return -kNoSubclient;
    if ((rc = call.exec(kFinishedJobsSql, job)) != DB_OK) return rc;
    if (call.intInput(kIncludeRunningJobs) == 1 && (rc = call.exec(kRunningJobsSql, job)) != DB_OK) return rc;
    if ((rc = call.exec(kSnapshotFilterSql, {filter, filter})) != DB_OK) return rc;
    if (jobId == 0 && (rc = call.exec(kDropOtherDeploymentsSql)) != DB_OK) return rc;
    return DB_OK;
}

int listJobs(ProcCall& call) {
    long long instanceId = call.intInput(kInstanceId);
    long long quadrelId = call.intInput(kQuadrelId);
    const long long jobId = call.intInput(kJobId);
    if (instanceId <= 1 && jobId == 0) return errorRow(call, kNoInstanceNorJob);
    int rc = jobId > 0 ? resolveJob(call, jobId, quadrelId, instanceId) : DB_OK;
    if (rc == DB_OK) rc = collectJobs(call, instanceId, jobId, quadrelId);
    if (rc < 0) return errorRow(call, -rc);
    if (rc != DB_OK) return rc;
    std::vector<DBRowValues> rows;
    if ((rc = call.query(kResultSql, {}, rows)) != DB_OK) return rc;
    for (auto& row : rows) call.yield(std::move(row));
    return DB_OK;
}

int archJobListForInstanceBody(ProcCall& call) {
    int rc;
    if ((rc = call.exec(kCreateAppsSql)) != DB_OK || (rc = call.exec(kCreateJobsSql)) != DB_OK ||
        (rc = emptyWorkTables(call)) != DB_OK)
        return rc;
    rc = listJobs(call);
    const int emptied = emptyWorkTables(call);
    return rc != DB_OK ? rc : emptied;
}

const ProcRegistrar registrar("ArchJobListForInstance", &archJobListForInstanceBody,
                              {kCreateAppsSql, kCreateJobsSql, kEmptyAppsSql, kEmptyJobsSql, kQuadrelByNumberSql,
                               kInstanceOfJobSql, kFillAppsSql, kCountAppsSql, kFinishedJobsSql, kRunningJobsSql,
                               kSnapshotFilterSql, kDropOtherDeploymentsSql, kResultSql});

}  // namespace
}  // namespace archmgr::catalog
