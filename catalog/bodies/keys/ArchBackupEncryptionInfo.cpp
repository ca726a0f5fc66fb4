// Body of the procedure archBackupEncryptionInfo: what the data key of a new
// backup of a subclient on a copy depends on. The client's settings come from
// its encryption properties, the cipher of the data key from the subclient's,
// the dedup store from the copy. A subclient or copy that does not exist gives
// a row of zeros (no encryption).
#include "Db/Proc/archBackupEncryptionInfo.h"
#include "catalog/bodies/keys/EncryptionSettings.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kSubclientSql = "SELECT clientId, appTypeId FROM APP_Application WHERE id = ?";
constexpr const char* kCopyStoreSql = "SELECT SIDBStoreId FROM archGroupCopy WHERE id = ?";

int backupEncryptionInfoBody(ProcCall& call) {
    const long long appId = call.intInput(0);
    DBRowValues subclient, copy;
    int rc = call.queryOne(kSubclientSql, {appId}, subclient);
    if (rc == DB_NO_DATA) subclient = {0LL, 0LL};
    else if (rc != DB_OK) return rc;
    rc = call.queryOne(kCopyStoreSql, {call.intInput(1)}, copy);
    if (rc == DB_NO_DATA) copy = {0LL};
    else if (rc != DB_OK) return rc;
    ClientEncryption client;
    SubclientEncryption app;
    if ((rc = readClientEncryption(call, asInt64(subclient[0]), client))) return rc;
    if ((rc = readSubclientEncryption(call, appId, app))) return rc;
    static_assert(zkfam::ArchBackupEncryptionInfo_columnCount == 14);
    call.yield({subclient[0], subclient[1], static_cast<long long>(client.encryption),
                static_cast<long long>(client.restoreAccess), static_cast<long long>(client.drToolAccess),
                static_cast<long long>(app.mode), static_cast<long long>(app.encType),
                static_cast<long long>(app.keyLength), copy[0], client.publicKey, client.privateKeyBPF,
                client.privateKeyUPF, static_cast<long long>(client.companyId), std::string()});
    return DB_OK;
}

const ProcRegistrar registrar("archBackupEncryptionInfo", &backupEncryptionInfoBody,
                              {kSubclientSql, kCopyStoreSql, kClientPropertiesSql, kSubclientPropertiesSql});

}  // namespace
}  // namespace archmgr::catalog
