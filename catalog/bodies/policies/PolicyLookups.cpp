// Bodies of the one-answer procedures of the policy and copy look-ups.
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

// Inputs: (job id, deployment id); no row for a job without backup information.
constexpr const char* kNumStreamsSql = "SELECT numStreams FROM JMBkpJobInfo WHERE jobId = ?1 AND quadrelId = ?2";

// Input: the copy. A NAS library keeps no deduplicated data, so a copy may move
// there only when it has no dedup store; no row for an unknown copy.
constexpr const char* kNasAllowedSql =
    "SELECT CASE WHEN SIDBStoreId = 0 THEN 1 ELSE 0 END FROM archGroupCopy WHERE id = ?1";

// Inputs: (client group, storage-policy group); the association's own copy and
// client group are the associated ones. Disabled associations are listed too,
// with enabled 0; the flag input does not narrow the answer.
constexpr const char* kClientGroupPolicySql =
    "SELECT storagePolicyGroupId, archGroupId, archGroupCopyId, clientGroupId, enabled, attributes,"
    " archGroupCopyId, clientGroupId FROM archGroupClientGroupAssoc"
    " WHERE clientGroupId = ?1 AND storagePolicyGroupId = ?2";

int numStreamsBody(zk::db::ProcCall& call) {
    return yieldQueryRows(call, kNumStreamsSql, {call.intInput(0), call.intInput(1)});
}

int nasAllowedBody(zk::db::ProcCall& call) { return yieldQueryRows(call, kNasAllowedSql, {call.intInput(0)}); }

int clientGroupPolicyBody(zk::db::ProcCall& call) {
    return yieldQueryRows(call, kClientGroupPolicySql, {call.intInput(0), call.intInput(1)});
}

const zk::db::ProcRegistrar numStreamsRegistrar("archNumStreamsOfBkpJob", &numStreamsBody, {kNumStreamsSql});
const zk::db::ProcRegistrar nasAllowedRegistrar("ArchIsChangeDataPathToNASLibraryAllowed", &nasAllowedBody,
                                       {kNasAllowedSql});
const zk::db::ProcRegistrar clientGroupRegistrar("ArchGroupGetInfoForClientGroup", &clientGroupPolicyBody,
                                       {kClientGroupPolicySql});

}  // namespace
}  // namespace archmgr::catalog
