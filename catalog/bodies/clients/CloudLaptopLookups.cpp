// Bodies of the two look-ups of a cloud laptop backup.
//
// AppGetCloudLaptopIndexServer: the subclient's index server is the media
// agent of the default data path of its data policy's default copy (the
// copy's first data path when none is marked default); its mangled name is
// built from the media agent's host name, client name and ports. No row when
// the subclient, its policy or the copy's data path is missing.
//
// MMS2GetMagVolumeForJob: the media group's first volume. The catalogue keeps
// no mount path per volume, so the other inputs do not narrow the choice. No
// row when the media group has no volume.
#include <vector>

#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/clients/MangleHostName.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using zk::db::asInt64;
using zk::db::asText;

constexpr const char* kIndexServerSql =
    "SELECT C.id, C.name, C.net_hostname, C.zkdPort, C.evmgrcPort "
    "FROM APP_Application A JOIN archGroup G ON G.id = A.dataArchGrpID "
    "JOIN MMDataPath DP ON DP.CopyId = G.defaultCopy JOIN APP_Client C ON C.id = DP.HostClientId "
    "WHERE A.id = ? ORDER BY (DP.Flag & 1) DESC, DP.DataPathId LIMIT 1";

int indexServerBody(zk::db::ProcCall& call) {
    std::vector<zk::db::DBRowValues> rows;
    const int rc = call.query(kIndexServerSql, {call.intInput(0)}, rows);
    if (rc != zk::db::DB_OK) return rc;
    for (const auto& row : rows) {
        const std::string name = asText(row[1]);
        const std::string mangled = MangleHostName(asText(row[2]).c_str(), name.c_str(),
                                                   static_cast<int>(asInt64(row[3])), static_cast<int>(asInt64(row[4])));
        call.yield({row[0], name, mangled});
    }
    return zk::db::DB_OK;
}

constexpr const char* kMagVolumeSql =
    "SELECT VolumeId FROM MMVolume WHERE MediaGroupId = ? ORDER BY VolumeId LIMIT 1";

int magVolumeBody(zk::db::ProcCall& call) { return yieldQueryRows(call, kMagVolumeSql, {call.intInput(2)}); }

const zk::db::ProcRegistrar indexServerRegistrar("AppGetCloudLaptopIndexServer", &indexServerBody, {kIndexServerSql});
const zk::db::ProcRegistrar magVolumeRegistrar("MMS2GetMagVolumeForJob", &magVolumeBody, {kMagVolumeSql});

}  // namespace
}  // namespace archmgr::catalog
