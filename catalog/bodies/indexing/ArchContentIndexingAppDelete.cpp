// Body of the cursor archContentIndexingAppDelete: removes the content-indexing
// application entries of a client from every storage policy and gives each
// policy that the removal leaves without any entry one placeholder row
// (policy, 0, 0, 0, 0, 0). An entry matches when its client is the given one
// and, level by level (application type, instance, backup set, subclient),
// the given id is 0 (everything below matches) or equals the entry's.
//
// Inputs: client, application type, instance, backup set, subclient. One
// row: retVal 0.
#include <string>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

#define MATCHES                                                                                     \
    " WHERE clientId = ?1 AND (?2 = 0 OR (appTypeId = ?2 AND (?3 = 0 OR (instanceId = ?3 AND"      \
    " (?4 = 0 OR (backupSetId = ?4 AND (?5 = 0 OR subClientId = ?5)))))))"

constexpr const char* kPoliciesSql = "SELECT DISTINCT archGroupId FROM archContentIndexingApp" MATCHES;
constexpr const char* kDeleteSql = "DELETE FROM archContentIndexingApp" MATCHES;
constexpr const char* kPlaceholderSql =
    "INSERT INTO archContentIndexingApp (archGroupId, clientId, appTypeId, instanceId, backupSetId, subClientId)"
    " SELECT ?1, 0, 0, 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM archContentIndexingApp WHERE archGroupId = ?1)";

#undef MATCHES

int archContentIndexingAppDeleteBody(ProcCall& call) {
    const DBRowValues ids{call.input(0), call.input(1), call.input(2), call.input(3), call.input(4)};
    std::vector<DBRowValues> policies;
    if (const int rc = call.query(kPoliciesSql, ids, policies); rc != DB_OK && rc != DB_NO_DATA) return rc;
    if (const int rc = call.exec(kDeleteSql, ids); rc != DB_OK && rc != DB_NO_DATA) return rc;
    for (const DBRowValues& policy : policies)
        if (const int rc = call.exec(kPlaceholderSql, {policy[0]}); rc != DB_OK && rc != DB_NO_DATA) return rc;
    call.yield({DBValue(0LL)});
    return DB_OK;
}

const ProcRegistrar registrar("archContentIndexingAppDelete", &archContentIndexingAppDeleteBody,
                              {kPoliciesSql, kDeleteSql, kPlaceholderSql});

}  // namespace
}  // namespace archmgr::catalog
