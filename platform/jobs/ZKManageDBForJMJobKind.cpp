// What kind of job a job is, from its job record.
#include "platform/db/DBQuery.h"
#include "platform/jobs/ZKManageDBForJM.h"

namespace {

// The column name is joined into the SQL because a name cannot be bound as a parameter; callers
// must pass fixed text, as the two below do. A missing row and a failed read both give false and
// leave value untouched.
bool readJobNumber(DBtran* tran, const char* column, long long jobId, int quadrelId, int& value) {
    zk::db::DBRowValues row;
    if (zk::db::queryOneRow(tran, std::string("SELECT ") + column + " FROM JMJobInfo WHERE jobId = ? AND quadrelId = ?",
                            {jobId, quadrelId}, row) != 0)
        return false;
    value = static_cast<int>(zk::db::asInt64(row[0]));
    return true;
}

}  // namespace

bool ZKManageDBForJM::GetJobTypeForJobID(long long jobId, int& type, int quadrelId, DBtran* tran, void*) {
    return readJobNumber(tran, "opType", jobId, quadrelId, type);
}

bool ZKManageDBForJM::GetJobCategory(long long jobId, int& category, DBtran* tran, int quadrelId) {
    return readJobNumber(tran, "jobCategory", jobId, quadrelId, category);
}
