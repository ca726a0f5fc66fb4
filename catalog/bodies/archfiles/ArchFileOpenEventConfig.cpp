// Body of the procedure ArchFileOpenEventConfig: what the operator is told of
// an archive file that a restore job opens (the backup job that wrote it, its
// policy, copy and subclient), and whether to tell it now: once per restore
// job and message. The archive file's creation time stands for the backup's
// start. No row when the archive file is not in the catalogue.
#include <string>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

const std::string kFileSql =
    "SELECT A.jobId, A.cTime, COALESCE(G.name, ''), COALESCE(C.name, ''),"
    " COALESCE(datetime(A.cTime, 'unixepoch'), ''), COALESCE(P.subclientName, '')"
    " FROM archFile A LEFT JOIN archGroup G ON G.id = A.archGroupId LEFT JOIN archGroupCopy C ON C.id = ?3"
    " LEFT JOIN APP_Application P ON P.id = A.appId WHERE A.id = ?1 AND A.quadrelId = ?2";
const std::string kRememberSql =
    "INSERT OR IGNORE INTO archFileOpenEventLog (restoreJobId, messageId) VALUES (?1, ?2)";

int openEventBody(zk::db::ProcCall& call) {
    zk::db::DBRowValues file;
    int rc = call.queryOne(kFileSql, {call.intInput(0), call.intInput(1), call.intInput(2)}, file);
    if (rc != zk::db::DB_OK) return rc == zk::db::DB_NO_DATA ? zk::db::DB_OK : rc;
    rc = call.exec(kRememberSql, {call.intInput(3), call.intInput(4)});
    if (rc != zk::db::DB_OK) return rc;
    zk::db::DBRowValues row;
    row.emplace_back(static_cast<long long>(call.changes() > 0 ? 1 : 0));
    for (auto& value : file) row.push_back(std::move(value));
    call.yield(std::move(row));
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("ArchFileOpenEventConfig", &openEventBody, {kFileSql, kRememberSql});

}  // namespace
}  // namespace archmgr::catalog
