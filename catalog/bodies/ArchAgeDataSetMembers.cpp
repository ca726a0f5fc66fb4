// Body of archAgeDataSetMembers. This catalogue keeps no data sets, so no
// member is there to age: a call processes none and succeeds.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

// Input: the callers' selector (not read). Output: retVal 0, nProcessed 0.
int archAgeDataSetMembersBody(ProcCall& call) {
    call.yield({0LL, 0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archAgeDataSetMembers", &archAgeDataSetMembersBody);

}  // namespace
}  // namespace archmgr::catalog
