// Body of the procedure archClientsByPolicy: the clients whose subclients
// have job data on a copy of the storage policy (input 1), one row each, by
// client id. The second input has no meaning to it: accepted and ignored.
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kClientsSql =
    "SELECT C.id, C.name, COALESCE(C.displayName, '') FROM APP_Client C"
    " WHERE C.id IN (SELECT A.clientId FROM JMJobDataStats D JOIN APP_Application A ON A.id = D.appId"
    " WHERE D.archGrpId = ?) ORDER BY C.id";

int clientsByPolicyBody(zk::db::ProcCall& call) { return yieldQueryRows(call, kClientsSql, {call.input(0)}); }

const zk::db::ProcRegistrar registrar("archClientsByPolicy", &clientsByPolicyBody, {kClientsSql});

}  // namespace
}  // namespace archmgr::catalog
