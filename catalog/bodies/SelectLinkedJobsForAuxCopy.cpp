// Body of the procedure SelectLinkedJobsForAuxCopy: the jobs linked to the
// jobs picked for a copy are to be copied with them. The catalogue keeps no
// links between backup jobs yet, so no job is linked and the body only
// answers its one row (retVal 0).
#include "Db/Proc/SelectLinkedJobsForAuxCopy.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

int selectLinkedJobsForAuxCopyBody(zk::db::ProcCall& call) {
    call.yield({0LL});
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("SelectLinkedJobsForAuxCopy", &selectLinkedJobsForAuxCopyBody);

}  // namespace
}  // namespace archmgr::catalog
