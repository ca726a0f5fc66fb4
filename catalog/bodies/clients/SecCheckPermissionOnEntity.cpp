// Body of the procedure sec_checkPermissionOnEntity: whether a user holds one
// of a list of permissions on one of the entities named.
//
// Inputs: user id; the permissions as decimal ids separated by commas; a
// number not read; five pairs (entity type, entity id), a pair of type 0
// naming no entity; four numbers not read. Output: isAllowedR 1 when the user
// holds a listed permission on a named entity, else 0 (also for a list that is
// not decimal ids: a request it cannot read grants nothing).
#include <string>
#include <vector>

#include "catalog/access/DecimalList.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

constexpr const char* kHoldsSql =
    "SELECT 1 FROM UMEntityPermission WHERE userId = ? AND permissionId = ? AND entityType = ? AND entityId = ?";

constexpr size_t kFirstEntityInput = 3;
constexpr size_t kEntityPairs = 5;

// 0 not held, 1 held, or an error code.
int holdsOne(ProcCall& call, long long userId, const std::vector<long long>& permissions) {
    for (size_t pair = 0; pair < kEntityPairs; ++pair) {
        const long long entityType = call.intInput(kFirstEntityInput + 2 * pair);
        const long long entityId = call.intInput(kFirstEntityInput + 2 * pair + 1);
        if (entityType == 0) continue;
        for (long long permission : permissions) {
            DBRowValues row;
            int rc = call.queryOne(kHoldsSql, {userId, permission, entityType, entityId}, row);
            if (rc == DB_OK) return 1;
            if (rc != DB_NO_DATA) return rc;
        }
    }
    return 0;
}

int secCheckPermissionOnEntityBody(ProcCall& call) {
    const auto permissions = parseDecimalList(call.textInput(1));
    long long allowed = 0;
    if (permissions) {
        const int rc = holdsOne(call, call.intInput(0), *permissions);
        if (rc != 0 && rc != 1) return rc;
        allowed = rc;
    }
    call.yield({allowed});
    return DB_OK;
}

const ProcRegistrar registrar("sec_checkPermissionOnEntity", &secCheckPermissionOnEntityBody, {kHoldsSql});

}  // namespace
}  // namespace archmgr::catalog
