// Bodies of the procedures that find the media agents, pools and libraries
// behind a copy's data paths and media groups. A copy's default data path
// (Flag bit value 1) comes first, then by priority and id. A media group's
// media agent is the client of its drive pool. Texts that the media manager does
// not record come back empty and numbers 0, never NULL.
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

// Inputs: (unused, copy id, unused, unused, own data path). With the last input
// 0 the data paths are those of the default copy of the copy's policy: the
// media agent against which a secondary copy's interface pairs are looked up.
constexpr const char* kCopyFailOverSql =
    "WITH Target(copyId) AS ("
    " SELECT CASE WHEN ?2 <> 0 THEN ?1"
    " ELSE (SELECT G.defaultCopy FROM archGroupCopy C JOIN archGroup G ON G.id = C.archGroupId WHERE C.id = ?1) END) "
    "SELECT DP.DataPathId, DP.HostClientId, COALESCE(CL.name, ''), COALESCE(CL.releaseId, 0),"
    " COALESCE(CL.net_hostname, ''), COALESCE(L.LibraryId, 0), COALESCE(L.AliasName, ''),"
    " COALESCE(L.LibraryTypeId, 0), COALESCE(MP.MasterPoolId, 0), COALESCE(MP.MasterPoolName, ''),"
    " DP.DrivePoolId, COALESCE(D.DrivePoolType, 0),"
    " COALESCE((SELECT MIN(M.MountPathTypeId) FROM MMMountPath M WHERE M.MasterPoolId = D.MasterPoolId), 0),"
    " COALESCE(D.DrivePoolName, ''), DP.Flag, DP.SpareGroupId, COALESCE(SG.SpareGroupName, ''),"
    " COALESCE(IC.IdxCacheId, 0), COALESCE(IC.IdxCacheName, ''), DP.FlushBlockSizeKB, DP.ChunkSizeMB,"
    " DP.IsHardwareCompressed, '', '', DP.Priority, 0, DP.UseHardwareEncryption, 0, 0 "
    "FROM Target T"
    " JOIN MMDataPath DP ON DP.CopyId = T.copyId"
    " LEFT JOIN APP_Client CL ON CL.id = DP.HostClientId"
    " LEFT JOIN MMDrivePool D ON D.DrivePoolId = DP.DrivePoolId"
    " LEFT JOIN MMMasterPool MP ON MP.MasterPoolId = D.MasterPoolId"
    " LEFT JOIN MMLibrary L ON L.LibraryId = MP.LibraryId"
    " LEFT JOIN MMSpareGroup SG ON SG.SpareGroupId = DP.SpareGroupId"
    " LEFT JOIN IdxCache IC ON IC.IdxCacheId = (SELECT A.IdxCacheId FROM IdxAccessPath A"
    "  WHERE A.ClientId = DP.HostClientId ORDER BY A.IdxAccessPathId LIMIT 1) "
    "ORDER BY (DP.Flag & 1) DESC, DP.Priority, DP.DataPathId";

// Inputs: (copy id, stream number, media group id); a media group given alone
// takes its copy from the stream that writes through it, for the spare group
// and compression of that copy's data path on the group's drive pool.
constexpr const char* kMediaGroupSql =
    "WITH Target(mediaGroupId, copyId) AS ("
    " SELECT S.mediaGroupId, S.archGroupCopyId FROM archStream S"
    "  WHERE ?3 = 0 AND S.archGroupCopyId = ?1 AND S.stream = ?2"
    " UNION ALL"
    " SELECT ?3, (SELECT S.archGroupCopyId FROM archStream S WHERE S.mediaGroupId = ?3"
    "  ORDER BY S.archGroupCopyId, S.stream LIMIT 1) WHERE ?3 <> 0) "
    "SELECT MG.MediaGroupId, MG.DrivePoolId, COALESCE(D.DrivePoolType, 0), COALESCE(DP.SpareGroupId, 0),"
    " COALESCE(DP.IsHardwareCompressed, 0), COALESCE(SG.DesiredMediaTypeId, 0), COALESCE(SG.RecordingFormatId, 0),"
    " COALESCE(SG.SpareGroupName, ''), COALESCE(D.ClientId, 0), COALESCE(CL.name, ''), COALESCE(H.Attribute, 0),"
    " COALESCE(L.LibraryId, 0), COALESCE(L.AliasName, '') "
    "FROM Target T"
    " JOIN MMMediaGroup MG ON MG.MediaGroupId = T.mediaGroupId"
    " LEFT JOIN MMDrivePool D ON D.DrivePoolId = MG.DrivePoolId"
    " LEFT JOIN MMDataPath DP ON DP.DataPathId = (SELECT P.DataPathId FROM MMDataPath P"
    "  WHERE P.CopyId = T.copyId AND P.DrivePoolId = MG.DrivePoolId ORDER BY (P.Flag & 1) DESC, P.DataPathId LIMIT 1)"
    " LEFT JOIN MMSpareGroup SG ON SG.SpareGroupId = DP.SpareGroupId"
    " LEFT JOIN APP_Client CL ON CL.id = D.ClientId"
    " LEFT JOIN MMHost H ON H.ClientId = D.ClientId"
    " LEFT JOIN MMMasterPool MP ON MP.MasterPoolId = D.MasterPoolId"
    " LEFT JOIN MMLibrary L ON L.LibraryId = MP.LibraryId";

// Inputs: (subclient, copy precedence). Status 3 when the subclient has no
// existing storage policy, 56 when that policy has no copy of the precedence;
// the client is the subclient's own.
constexpr const char* kIndexCopySql =
    "WITH App(clientId, archGroupId) AS ("
    " SELECT A.clientId, A.dataArchGrpID FROM APP_Application A JOIN archGroup G ON G.id = A.dataArchGrpID"
    " WHERE A.id = ?1 AND A.dataArchGrpID > 1),"
    " PickedCopy(id) AS (SELECT C.id FROM archGroupCopy C, App"
    " WHERE C.archGroupId = App.archGroupId AND C.copy = ?2 ORDER BY C.id LIMIT 1) "
    "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM App) THEN 3"
    " WHEN NOT EXISTS (SELECT 1 FROM PickedCopy) THEN 56 ELSE 0 END,"
    " COALESCE((SELECT archGroupId FROM App), 0), COALESCE((SELECT id FROM PickedCopy), 0),"
    " COALESCE((SELECT clientId FROM App), 0)";

// Inputs: (copy id, destination client). The destination restores the snapshot
// itself when it is a media agent; otherwise the media agent of the copy's
// default data path does. 383 when that media agent is switched off, 357 when
// it is offline, 1 when there is none.
constexpr const char* kSnapRestoreMediaAgentSql =
    "WITH Candidate(clientId) AS ("
    " SELECT COALESCE((SELECT H.ClientId FROM MMHost H WHERE H.ClientId = ?2),"
    " (SELECT P.HostClientId FROM MMDataPath P WHERE P.CopyId = ?1 ORDER BY (P.Flag & 1) DESC, P.DataPathId LIMIT 1))) "
    "SELECT CASE WHEN H.ClientId IS NULL THEN 1 WHEN H.MMHostEnabled = 0 THEN 383"
    " WHEN H.OfflineReason <> 0 THEN 357 ELSE 0 END,"
    " COALESCE(C.clientId, 0), COALESCE(CL.net_hostname, '') "
    "FROM Candidate C LEFT JOIN MMHost H ON H.ClientId = C.clientId LEFT JOIN APP_Client CL ON CL.id = C.clientId";

int copyFailOverConfigBody(zk::db::ProcCall& call) {
    return yieldQueryRows(call, kCopyFailOverSql, {call.intInput(1), call.intInput(4)});
}

int mediaGroupInfoBody(zk::db::ProcCall& call) {
    return yieldQueryRows(call, kMediaGroupSql, {call.intInput(0), call.intInput(1), call.intInput(2)});
}

int indexCopyBody(zk::db::ProcCall& call) {
    return yieldQueryRows(call, kIndexCopySql, {call.intInput(0), call.intInput(1)});
}

// The job, subclient, archive file and deployment inputs do not change the choice.
int snapRestoreMediaAgentBody(zk::db::ProcCall& call) {
    return yieldQueryRows(call, kSnapRestoreMediaAgentSql, {call.intInput(4), call.intInput(5)});
}

const zk::db::ProcRegistrar copyFailOverRegistrar("MMS2getCopyFailOverConfig", &copyFailOverConfigBody,
                                       {kCopyFailOverSql});
const zk::db::ProcRegistrar mediaGroupRegistrar("MMS2GetMediaGroupInfo", &mediaGroupInfoBody, {kMediaGroupSql});
const zk::db::ProcRegistrar indexCopyRegistrar("GetCopyForRegularOrBCDIndexMA", &indexCopyBody, {kIndexCopySql});
const zk::db::ProcRegistrar snapRestoreRegistrar("archRestoreMediaAgentForSnap", &snapRestoreMediaAgentBody,
                                       {kSnapRestoreMediaAgentSql});

}  // namespace
}  // namespace archmgr::catalog
