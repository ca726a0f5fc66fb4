// Body of the procedure PrimaryCopyPromotionSecurityCheck: whether a user may
// make another copy of a storage policy its primary copy.
//
// Inputs: oldCopyId, newCopyId, userId. Output: one row o_hasPermission (1
// allowed, 0 refused), o_noPermissionAtLevel (on refusal 1 for the demotion
// of the old copy, 2 for the promotion of the new one), o_userName,
// o_GlobalPolicyName (the storage policy of the copy whose step is refused,
// or of the new copy when allowed).
//
// The permissions are read from the users' entity permissions: demoting needs
// "Create Storage Policy Copy" and promoting "Create Storage Policy", each held
// on the storage policy of its copy. Nothing is granted by default: a user that
// does not exist, a copy that does not exist or a permission not held refuses.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

// Permission ids and the entity type of a storage policy in UMEntityPermission.
constexpr long long kCreateStoragePolicy = 30;
constexpr long long kCreateStoragePolicyCopy = 31;
constexpr long long kStoragePolicyEntity = 17;

constexpr long long kDemotion = 1;
constexpr long long kPromotion = 2;

constexpr const char* kUserSql = "SELECT name FROM UMUsers WHERE id = ?";
constexpr const char* kPolicyOfCopySql =
    "SELECT g.id, g.name FROM archGroupCopy c JOIN archGroup g ON g.id = c.archGroupId WHERE c.id = ?";
constexpr const char* kHoldsSql =
    "SELECT 1 FROM UMEntityPermission WHERE userId = ? AND permissionId = ? AND entityType = ? AND entityId = ?";

// 1 when the user holds the permission on the copy's policy, 0 when not (or
// the copy does not exist), else an error code; policyName gets the policy's
// name ("" for a missing copy).
int holdsOnPolicyOf(ProcCall& call, const DBValue& userId, const DBValue& copyId, long long permission,
                    std::string& policyName) {
    policyName.clear();
    DBRowValues policy;
    int rc = call.queryOne(kPolicyOfCopySql, {copyId}, policy);
    if (rc == DB_NO_DATA) return 0;
    if (rc != DB_OK) return rc;
    policyName = asText(policy[1]);
    DBRowValues held;
    rc = call.queryOne(kHoldsSql, {userId, permission, kStoragePolicyEntity, policy[0]}, held);
    if (rc == DB_NO_DATA) return 0;
    return rc == DB_OK ? 1 : rc;
}

int primaryCopyPromotionSecurityCheckBody(ProcCall& call) {
    const DBValue& userId = call.input(2);
    std::string userName;
    std::string policyName;
    long long refusedAt = kDemotion;
    DBRowValues user;
    int rc = call.queryOne(kUserSql, {userId}, user);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    if (rc == DB_OK) {
        userName = asText(user[0]);
        rc = holdsOnPolicyOf(call, userId, call.input(0), kCreateStoragePolicyCopy, policyName);
        if (rc == 1) {
            refusedAt = kPromotion;
            rc = holdsOnPolicyOf(call, userId, call.input(1), kCreateStoragePolicy, policyName);
            if (rc == 1) refusedAt = 0;
        }
        if (rc != 0 && rc != 1) return rc;
    }
    const long long allowed = refusedAt == 0 ? 1 : 0;
    call.yield({allowed, refusedAt, userName, policyName});
    return DB_OK;
}

const ProcRegistrar registrar("PrimaryCopyPromotionSecurityCheck", &primaryCopyPromotionSecurityCheckBody,
                              {kUserSql, kPolicyOfCopySql, kHoldsSql});

}  // namespace
}  // namespace archmgr::catalog
