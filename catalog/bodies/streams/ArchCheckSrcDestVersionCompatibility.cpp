// Body of the procedure archCheckSrcDestVersionCompatibility: a client may
// send its data to a media agent of the same or a later release. 1012 when
// the client's release is later than the media agent's; 1 when either is not
// a client of the catalogue. The job id does not change the answer.
#include <string>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr long long kUnknownClient = 1;

const std::string kCompareSql =
    "SELECT CASE WHEN s.releaseId > d.releaseId THEN 1012 ELSE 0 END, s.name, d.name"
    " FROM APP_Client s, APP_Client d WHERE s.id = ?1 AND d.id = ?2";

int checkVersionsBody(zk::db::ProcCall& call) {
    zk::db::DBRowValues row;
    const int rc = call.queryOne(kCompareSql, {call.intInput(1), call.intInput(2)}, row);
    if (rc == zk::db::DB_NO_DATA)
        row = {zk::db::DBValue(kUnknownClient), zk::db::DBValue(std::string()), zk::db::DBValue(std::string())};
    else if (rc != zk::db::DB_OK)
        return rc;
    call.yield(std::move(row));
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("archCheckSrcDestVersionCompatibility", &checkVersionsBody, {kCompareSql});

}  // namespace
}  // namespace archmgr::catalog
