// Body of the procedure MMS2UpdateMediaExtRetFlag: the media manager keeps the
// extended-retention marks of its media in columns that the catalogue carries
// none of, so here the refresh has nothing to write and reports success (one
// row, r_errorCode 0). The input is reserved (0).
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

// Output columns: r_errorCode.
int updateMediaExtRetFlagBody(zk::db::ProcCall& call) {
    call.yield({0LL});
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("MMS2UpdateMediaExtRetFlag", &updateMediaExtRetFlagBody);

}  // namespace
}  // namespace archmgr::catalog
