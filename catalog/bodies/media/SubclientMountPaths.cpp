// Body of the procedure ArchGetSubclientMountpathList: the mount paths that
// serve a subclient's backups, with the media agent that reaches each: the
// data paths of the default copy of the subclient's data policy, each drive
// pool's mount paths, the copy's default data path first. retVal 0 on each
// row; one row with retVal 1 when there is no mount path; one row with retVal
// 2 when the subclient does not belong to the asking client (input 4) or
// does not exist. The option bits and the third input do not change the list;
// no full time stamp is kept for a mount path (FullTimeStamp 0). The mangled
// media agent name is the platform's form of the client's host name.
#include <string>
#include <vector>

#include "platform/clients/MangleHostName.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr long long kNoMountPath = 1;
constexpr long long kNotTheClientsSubclient = 2;

const std::string kOwnerSql = "SELECT clientId FROM APP_Application WHERE id = ?1";

const std::string kMountPathsSql =
    "SELECT M.MountPathName, M.MountPathId, DP.HostClientId, COALESCE(CL.net_hostname, ''),"
    " COALESCE(CL.name, ''), COALESCE(CL.zkdPort, 0), COALESCE(CL.evmgrcPort, 0)"
    " FROM APP_Application A"
    " JOIN archGroup G ON G.id = A.dataArchGrpID"
    " JOIN MMDataPath DP ON DP.CopyId = G.defaultCopy"
    " JOIN MMDrivePool D ON D.DrivePoolId = DP.DrivePoolId"
    " JOIN MMMountPath M ON M.MasterPoolId = D.MasterPoolId"
    " LEFT JOIN APP_Client CL ON CL.id = DP.HostClientId"
    " WHERE A.id = ?1"
    " ORDER BY (DP.Flag & 1) DESC, DP.Priority, DP.DataPathId, M.MountPathId";

zk::db::DBRowValues statusRow(long long retVal) {
    return {zk::db::DBValue(retVal), zk::db::DBValue(std::string()), zk::db::DBValue(0LL), zk::db::DBValue(0LL),
            zk::db::DBValue(0LL), zk::db::DBValue(std::string())};
}

int subclientMountPathsBody(zk::db::ProcCall& call) {
    zk::db::DBRowValues owner;
    int rc = call.queryOne(kOwnerSql, {call.intInput(0)}, owner);
    if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) return rc;
    if (rc == zk::db::DB_NO_DATA || zk::db::asInt64(owner[0]) != call.intInput(3)) {
        call.yield(statusRow(kNotTheClientsSubclient));
        return zk::db::DB_OK;
    }
    std::vector<zk::db::DBRowValues> rows;
    rc = call.query(kMountPathsSql, {call.intInput(0)}, rows);
    if (rc != zk::db::DB_OK) return rc;
    if (rows.empty()) call.yield(statusRow(kNoMountPath));
    for (const auto& row : rows) {
        const std::string mangled =
            MangleHostName(zk::db::asText(row[3]).c_str(), zk::db::asText(row[4]).c_str(),
                           static_cast<int>(zk::db::asInt64(row[5])), static_cast<int>(zk::db::asInt64(row[6])));
        call.yield({zk::db::DBValue(0LL), row[0], row[1], zk::db::DBValue(0LL), row[2], zk::db::DBValue(mangled)});
    }
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("ArchGetSubclientMountpathList", &subclientMountPathsBody,
                                      {kOwnerSql, kMountPathsSql});

}  // namespace
}  // namespace archmgr::catalog
