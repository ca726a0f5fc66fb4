// Body of the procedure ReplicateLogArchGroup: every subclient of the data
// storage policy gets the policy's new log storage policy (0: none). The old
// log policy is part of the call but does not narrow it: a subclient that
// named some other log policy follows the data policy's pairing too.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kReplicateSql = "UPDATE APP_Application SET logArchGrpID = ? WHERE dataArchGrpID = ?";

int replicateLogArchGroupBody(zk::db::ProcCall& call) {
    if (int rc = call.exec(kReplicateSql, {call.input(1), call.input(0)}); rc != 0) return rc;
    call.yield({0LL});
    return 0;
}

const zk::db::ProcRegistrar registrar("ReplicateLogArchGroup", &replicateLogArchGroupBody, {kReplicateSql});

}  // namespace
}  // namespace archmgr::catalog
