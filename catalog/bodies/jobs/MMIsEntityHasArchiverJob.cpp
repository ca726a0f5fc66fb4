// Body of the procedure MMIsEntityHasArchiverJob. The entity is a client name;
// o_hasArchiverJob is 1 when a backup job of one of the client's subclients is
// running (JMJobInfo state 1), else 0. The second input and the two other
// outputs are kept for the callers that pass and read them; they are 0.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kRunningJobSql =
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM JMJobInfo J "
    "JOIN JMBkpJobInfo B ON B.jobId = J.jobId AND B.quadrelId = J.quadrelId "
    "JOIN APP_Application A ON A.id = B.applicationId "
    "JOIN APP_Client C ON C.id = A.clientId "
    "WHERE C.name = ? AND J.state = 1) THEN 1 ELSE 0 END, 0, 0";

int mmIsEntityHasArchiverJobBody(zk::db::ProcCall& call) {
    zk::db::DBRowValues row;
    int rc = call.queryOne(kRunningJobSql, {call.textInput(0)}, row);
    if (rc != zk::db::DB_OK) return rc;
    call.yield(std::move(row));
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("MMIsEntityHasArchiverJob", &mmIsEntityHasArchiverJobBody, {kRunningJobSql});

}  // namespace
}  // namespace archmgr::catalog
