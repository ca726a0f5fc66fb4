// Bodies of the two look-ups behind the list of a subclient's archive files
// that a dedup store already holds.
//
// archFileByAppAndSIDBStore: the subclient's archive files with a valid copy
// on the copy whose dedup data lies in the store, up to the oldest archive
// file id given (a caller that knows none passes a value above every id),
// ascending by id.
//
// MMGetListOfMountPathStatusForCopy: the mount paths reached through the
// copy's data paths, each with its state (a mount path without a state row
// reads 0, 0), ascending by id. The second input does not change the list.
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kArchFilesSql =
    "SELECT AF.id, AF.quadrelId, AF.jobId FROM archFile AF"
    " JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId AND AFC.archCopyId = ?2"
    " JOIN archFileCopyDedup D ON D.archFileId = AF.id AND D.quadrelId = AF.quadrelId AND D.archCopyId = ?2"
    " WHERE AF.appId = ?1 AND AFC.isValid = 1 AND D.SIDBStoreId = ?3 AND AF.id <= ?4 ORDER BY AF.id";

constexpr const char* kMountPathsSql =
    "SELECT DISTINCT M.MountPathId, COALESCE(S.Status, 0), COALESCE(S.ReserveParam, 0) FROM MMDataPath DP"
    " JOIN MMDrivePool D ON D.DrivePoolId = DP.DrivePoolId JOIN MMMountPath M ON M.MasterPoolId = D.MasterPoolId"
    " LEFT JOIN MMMountPathState S ON S.MountPathId = M.MountPathId WHERE DP.CopyId = ?1 ORDER BY M.MountPathId";

int archFilesBody(zk::db::ProcCall& call) {
    return yieldQueryRows(call, kArchFilesSql,
                          {call.intInput(0), call.intInput(1), call.intInput(2), call.intInput(3)});
}

int mountPathsBody(zk::db::ProcCall& call) { return yieldQueryRows(call, kMountPathsSql, {call.intInput(0)}); }

const zk::db::ProcRegistrar archFilesRegistrar("archFileByAppAndSIDBStore", &archFilesBody, {kArchFilesSql});
const zk::db::ProcRegistrar mountPathsRegistrar("MMGetListOfMountPathStatusForCopy", &mountPathsBody,
                                                {kMountPathsSql});

}  // namespace
}  // namespace archmgr::catalog
