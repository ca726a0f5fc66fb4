// Body of the procedure TM_GetNextScheduleRunTime: the earliest next run of the
// subclient's schedules of the given backup level (TMBackupSchedule); no row
// when none of them has one.
//
// Inputs: subclient id, backup level, two flags and a job id. The flags and
// the job id are the schedule service's own refinements of the question; the
// schedules kept here hold no more than a next run per level, so they do not
// change the answer.
#include <utility>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kAppId, kBackupLevel };

constexpr const char* kNextRunSql =
    "SELECT MIN(nextRunTime) FROM TMBackupSchedule WHERE appId = ? AND backupLevel = ? AND nextRunTime > 0"
    " HAVING MIN(nextRunTime) IS NOT NULL";

int tmGetNextScheduleRunTimeBody(ProcCall& call) {
    DBRowValues row;
    const int rc = call.queryOne(kNextRunSql, {call.input(kAppId), call.input(kBackupLevel)}, row);
    if (rc == DB_OK) call.yield(std::move(row));
    return rc == DB_NO_DATA ? DB_OK : rc;
}

const ProcRegistrar registrar("TM_GetNextScheduleRunTime", &tmGetNextScheduleRunTimeBody, {kNextRunSql});

}  // namespace
}  // namespace archmgr::catalog
