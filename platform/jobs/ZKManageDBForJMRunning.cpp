// Whether jobs of a subclient or of a storage policy run.
#include <cstdint>

#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/ZKManageDBForJM.h"

// One matching row is enough, so which job is reported is open when several run. Only a successful
// read writes *jobId: a caller that sets it to 0 beforehand can tell a found job from a failed
// read, as both answer true.
bool ZKManageDBForJM::areJobsRunningForAppId(int appId, long long* jobId, DBtran* tran) {
    zk::db::DBRowValues row;
    const int rc = zk::db::queryOneRow(tran,
                                       "SELECT B.jobId FROM JMBkpJobInfo B JOIN JMJobInfo J ON J.jobId = B.jobId"
                                       " AND J.quadrelId = B.quadrelId WHERE B.applicationId = ? LIMIT 1",
                                       {appId}, row);
    if (rc == zk::db::DB_NO_DATA) return false;
    if (rc == zk::db::DB_OK && jobId) *jobId = zk::db::asInt64(row[0]);
    return true;
}

bool ZKManageDBForJM::areBackupsRunningForSubClient(unsigned long subclientId, bool, bool, DBtran* tran) {
    // The lookup takes an int. Without this test a larger id would be narrowed to a different
    // subclient's: 4294967297 would be asked as 1.
    if (subclientId > static_cast<unsigned long>(INT32_MAX)) return false;
    return areJobsRunningForAppId(static_cast<int>(subclientId), nullptr, tran);
}

bool ZKManageDBForJM::isAdminTypeJobRunning(ZKOpType opType, int archGroupId, int quadrelId, bool*, bool) {
    zk::db::DBRowValues row;
    const int rc = zk::db::queryOneRow(nullptr,
                                       "SELECT A.jobId FROM JMAdminJobInfoTable A JOIN JMJobInfo J ON J.jobId = A.jobId"
                                       " AND J.quadrelId = A.quadrelId WHERE A.archGrpID = ? AND A.quadrelId = ?"
                                       " AND A.opType = ? LIMIT 1",
                                       {archGroupId, quadrelId, static_cast<int>(opType)}, row);
    // Both a found row and an error differ from DB_NO_DATA, so only a read that finds nothing
    // answers false.
    return rc != zk::db::DB_NO_DATA;
}
