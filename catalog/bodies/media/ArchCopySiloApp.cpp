// Body of the procedure archCopySiloApp: the silo app of a copy (the subclient
// in the copy's siloAppId) and the client of the media agent that runs it,
// which is the subclient's client. No row for an unknown copy; status 1 with
// no media agent when the copy names no existing subclient.
#include <string>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kNoSiloApp = 1;

// Inputs ?1 the copy id, ?2 the status of a copy without a silo app.
const std::string kSiloAppSql =
    "SELECT CASE WHEN A.id IS NULL THEN ?2 ELSE 0 END, C.siloAppId, COALESCE(A.clientId, 0)"
    " FROM archGroupCopy C LEFT JOIN APP_Application A ON A.id = C.siloAppId AND C.siloAppId > 0 WHERE C.id = ?1";

int copySiloAppBody(ProcCall& call) { return call.yieldQuery(kSiloAppSql, {call.input(0), DBValue(kNoSiloApp)}); }

const ProcRegistrar registrar("archCopySiloApp", &copySiloAppBody, {kSiloAppSql});

}  // namespace
}  // namespace archmgr::catalog
