// Body of the procedure RMSubmitExchangeVolumeByDDB. Which volume a dedup
// database's stream moves to is the resource manager's choice, and this
// catalogue keeps no volumes by dedup database: no volume is exchanged.
// Inputs: job, RCID, subclient, a text. Output: 0 (no error), 0 (not
// exchanged), the job.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

int rmSubmitExchangeVolumeByDDBBody(zk::db::ProcCall& call) {
    call.yield({zk::db::DBValue(0LL), zk::db::DBValue(0LL), call.input(0)});
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("RMSubmitExchangeVolumeByDDB", &rmSubmitExchangeVolumeByDDBBody);

}  // namespace
}  // namespace archmgr::catalog
