// Body of the procedure archGetOldestAfileAppIdList: the creation time of the
// oldest archive file of each subclient that has one, valid or not.
//
// Input: a subclient id; 0 lists every subclient. Rows by subclient id.
#include "Db/Proc/archGetOldestAfileAppIdList.h"
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

// Each subclient's minimum is one step of the (appId, cTime) index.
constexpr const char* kOldest =
    "SELECT APP.id, (SELECT MIN(AF.cTime) FROM archFile AF WHERE AF.appId = APP.id) AS oldest "
    "FROM APP_Application APP WHERE (? = 0 OR APP.id = ?) AND oldest IS NOT NULL ORDER BY APP.id";

int archGetOldestAfileAppIdListBody(zk::db::ProcCall& call) {
    return yieldQueryRows(call, kOldest, {call.intInput(0), call.intInput(0)});
}

const zk::db::ProcRegistrar registrar("archGetOldestAfileAppIdList", &archGetOldestAfileAppIdListBody, {kOldest});

}  // namespace
}  // namespace archmgr::catalog
