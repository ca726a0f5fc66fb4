// Body of the procedure archBackupEncryptionInfo: what the data key of a new
// backup of a subclient on a copy depends on. The client's settings come from
// its encryption properties, the subclient's mode from its own, the dedup
// store from the copy. The copy decides whether the data is stored encrypted
// and how: a copy whose cipher type is 0 does not encrypt, and the backup then
// answers no encryption (o_encryption 0) whatever the client and subclient
// ask; an encrypting copy gives its own cipher and key length. One cipher per
// copy keeps every key of the copy of one key type, so that a client's files
// on the copy can share one key. A subclient or copy that does not exist gives
// a row of zeros (no encryption).
#include "Db/Proc/archBackupEncryptionInfo.h"
#include "catalog/bodies/keys/EncryptionSettings.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kSubclientSql = "SELECT clientId, appTypeId FROM APP_Application WHERE id = ?";
constexpr const char* kCopySql = "SELECT SIDBStoreId, encType, encKeyLen FROM archGroupCopy WHERE id = ?";

enum CopyColumn { kStore, kCipher, kKeyLength };

int backupEncryptionInfoBody(ProcCall& call) {
    const long long appId = call.intInput(0);
    DBRowValues subclient, copy;
    int rc = call.queryOne(kSubclientSql, {appId}, subclient);
    if (rc == DB_NO_DATA) subclient = {0LL, 0LL};
    else if (rc != DB_OK) return rc;
    rc = call.queryOne(kCopySql, {call.intInput(1)}, copy);
    if (rc == DB_NO_DATA) copy = {0LL, 0LL, 0LL};
    else if (rc != DB_OK) return rc;
    ClientEncryption client;
    SubclientEncryption app;
    if ((rc = readClientEncryption(call, asInt64(subclient[0]), client))) return rc;
    if ((rc = readSubclientEncryption(call, appId, app))) return rc;
    static_assert(zkfam::ArchBackupEncryptionInfo_columnCount == 14);
    const bool copyEncrypts = asInt64(copy[kCipher]) != 0;
    call.yield({subclient[0], subclient[1], copyEncrypts ? static_cast<long long>(client.encryption) : 0LL,
                static_cast<long long>(client.restoreAccess), static_cast<long long>(client.drToolAccess),
                static_cast<long long>(app.mode), copy[kCipher], copy[kKeyLength], copy[kStore], client.publicKey,
                client.privateKeyBPF, client.privateKeyUPF, static_cast<long long>(client.companyId), std::string()});
    return DB_OK;
}

const ProcRegistrar registrar("archBackupEncryptionInfo", &backupEncryptionInfoBody,
                              {kSubclientSql, kCopySql, kClientPropertiesSql, kSubclientPropertiesSql});

}  // namespace
}  // namespace archmgr::catalog
