// Body of the procedure archGetLastBackupJobForInstanceAndCopy: the last
// successful backup job of an instance whose data is on a copy.
//
// Inputs: instance id, copy id, subclient id (0 any subclient of the
// instance). The job of the newest service start among the completed jobs
// (status 1) of the instance's subclients that have their data on the copy
// (job data statistics in state 100, none of the disabled bits 0x40, 0x100
// and 0x1000); no row when there is none.
#include <utility>

#include "Db/Proc/archGetLastBackupJobForInstanceAndCopy.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kInstanceId, kCopyId, kAppId };

// Parameters: instance, subclient twice, copy. The cross join reads the jobs
// by subclient.
constexpr const char* kLastJobSql =
    "SELECT JS.jobId, JS.quadrelId, JS.bkpLevel, JS.opType, JS.servStartDate, JS.status"
    " FROM APP_Application A CROSS JOIN JMBkpStats JS ON JS.appId = A.id"
    " WHERE A.instance = ? AND (? = 0 OR A.id = ?) AND JS.status = 1 AND EXISTS (SELECT 1 FROM JMJobDataStats D"
    " WHERE D.jobId = JS.jobId AND D.quadrelId = JS.quadrelId AND D.archGrpCopyId = ? AND D.status = 100"
    " AND (D.disabled & 4416) = 0)"
    " ORDER BY JS.servStartDate DESC, JS.jobId DESC LIMIT 1";

int archGetLastBackupJobForInstanceAndCopyBody(ProcCall& call) {
    const DBValue& appId = call.input(kAppId);
    DBRowValues row;
    int rc = call.queryOne(kLastJobSql, {call.input(kInstanceId), appId, appId, call.input(kCopyId)}, row);
    if (rc == DB_OK) call.yield(std::move(row));
    return rc == DB_NO_DATA ? DB_OK : rc;
}

const ProcRegistrar registrar("archGetLastBackupJobForInstanceAndCopy", &archGetLastBackupJobForInstanceAndCopyBody,
                              {kLastJobSql});

}  // namespace
}  // namespace archmgr::catalog
