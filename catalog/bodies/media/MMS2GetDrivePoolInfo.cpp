// Body of the procedure MMS2GetDrivePoolInfo: one drive pool with its library
// and the media agent that hosts it. Texts that the media manager does not
// record come back empty and numbers 0, never NULL; no row for an unknown pool.
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kDrivePoolSql =
    "SELECT COALESCE(L.LibraryId, 0), COALESCE(L.AliasName, ''), COALESCE(L.AliasName, ''), D.DrivePoolName,"
    " D.DrivePoolSoftState, D.DrivePoolEnabled, D.DrivePoolType, D.MaxDrivesToSwitch, 0, D.ClientId,"
    " COALESCE(H.name, ''), COALESCE(H.net_hostname, ''), COALESCE(H.releaseId, 0), COALESCE(L.LibraryTypeId, 0), 0,"
    " D.CostCategoryId, D.DrivePoolName, COALESCE(D.Descript, ''), 0, 0, D.NDMPHostId, COALESCE(N.net_hostname, ''),"
    " COALESCE(D.Descript, '') "
    "FROM MMDrivePool D"
    " LEFT JOIN APP_Client H ON H.id = D.ClientId"
    " LEFT JOIN APP_Client N ON N.id = D.NDMPHostId"
    " LEFT JOIN MMMasterPool MP ON MP.MasterPoolId = D.MasterPoolId"
    " LEFT JOIN MMLibrary L ON L.LibraryId = MP.LibraryId "
    "WHERE D.DrivePoolId = ?1";

int drivePoolInfoBody(zk::db::ProcCall& call) { return yieldQueryRows(call, kDrivePoolSql, {call.intInput(0)}); }

const zk::db::ProcRegistrar registrar("MMS2GetDrivePoolInfo", &drivePoolInfoBody, {kDrivePoolSql});

}  // namespace
}  // namespace archmgr::catalog
