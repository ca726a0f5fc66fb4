// Body of the procedure archHasJobsPendingMaterialize: how many snapshot jobs
// of a subclient still wait for their backup copy in a storage policy (0 for
// every policy). Waiting are the rows of the job snapshot statistics with
// status 101, 102 or 103 that are not withdrawn (disabled bit 1). The mode is
// the caller's; no mode changes the answer.
//
// Inputs: subclient, storage policy, mode. Output: o_status, the count.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// ?1 subclient, ?2 storage policy.
constexpr const char* kPendingSql =
    "SELECT count(*) FROM JMJobSnapshotStats WHERE appId = ?1 AND (archGrpId = ?2 OR ?2 = 0)"
    " AND materializationStatus IN (101, 102, 103) AND (disabled & 1) = 0";

int archHasJobsPendingMaterializeBody(ProcCall& call) {
    return call.yieldQuery(kPendingSql, {call.input(0), call.input(1)});
}

const ProcRegistrar registrar("archHasJobsPendingMaterialize", &archHasJobsPendingMaterializeBody, {kPendingSql});

}  // namespace
}  // namespace archmgr::catalog
