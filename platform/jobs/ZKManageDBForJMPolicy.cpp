// The command-line policy of a backup job is the data policy recorded in the
// job's backup record (JMBkpJobInfo.dataPolicy) of the local deployment; a job
// without a record has none.
#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/ZKManageDBForJM.h"

bool ZKManageDBForJM::getCommandLineStoragePolicyForBackupJob(long long jobId, int& policyId, DBtran* tran) {
    zk::db::DBRowValues row;
    int rc = zk::db::queryOneRow(tran, "SELECT dataPolicy FROM JMBkpJobInfo WHERE jobId = ? AND quadrelId = 2", {jobId},
                                 row);
    if (rc == zk::db::DB_NO_DATA) {
        policyId = 0;
        return true;
    }
    if (rc != 0) return false;
    policyId = static_cast<int>(zk::db::asInt64(row[0]));
    return true;
}
