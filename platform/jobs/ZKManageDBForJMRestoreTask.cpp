// A job's task is the one its job record links to (JMJobInfo.taskLinkID), read
// outside any transaction.
#include "platform/db/DBQuery.h"
#include "platform/jobs/ZKManageDBForJM.h"

bool ZKManageDBForJM::getTaskIdForRestoreJob(long long jobId, unsigned long long& taskId, int quadrelId) {
    zk::db::DBRowValues row;
    if (zk::db::queryOneRow(nullptr, "SELECT taskLinkID FROM JMJobInfo WHERE jobId = ? AND quadrelId = ?",
                            {jobId, quadrelId}, row) != 0)
        return false;
    const long long task = zk::db::asInt64(row[0]);
    if (task <= 0) return false;
    taskId = static_cast<unsigned long long>(task);
    return true;
}
