// Bodies of the procedures that keep the deployment's reserved data and its
// password-encryption key under master keys, one row each in
// ArchDeploymentEncProperties. The Get procedures give the stored facts and
// the provider that is to hold a new master key (the named one, or the current
// one for an empty name; 167 for a name that names none). The password key's
// Set procedure keeps the global parameter "ZkPwdV5_MasterKeyId", which the
// revocation pass reads as the key's current master key, equal to the master
// key id it stores (empty once the key is cleared).
#include "Db/Proc/archGetQDCReservedData.h"
#include "Db/Proc/archGetZkPwdV5EncryptionInfo.h"
#include "catalog/bodies/keys/EncryptionSettings.h"
#include "catalog/values/DeploymentKeyAnswers.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

using archmgr::catalog::values::kNoReservedData;

constexpr const char* kReadSql =
    "SELECT D.EncData, D.MasterKeyId, D.KeyProviderId, COALESCE(P.KeyProviderName, ''), D.EncType,"
    " D.MasterKeyInFile FROM ArchDeploymentEncProperties D LEFT JOIN ArchEncKeyProvider P"
    " ON P.KeyProviderId = D.KeyProviderId WHERE D.Name = ?";
enum StoredColumn { kData, kMasterKey, kProvider, kProviderName, kEncType, kInFile };

constexpr const char* kReservedData = "ReservedData";
constexpr const char* kPasswordKey = "ZkPwdV5EncKey";

// The value's stored facts (a row of empty texts and zeros when none is stored)
// and the provider for a new master key.
int readStored(ProcCall& call, const char* name, DBRowValues& stored, long long& newProvider, int& status) {
    int rc = call.queryOne(kReadSql, {std::string(name)}, stored);
    if (rc == DB_NO_DATA) stored = {std::string(), std::string(), 0LL, std::string(), 0LL, 0LL};
    else if (rc != DB_OK) return rc;
    rc = providerToUse(call, call.textInput(0), asInt64(stored[kProvider]), newProvider);
    status = rc == values::kInvalidProvider ? rc : 0;
    return rc == values::kInvalidProvider ? DB_OK : rc;
}

// Input: the provider that is to hold a new master key, or "".
int getReservedDataBody(ProcCall& call) {
    DBRowValues s;
    long long newProvider = 0;
    int status = 0;
    if (int rc = readStored(call, kReservedData, s, newProvider, status)) return rc;
    if (asText(s[kData]).empty()) status = kNoReservedData;
    static_assert(zkfam::ArchGetQDCReservedData_columnCount == 7);
    call.yield({static_cast<long long>(status), s[kData], s[kMasterKey], s[kProvider], s[kProviderName], s[kEncType],
                newProvider});
    return DB_OK;
}

int getPasswordKeyBody(ProcCall& call) {
    DBRowValues s;
    long long newProvider = 0;
    int status = 0;
    if (int rc = readStored(call, kPasswordKey, s, newProvider, status)) return rc;
    static_assert(zkfam::ArchGetZkPwdV5EncryptionInfo_columnCount == 8);
    call.yield({static_cast<long long>(status), s[kData], s[kMasterKey], s[kProvider], s[kProviderName], s[kEncType],
                s[kInFile], newProvider});
    return DB_OK;
}

// Both operations (0 new data, 1 a rotation) replace the data and its master-key facts.
constexpr const char* kStoreReservedDataSql =
    "INSERT INTO ArchDeploymentEncProperties (Name, EncData, MasterKeyId, KeyProviderId, EncType, Modified)"
    " VALUES ('ReservedData', ?, ?, ?, ?, ?) ON CONFLICT (Name) DO UPDATE SET EncData = excluded.EncData,"
    " MasterKeyId = excluded.MasterKeyId, KeyProviderId = excluded.KeyProviderId, EncType = excluded.EncType,"
    " Modified = excluded.Modified";

// Inputs: operation, data, master key id, provider, cipher type.
int setReservedDataBody(ProcCall& call) {
    const long long operation = call.intInput(0);
    if (operation != 0 && operation != 1) {
        call.setError("archSetQDCReservedData: unknown operation " + std::to_string(operation));
        return DB_BAD_CALL;
    }
    return call.exec(kStoreReservedDataSql, {call.input(1), call.input(2), call.input(3), call.input(4),
                                             static_cast<long long>(zk::seams::nowSeconds())});
}

// The password key's operations. Inputs: operation, key, master key id or key
// file path, provider, cipher type, moved-to-file; the statements take the
// inputs named by position (6 is the time of the change).
struct PasswordKeyOperation {
    long long operation;
    const char* sql;
    std::vector<size_t> inputs;
};

const PasswordKeyOperation kPasswordKeyOperations[] = {
    // A new key; its master key is held by the provider, not in a file.
    {0,
     "INSERT INTO ArchDeploymentEncProperties (Name, EncData, MasterKeyId, KeyProviderId, EncType, MasterKeyInFile,"
     " Modified) VALUES ('ZkPwdV5EncKey', ?, ?, ?, ?, 0, ?) ON CONFLICT (Name) DO UPDATE SET"
     " EncData = excluded.EncData, MasterKeyId = excluded.MasterKeyId, KeyProviderId = excluded.KeyProviderId,"
     " EncType = excluded.EncType, MasterKeyInFile = 0, Modified = excluded.Modified",
     {1, 2, 3, 4, 6}},
    // A rotation: a master key held in a file stays in a file while a
    // built-in provider (type 1) keeps it, which writes its successor file;
    // another provider's id is never a file's path.
    {1,
     "UPDATE ArchDeploymentEncProperties SET EncData = ?, MasterKeyId = ?, KeyProviderId = ?, EncType = ?,"
     " MasterKeyInFile = MasterKeyInFile AND COALESCE((SELECT KeyProviderType FROM ArchEncKeyProvider"
     " WHERE KeyProviderId = ?), 0) = 1, Modified = ? WHERE Name = 'ZkPwdV5EncKey'",
     {1, 2, 3, 4, 3, 6}},
    // The master key moved to a file or back: its place and id.
    {2,
     "UPDATE ArchDeploymentEncProperties SET MasterKeyId = ?, MasterKeyInFile = ?, Modified = ?"
     " WHERE Name = 'ZkPwdV5EncKey'",
     {2, 5, 6}},
    // A reset clears the key and its master-key facts.
    {3, "DELETE FROM ArchDeploymentEncProperties WHERE Name = 'ZkPwdV5EncKey'", {}},
    // The key file's new path.
    {4, "UPDATE ArchDeploymentEncProperties SET MasterKeyId = ?, Modified = ? WHERE Name = 'ZkPwdV5EncKey'", {2, 6}},
};

constexpr const char* kCurrentMasterKeySql =
    "SELECT MasterKeyId FROM ArchDeploymentEncProperties WHERE Name = 'ZkPwdV5EncKey'";
constexpr const char* kUpdateParamSql =
    "UPDATE NBGlobalParam SET value = ?, modified = ? WHERE name = 'ZkPwdV5_MasterKeyId'";
constexpr const char* kInsertParamSql =
    "INSERT INTO NBGlobalParam (name, value, created, modified) VALUES ('ZkPwdV5_MasterKeyId', ?, ?, ?)";

int keepMasterKeyParamInStep(ProcCall& call, long long now) {
    DBRowValues row;
    int rc = call.queryOne(kCurrentMasterKeySql, {}, row);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    const std::string masterKeyId = rc == DB_OK ? asText(row[0]) : std::string();
    if ((rc = call.exec(kUpdateParamSql, {masterKeyId, now}))) return rc;
    return call.changes() > 0 ? DB_OK : call.exec(kInsertParamSql, {masterKeyId, now, now});
}

int setPasswordKeyBody(ProcCall& call) {
    const long long now = zk::seams::nowSeconds();
    DBRowValues values(call.inputs());
    values.resize(6);
    values.push_back(now);
    for (const PasswordKeyOperation& op : kPasswordKeyOperations) {
        if (op.operation != call.intInput(0)) continue;
        DBRowValues params;
        for (size_t i : op.inputs) params.push_back(values[i]);
        if (int rc = call.exec(op.sql, params)) return rc;
        return keepMasterKeyParamInStep(call, now);
    }
    call.setError("archSetZkPwdV5EncryptionInfo: unknown operation " + std::to_string(call.intInput(0)));
    return DB_BAD_CALL;
}

std::vector<std::string> passwordKeyStatements() {
    std::vector<std::string> statements = {kCurrentMasterKeySql, kUpdateParamSql, kInsertParamSql};
    for (const PasswordKeyOperation& op : kPasswordKeyOperations) statements.emplace_back(op.sql);
    return statements;
}

const ProcRegistrar getReservedData("archGetQDCReservedData", &getReservedDataBody, {kReadSql, kProviderByNameSql});
const ProcRegistrar setReservedData("archSetQDCReservedData", &setReservedDataBody, {kStoreReservedDataSql});
const ProcRegistrar getPasswordKey("archGetZkPwdV5EncryptionInfo", &getPasswordKeyBody, {kReadSql, kProviderByNameSql});
const ProcRegistrar setPasswordKey("archSetZkPwdV5EncryptionInfo", &setPasswordKeyBody, passwordKeyStatements());

}  // namespace
}  // namespace archmgr::catalog
