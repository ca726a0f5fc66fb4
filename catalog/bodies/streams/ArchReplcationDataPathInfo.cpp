// Body of the procedure archReplcationDataPathInfo: where a replication copy
// of a subclient's data goes. The copy is the one asked for, else the
// block-level replication copy (type 9) of lowest precedence of the policy
// (the subclient's data policy when no policy is given); its default data path
// first; the folder is the first mount path of that data path's drive pool.
// No row when the copy has no data path.
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kDataPathSql =
    "WITH Policy(id) AS (SELECT CASE WHEN ?2 > 0 THEN ?2"
    "  ELSE (SELECT dataArchGrpID FROM APP_Application WHERE id = ?1) END),"
    " Target(copyId) AS (SELECT CASE WHEN ?3 > 0 THEN ?3 ELSE (SELECT C.id FROM archGroupCopy C, Policy P"
    "  WHERE C.archGroupId = P.id AND C.type = 9 ORDER BY C.copy LIMIT 1) END) "
    "SELECT C.id, C.flags, DP.DataPathId, DP.Flag, DP.ReadinessFlag, DP.DrivePoolId, DP.HostClientId,"
    " COALESCE((SELECT M.MountPathName FROM MMMountPath M JOIN MMDrivePool D ON D.MasterPoolId = M.MasterPoolId"
    "  WHERE D.DrivePoolId = DP.DrivePoolId ORDER BY M.MountPathId LIMIT 1), '') "
    "FROM Target T JOIN archGroupCopy C ON C.id = T.copyId JOIN MMDataPath DP ON DP.CopyId = C.id "
    "ORDER BY (DP.Flag & 1) DESC, DP.DataPathId LIMIT 1";

int replicationDataPathBody(zk::db::ProcCall& call) {
    return yieldQueryRows(call, kDataPathSql, {call.intInput(0), call.intInput(1), call.intInput(2)});
}

const zk::db::ProcRegistrar registrar("archReplcationDataPathInfo", &replicationDataPathBody, {kDataPathSql});

}  // namespace
}  // namespace archmgr::catalog
