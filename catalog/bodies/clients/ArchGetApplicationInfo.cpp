// Body of the procedure ArchGetApplicationInfo: the ids of a subclient's
// client, application type, instance and backup set with the names of all
// five levels, one row, or no row for an unknown subclient. A level without a
// name row answers the empty name.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kApplicationSql =
    "SELECT A.clientId, A.appTypeId, A.instance, A.backupSet, COALESCE(C.name, ''), COALESCE(T.name, ''), "
    "COALESCE(I.name, ''), COALESCE(B.name, ''), A.subclientName "
    "FROM APP_Application A "
    "LEFT JOIN APP_Client C ON C.id = A.clientId "
    "LEFT JOIN APP_uAGType T ON T.type = A.appTypeId "
    "LEFT JOIN APP_InstanceName I ON I.id = A.instance "
    "LEFT JOIN APP_BackupSetName B ON B.id = A.backupSet "
    "WHERE A.id = ?";

int archGetApplicationInfoBody(zk::db::ProcCall& call) {
    zk::db::DBRowValues row;
    int rc = call.queryOne(kApplicationSql, {call.intInput(0)}, row);
    if (rc == zk::db::DB_OK) call.yield(std::move(row));
    return rc == zk::db::DB_NO_DATA ? zk::db::DB_OK : rc;
}

const zk::db::ProcRegistrar registrar("ArchGetApplicationInfo", &archGetApplicationInfoBody, {kApplicationSql});

}  // namespace
}  // namespace archmgr::catalog
