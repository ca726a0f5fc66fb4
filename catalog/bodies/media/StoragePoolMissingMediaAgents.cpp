// Body of the procedure archGetMissingMAFromStoragePool: the media agents of a
// client group that have no device controller on a storage device of the
// storage pool, one row per media agent and mount path, by device, mount path
// and media agent. The pool's mount paths are those of the drive pools of its
// primary copy's data paths; a media agent is a client of the group that the
// media manager knows as a host. A new controller reaches the device as the
// device's first controller (lowest client id) does: its folder, login, writers
// and credential; a device that no media agent reaches yet has nothing to copy
// and is not listed. Input 3, when not 0, keeps one mount path; input 4, when
// not empty, keeps the media agent of that client name; input 5 is not read.
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kMissingSql =
    "SELECT M.MountPathId, substr(M.MountPathName, 1, 2048), S.DeviceId, T.Folder, T.UserName, T.Password,"
    " CG.clientId, T.NumWriters, S.DeviceAccessType, G.name, T.CredentialId"
    " FROM archGroup G"
    " JOIN MMMountPath M ON M.MasterPoolId IN (SELECT P.MasterPoolId FROM MMDataPath DP"
    " JOIN MMDrivePool P ON P.DrivePoolId = DP.DrivePoolId WHERE DP.CopyId = G.defaultCopy)"
    " JOIN MMMountPathToStorageDevice S ON S.MountPathId = M.MountPathId"
    " JOIN MMDeviceController T ON T.DeviceId = S.DeviceId"
    " AND T.ClientId = (SELECT MIN(F.ClientId) FROM MMDeviceController F WHERE F.DeviceId = S.DeviceId)"
    " JOIN APP_ClientGroupAssoc CG ON CG.clientGroupId = ?2"
    " JOIN MMHost H ON H.ClientId = CG.clientId"
    " WHERE G.id = ?1 AND (?3 = 0 OR M.MountPathId = ?3)"
    " AND (?4 = '' OR EXISTS (SELECT 1 FROM APP_Client C WHERE C.id = CG.clientId AND C.name = ?4))"
    " AND NOT EXISTS (SELECT 1 FROM MMDeviceController E WHERE E.DeviceId = S.DeviceId AND E.ClientId = CG.clientId)"
    " ORDER BY S.DeviceId, M.MountPathId, CG.clientId";

int missingMediaAgentsBody(zk::db::ProcCall& call) {
    return yieldQueryRows(call, kMissingSql,
                          {call.intInput(0), call.intInput(1), call.intInput(2), call.textInput(3)});
}

const zk::db::ProcRegistrar registrar("archGetMissingMAFromStoragePool", &missingMediaAgentsBody, {kMissingSql});

}  // namespace
}  // namespace archmgr::catalog
