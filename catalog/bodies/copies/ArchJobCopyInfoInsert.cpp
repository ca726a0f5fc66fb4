// Body of the procedure archJobCopyInfoInsert: the job-copy information row of
// a finished backup, written anew when the job is recorded again.
//
// Inputs: job, subclient, application type, the recorder's own value, start,
// backup level, full-cycle number, next scheduled full, local midnight of the
// day. Output: retVal 0.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kInsertSql =
    "INSERT INTO JMJobCopyInfo (jobId, appId, appType, callerValue, startDate, backupLevel, fullCycleNum,"
    " nextFullTime, dayStart) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"
    " ON CONFLICT (jobId) DO UPDATE SET appId = excluded.appId, appType = excluded.appType,"
    " callerValue = excluded.callerValue, startDate = excluded.startDate, backupLevel = excluded.backupLevel,"
    " fullCycleNum = excluded.fullCycleNum, nextFullTime = excluded.nextFullTime, dayStart = excluded.dayStart";

int archJobCopyInfoInsertBody(ProcCall& call) {
    const int rc = call.exec(kInsertSql, call.inputs());
    if (rc != DB_OK) return rc;
    call.yield({0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archJobCopyInfoInsert", &archJobCopyInfoInsertBody, {kInsertSql});

}  // namespace
}  // namespace archmgr::catalog
