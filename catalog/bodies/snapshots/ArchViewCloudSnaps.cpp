// Body of archViewCloudSnaps: the cloud database snapshots of a subclient,
// oldest first. Inputs: subclient id, then filters that 0 (or '') leaves
// open: client id, copy id, status, created at or after, created at or before,
// deployment id, database name, region name.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kSnapsSql =
    "SELECT snapShotName, dbName, regionName, createTime, status, archFileId, quadrelId, copyId, dbType,"
    " rdsAttributes, regionCode, regionId FROM archCloudSnap WHERE appId = ?1 AND (?2 = 0 OR clientId = ?2)"
    " AND (?3 = 0 OR copyId = ?3) AND (?4 = 0 OR status = ?4) AND (?5 = 0 OR createTime >= ?5)"
    " AND (?6 = 0 OR createTime <= ?6) AND (?7 = 0 OR quadrelId = ?7) AND (?8 = '' OR dbName = ?8)"
    " AND (?9 = '' OR regionName = ?9) ORDER BY createTime, archFileId, copyId";

int archViewCloudSnapsBody(ProcCall& call) {
    return call.yieldQuery(kSnapsSql, call.inputs());
}

const ProcRegistrar snaps("archViewCloudSnaps", &archViewCloudSnapsBody, {kSnapsSql});

}  // namespace
}  // namespace archmgr::catalog
