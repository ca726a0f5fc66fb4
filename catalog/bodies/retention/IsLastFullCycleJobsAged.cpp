// Body of the procedure IsLastFullCycleJobsAged: whether jobs of a
// subclient's last full cycle have aged.
//
// Inputs: client id, application type id, instance id, backup set id,
// subclient id. One row: o_flags 4 when no subclient matches all five ids;
// else 2 when none of the jobs that started at or after the subclient's last
// completed full has its data aged (dataStatus bit 1), 0 when one has (and
// when there is no full).
#include "Db/Proc/IsLastFullCycleJobsAged.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// Parameters: subclient, client, type, instance, backup set, subclient twice.
constexpr const char* kFlagsSql =
    "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM APP_Application WHERE id = ? AND clientId = ? AND appTypeId = ?"
    " AND instance = ? AND backupSet = ?) THEN 4"
    " WHEN EXISTS (SELECT 1 FROM JMBkpStats J WHERE J.appId = ? AND (J.dataStatus & 1) = 1"
    " AND J.servStartDate >= (SELECT MAX(servStartDate) FROM JMBkpStats WHERE appId = ? AND bkpLevel = 1"
    " AND status = 1)) THEN 0"
    " WHEN EXISTS (SELECT 1 FROM JMBkpStats WHERE appId = ? AND bkpLevel = 1 AND status = 1) THEN 2"
    " ELSE 0 END";

enum Input { kClientId, kAppTypeId, kInstanceId, kBackupSetId, kAppId };

int isLastFullCycleJobsAgedBody(ProcCall& call) {
    const DBValue& appId = call.input(kAppId);
    return call.yieldQuery(kFlagsSql, {appId, call.input(kClientId), call.input(kAppTypeId), call.input(kInstanceId),
                                       call.input(kBackupSetId), appId, appId, appId});
}

const ProcRegistrar registrar("IsLastFullCycleJobsAged", &isLastFullCycleJobsAgedBody, {kFlagsSql});

}  // namespace
}  // namespace archmgr::catalog
