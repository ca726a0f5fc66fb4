// Body of the procedure ArchCanDeletePolicyOrCopy: the verdict on deleting a
// storage policy (copy 0) or one of its copies, as the deletion itself would
// give it. No row when the policy, or the copy within it, does not exist.
// The jobs of the policy go into the first job list; this catalogue keeps no
// backup sets of that kind, no critical jobs and no reservations, so the flag
// is 0 and the second list and the reservation text are empty.
#include "catalog/bodies/policies/PolicyDeletionVerdict.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

int archCanDeletePolicyOrCopyBody(ProcCall& call) {
    PolicyDeletionVerdict verdict;
    if (int rc = judgePolicyDeletion(call, call.intInput(0), call.intInput(1), verdict); rc != DB_OK) return rc;
    if (verdict.found)
        call.yield({static_cast<long long>(verdict.refusal), static_cast<long long>(verdict.policyType), 0LL,
                    verdict.jobIds, std::string(), std::string()});
    return DB_OK;
}

const ProcRegistrar registrar("ArchCanDeletePolicyOrCopy", &archCanDeletePolicyOrCopyBody,
                              policyDeletionVerdictStatements());

}  // namespace
}  // namespace archmgr::catalog
