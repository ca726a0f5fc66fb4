// Body of the procedure MMAddTarnelStorage: records what a storage device's
// cloud storage was provisioned with. Its two identifiers are the storage
// device id (the row's key) and the id of the library the device belongs to;
// then the storage type, the region name and display name, the storage class
// and the replication. A device recorded again gets the new values; the
// container, storage account, application, credential and used space of its
// row are written by others and stay as they are.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kUpsertSql =
    "INSERT INTO MMTarnelStorage (deviceId, libraryId, licenseType, regionName, regionDisplayName, storageClass,"
    " replication, modified) VALUES (?, ?, ?, ?, ?, ?, ?, CAST(strftime('%s', 'now') AS INTEGER))"
    " ON CONFLICT (deviceId) DO UPDATE SET libraryId = excluded.libraryId, licenseType = excluded.licenseType,"
    " regionName = excluded.regionName, regionDisplayName = excluded.regionDisplayName,"
    " storageClass = excluded.storageClass, replication = excluded.replication, modified = excluded.modified";

// No output columns.
int addTarnelStorageBody(zk::db::ProcCall& call) { return call.exec(kUpsertSql, call.inputs()); }

const zk::db::ProcRegistrar registrar("MMAddTarnelStorage", &addTarnelStorageBody, {kUpsertSql});

}  // namespace
}  // namespace archmgr::catalog
