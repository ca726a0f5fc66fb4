// Body of the procedure MMGetTarnelStorage: the provisioned cloud storage of
// one device (input 1), of one library (input 3) or of every device (both 0),
// by device id. Input 5 set to 1 (the application-secret rotation) keeps only
// the containers that have an application id and a credential record, since
// only those have a secret to rotate. Inputs 2 and 4 are reserved (0).
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

// Each read has its own statement, so that a device is found by its key and a
// library through its index.
constexpr const char* kByDeviceSql =
    "SELECT deviceId, licenseType, regionName, regionDisplayName, storageClass, replication, credentialId,"
    " container, storageAccount, applicationId FROM MMTarnelStorage"
    " WHERE deviceId = ? AND (? = 0 OR libraryId = ?) AND (? = 0 OR (applicationId <> '' AND credentialId > 0))";
constexpr const char* kByLibrarySql =
    "SELECT deviceId, licenseType, regionName, regionDisplayName, storageClass, replication, credentialId,"
    " container, storageAccount, applicationId FROM MMTarnelStorage"
    " WHERE libraryId = ? AND (? = 0 OR (applicationId <> '' AND credentialId > 0)) ORDER BY deviceId";
constexpr const char* kAllSql =
    "SELECT deviceId, licenseType, regionName, regionDisplayName, storageClass, replication, credentialId,"
    " container, storageAccount, applicationId FROM MMTarnelStorage"
    " WHERE ? = 0 OR (applicationId <> '' AND credentialId > 0) ORDER BY deviceId";

// Output columns: o_deviceId .. o_applicationId.
int getTarnelStorageBody(zk::db::ProcCall& call) {
    const zk::db::DBValue& device = call.input(0);
    const zk::db::DBValue& library = call.input(2);
    const zk::db::DBValue& rotation = call.input(4);
    if (call.intInput(0) != 0) return yieldQueryRows(call, kByDeviceSql, {device, library, library, rotation});
    if (call.intInput(2) != 0) return yieldQueryRows(call, kByLibrarySql, {library, rotation});
    return yieldQueryRows(call, kAllSql, {rotation});
}

const zk::db::ProcRegistrar registrar("MMGetTarnelStorage", &getTarnelStorageBody,
                                      {kByDeviceSql, kByLibrarySql, kAllSql});

}  // namespace
}  // namespace archmgr::catalog
