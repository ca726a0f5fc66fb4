// Body of the procedure archInlineCopyForApp: the inline copies that a starting
// backup of a policy writes. An inline copy is an active copy of the policy,
// not its default copy, that carries copy flag 1024; it is written during the
// backup itself. The subclient, backup level and day are accepted for the
// selective-copy rules, which the catalogue does not hold per copy here: every
// inline copy takes every backup, selection type 0 (all jobs).
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

// Inputs: (application, backup level, policy, start of the day).
constexpr const char* kInlineCopiesSql =
    "SELECT C.id, C.flags, 0 FROM archGroupCopy C JOIN archGroup G ON G.id = C.archGroupId"
    " WHERE C.archGroupId = ?1 AND C.id <> G.defaultCopy AND C.isActive <> 0 AND (C.flags & 1024) <> 0"
    " ORDER BY C.copy, C.id";

int inlineCopiesBody(zk::db::ProcCall& call) { return yieldQueryRows(call, kInlineCopiesSql, {call.intInput(2)}); }

const zk::db::ProcRegistrar registrar("archInlineCopyForApp", &inlineCopiesBody, {kInlineCopiesSql});

}  // namespace
}  // namespace archmgr::catalog
