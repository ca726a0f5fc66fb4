// Body of the procedure archMiningPickNewJob: a completed full backup (levels
// 1 and 64) is picked at once for each mining subclient of its subclient's
// storage policy when the policy's enabled, time-based mining property picks
// the first full backup of each period, the job lies in the current period,
// and no job of that subclient is picked for the mining subclient in the
// period yet. Last-full properties wait for their picking pass. Other levels
// change nothing.
//
// Inputs: job, subclient, application type, start, backup level, full cycle,
// next full backup time, today (the last four not used). Output: retVal 0.
#include <vector>

#include "platform/base/LocalDeployment.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;


// ?1 subclient, ?2 start: the mining subclients and their current period begin.
constexpr const char* kMiningSubclientsSql =
    "SELECT M.id, P.currPeriodBegin FROM APP_Application A"
    " JOIN archGroupMiningProp P ON P.archGroupId = A.dataArchGrpID"
    " JOIN APP_Application M ON M.dataArchGrpID = A.dataArchGrpID AND (M.subclientStatus & 524288) <> 0"
    " WHERE A.id = ?1 AND P.enabled = 1 AND P.type IN (2, 3, 4, 6) AND (P.flags & 4096) = 0"
    " AND P.currPeriodBegin > 0 AND ?2 >= P.currPeriodBegin AND ?2 < P.currPeriodEnd";
// ?1 mining subclient, ?2 job, ?3 deployment, ?4 subclient, ?5 start, ?6 period begin.
constexpr const char* kPickSql =
    "INSERT OR IGNORE INTO archMiningPickedJobs (miningAppId, jobId, quadrelId, appId, startDate)"
    " SELECT ?1, ?2, ?3, ?4, ?5 WHERE NOT EXISTS (SELECT 1 FROM archMiningPickedJobs"
    " WHERE miningAppId = ?1 AND appId = ?4 AND startDate >= ?6)";

bool isFull(long long backupLevel) { return backupLevel == 1 || backupLevel == 64; }

int archMiningPickNewJobBody(ProcCall& call) {
    if (isFull(call.intInput(4))) {
        std::vector<DBRowValues> mining;
        int rc = call.query(kMiningSubclientsSql, {call.input(1), call.input(3)}, mining);
        if (rc != DB_OK) return rc;
        for (const auto& row : mining) {
            rc = call.exec(kPickSql, {row[0], call.input(0), DBValue(kLocalDeployment), call.input(1), call.input(3),
                                      row[1]});
            if (rc != DB_OK) return rc;
        }
    }
    call.yield({DBValue(0LL)});
    return DB_OK;
}

const ProcRegistrar registrar("archMiningPickNewJob", &archMiningPickNewJobBody, {kMiningSubclientsSql, kPickSql});

}  // namespace
}  // namespace archmgr::catalog
