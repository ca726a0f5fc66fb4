// Body of the procedure archGroupList: one summary row per storage policy, in
// policy id order, repeated once per policy that uses it as its incremental
// policy (o_isINCRSPFor; 0 in the single row of a policy that none uses).
// Every user sees every policy: the catalogue keeps no per-user policy rights,
// so the user id and the two reserved inputs do not narrow the list.
// The media agent is that of the default copy's default data path (Flag bit 1);
// it counts as having the NDMP remote server when its release is 15 or later or
// its property "NDMPRemoteServerInstalled" is 1. Multiplexing is on when the
// default copy takes more than one stream per medium, snap-to-media when the
// policy has a snapshot copy, auxiliary-copy encryption when an active
// secondary non-snapshot copy encrypts. Content indexing, Centera and IBM i VTL
// are not recorded for policies here and report 0.
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kPolicyListSql =
    "WITH DefaultPath AS ("
    " SELECT G.id AS policyId,"
    "  (SELECT D.DataPathId FROM MMDataPath D WHERE D.CopyId = G.defaultCopy AND (D.Flag & 1) > 0"
    "   ORDER BY D.DataPathId LIMIT 1) AS dataPathId"
    " FROM archGroup G) "
    "SELECT G.id, G.name, G.maxStreams, G.type, G.flags, G.incrSP, COALESCE(I.name, ''), G.defaultCopy,"
    " G.defaultSnapCopy, COALESCE(DC.name, ''),"
    " (SELECT COUNT(*) FROM archGroupCopy C WHERE C.archGroupId = G.id),"
    " (SELECT COUNT(*) FROM archGroupCopy C WHERE C.archGroupId = G.id AND (C.dedupeFlags & 262144) > 0),"
    " (SELECT COUNT(*) FROM archGroupCopy C WHERE C.archGroupId = G.id AND (C.dedupeFlags & 2097152) > 0),"
    " COALESCE(P.DrivePoolId, 0), COALESCE(DP.DrivePoolType, 0), COALESCE(P.HostClientId, 0),"
    " COALESCE(CL.simOperatingSystemId, 0),"
    " CASE WHEN CL.releaseId > 14 OR EXISTS (SELECT 1 FROM APP_ClientProp R WHERE R.componentNameId = CL.id"
    "  AND R.attrName = 'NDMPRemoteServerInstalled' AND R.attrVal = '1' AND R.modified = 0) THEN 1 ELSE 0 END,"
    " 0,"
    " (SELECT COUNT(*) FROM APP_Application A WHERE A.dataArchGrpID = G.id OR A.logArchGrpID = G.id),"
    " COALESCE(F.id, 0), 0,"
    " CASE WHEN DC.maxMultiplex > 1 THEN 1 ELSE 0 END,"
    " CASE WHEN EXISTS (SELECT 1 FROM archGroupCopy C WHERE C.archGroupId = G.id AND C.isSnapCopy = 1)"
    "  THEN 1 ELSE 0 END,"
    " CASE WHEN EXISTS (SELECT 1 FROM archGroupCopy C WHERE C.archGroupId = G.id AND C.id <> G.defaultCopy"
    "  AND C.isActive <> 0 AND C.isSnapCopy = 0 AND C.encType <> 0) THEN 1 ELSE 0 END,"
    " G.SIBlockSizeKB, G.AuxCopyAlertGB, G.AuxCopyAlertDays, G.description,"
    " (SELECT COUNT(DISTINCT A.clientId) FROM APP_Application A WHERE A.dataArchGrpID = G.id OR A.logArchGrpID = G.id),"
    " (SELECT COUNT(*) FROM archGroupCopy C WHERE C.archGroupId = G.id AND (C.dedupeFlags & 262144) > 0"
    "  AND (C.dedupeFlags & 134217728) = 0),"
    " 0, G.TimeZoneType, G.logSP, COALESCE(L.name, ''),"
    " (SELECT COUNT(*) FROM archGroup X WHERE X.logSP = G.id) "
    "FROM archGroup G"
    " JOIN DefaultPath W ON W.policyId = G.id"
    " LEFT JOIN archGroup I ON I.id = G.incrSP AND G.incrSP <> 0"
    " LEFT JOIN archGroupCopy DC ON DC.id = G.defaultCopy"
    " LEFT JOIN MMDataPath P ON P.DataPathId = W.dataPathId"
    " LEFT JOIN MMDrivePool DP ON DP.DrivePoolId = P.DrivePoolId"
    " LEFT JOIN APP_Client CL ON CL.id = P.HostClientId"
    " LEFT JOIN archGroup L ON L.id = G.logSP AND G.logSP <> 0"
    " LEFT JOIN archGroup F ON F.incrSP = G.id AND F.id <> G.id "
    "ORDER BY G.id, F.id";

int policyListBody(zk::db::ProcCall& call) { return yieldQueryRows(call, kPolicyListSql, {}); }

const zk::db::ProcRegistrar registrar("archGroupList", &policyListBody, {kPolicyListSql});

}  // namespace
}  // namespace archmgr::catalog
