// Bodies of the content-indexing client lists: the clients whose subclients
// back up into a storage policy with content indexing on the given cloud,
// ascending.
//
// archContentIndexingClients: enabled properties of any operation type.
// Input: cloud id.
// archContentIndexingClientsByOperationType: properties of one operation
// type, enabled ones only when the third input is not 0. Inputs: cloud id,
// operation type, enabled only.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kClientsSql =
    "SELECT DISTINCT A.clientId FROM archContentIndexingRules R JOIN APP_Application A"
    " ON A.dataArchGrpID = R.archGroupId WHERE R.cloudId = ?1 AND R.enabled = 1 ORDER BY A.clientId";
constexpr const char* kByOperationTypeSql =
    "SELECT DISTINCT A.clientId FROM archContentIndexingRules R JOIN APP_Application A"
    " ON A.dataArchGrpID = R.archGroupId WHERE R.cloudId = ?1 AND R.operationType = ?2"
    " AND (?3 = 0 OR R.enabled = 1) ORDER BY A.clientId";

int archContentIndexingClientsBody(ProcCall& call) { return call.yieldQuery(kClientsSql, {call.input(0)}); }

int archContentIndexingClientsByOperationTypeBody(ProcCall& call) {
    return call.yieldQuery(kByOperationTypeSql, {call.input(0), call.input(1), call.input(2)});
}

const ProcRegistrar clients("archContentIndexingClients", &archContentIndexingClientsBody, {kClientsSql});
const ProcRegistrar byOperationType("archContentIndexingClientsByOperationType",
                                    &archContentIndexingClientsByOperationTypeBody, {kByOperationTypeSql});

}  // namespace
}  // namespace archmgr::catalog
