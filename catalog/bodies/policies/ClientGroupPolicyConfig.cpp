// Body of the procedure archGroupConfigClientGroup: the client group's
// storage-policy group (input 3) maps to the storage policy (input 1) in
// archGroupClientGroupAssoc, the table that the client-group policy look-up
// reads. An existing mapping of that group is pointed at the policy; the
// mapping is enabled, names no copy of its own and keeps the flags (input 4)
// as its attributes. retVal 0; an unknown storage policy fails with 100.
#include <string>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kAssociateSql =
    "INSERT INTO archGroupClientGroupAssoc (clientGroupId, storagePolicyGroupId, archGroupId, archGroupCopyId,"
    " enabled, attributes) SELECT ?2, ?3, G.id, 0, 1, ?4 FROM archGroup G WHERE G.id = ?1"
    " ON CONFLICT (clientGroupId, storagePolicyGroupId) DO UPDATE SET archGroupId = excluded.archGroupId,"
    " archGroupCopyId = 0, enabled = 1, attributes = excluded.attributes";

int associateBody(ProcCall& call) {
    const long long policy = call.intInput(0);
    if (int rc = call.exec(kAssociateSql, {policy, call.intInput(1), call.intInput(2), call.intInput(3)});
        rc != DB_OK)
        return rc;
    if (call.changes() == 0) {
        call.setError("no storage policy [" + std::to_string(policy) + "]");
        return DB_NO_DATA;
    }
    call.yield({0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archGroupConfigClientGroup", &associateBody, {kAssociateSql});

}  // namespace
}  // namespace archmgr::catalog
