#pragma once
// Whether a storage policy (copy 0) or one of its copies may be deleted: the
// verdict that the deletion check reports and that the deletion itself obeys.
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {

// The catalogue's objections, in the order they are looked for. A caller only
// tells 0 from the rest.
enum PolicyDeletionRefusal : int {
    kNoObjection = 0,
    kNoSuchPolicyOrCopy = 0x51,  // the deletion only; the check returns no row
    kPrimaryCopy = 0x52,         // the primary copy goes only with its policy
    kJobsRunning = 0x53,         // jobs of the policy are in the job table
    kHoldsData = 0x54,           // archive files still have copies there
    kSubclientsAssigned = 0x55,  // subclients keep their data or logs there
};

struct PolicyDeletionVerdict {
    bool found = false;
    int policyType = 0;
    int refusal = kNoObjection;
    std::string jobIds;  // the jobs of the policy, ascending, comma separated
};

// Reads the verdict for (policy, copy): 0 or a database code.
int judgePolicyDeletion(zk::db::ProcCall& call, long long policy, long long copy, PolicyDeletionVerdict& verdict);
// The statements judgePolicyDeletion runs, for the registrars of its users.
std::vector<std::string> policyDeletionVerdictStatements();
// The text of a refusal, for the deletion's error string.
const char* policyDeletionRefusalText(int refusal);

}  // namespace archmgr::catalog
