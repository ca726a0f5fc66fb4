// Master keys revoked at their providers once no owner uses them any more. A
// rotation leaves a revoke-list row naming the master key it replaced and the
// one that replaced it; once the row is old enough the pass compares both with
// the owner's current master keys and revokes those that are not current:
// the old one after a completed rotation, the new one after a rotation whose
// store never committed.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Db/Proc/archGetQDCReservedData.h"
#include "Db/Tbl/ArchCompanyEncProperties.h"
#include "Db/Tbl/ArchCopyEncProperties.h"
#include "Db/Tbl/ArchMasterKeyToRevoke.h"
#include "Db/Tbl/NBGlobalParam.h"
#include "catalog/access/CatalogReads.h"
#include "keys/providers/KeyLog.h"
#include "keys/providers/KeyProvider.h"
#include "keys/providers/MasterKeyIdForLog.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/seams/Seams.h"
#include "platform/settings/ZKPlatformInfo.h"

namespace {

constexpr const char* kRevokeTag = "revokeMasterKey";
constexpr const char* kPassTag = "revokeMasterKeys";
constexpr int kNoProvider = 180;
constexpr int kNoRow = 100;
using amhx::kIsolationNoTran;
constexpr unsigned kDefaultRevokeHours = 24;
constexpr const char* kPasswordKeyParam = "ZkPwdV5_MasterKeyId";

unsigned revokeAfterHours() {
    unsigned hours = kDefaultRevokeHours;
    ZKPlatformInfo().getNumber("RuderAdurare", "EncKeysRevokeTimeInHours", &hours);  // left as it is when missing
    return hours;
}

// The revoke-list rows at least hours old.
std::vector<ArchMasterKeyToRevoke_t> dueRequests(unsigned hours) {
    ArchMasterKeyToRevoke table(nullptr);
    table.setIsolationType(kIsolationNoTran);
    table.setWhere("RevokeTime < %lld", zk::seams::nowSeconds() - static_cast<long long>(hours) * 3600);
    std::vector<ArchMasterKeyToRevoke_t> rows;
    int state = 0;
    while (getNextRow(&table, &state, -1, 0) == 0) rows.push_back(*table.getDataPtr());
    return rows;
}

// The master key id column of an owner's key row; 100 when there is none.
template <class Table>
int keyRowMasterKeyId(const char* where, int id, std::string& masterKeyId) {
    Table table(nullptr);
    table.setIsolationType(kIsolationNoTran);
    table.setWhere(where, id);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc == 0) masterKeyId = table.getDataPtr()->MasterKeyId;
    return rc;
}

// The deployment's two: the password key's (the global parameter the
// password key's store keeps in step) and the reserved data's. The reserved
// data's rotations are entity 2 of type 1 too, so both count as current.
int deploymentMasterKeyIds(std::vector<std::string>& ids) {
    NBGlobalParam param(nullptr);
    param.setIsolationType(kIsolationNoTran);
    param.setWhere("name = '%s'", kPasswordKeyParam);
    int rc = getOneRow(&param, false, -1, 0);
    if (rc != 0 && rc != kNoRow) return rc;
    if (rc == 0 && param.getDataPtr()->value) ids.emplace_back(param.getDataPtr()->value);
    ArchGetQDCReservedData reserved(nullptr);
    reserved.setValues("");
    if ((rc = getOneRow(&reserved, false, -1, 0)) != 0) return rc;
    ids.emplace_back(reserved.getDataPtr()->o_MasterKeyId);
    return 0;
}

}  // namespace

int AMEncryption::revokeMasterKey(int entityId, int entityType, int keyProviderId, std::string masterKeyId,
                                  bool keyInFile, DBtran* tran) {
    KeyLog log(0, m_useLocalDebug, m_debug);
    std::unique_ptr<KeyProvider> provider(KeyProvider::getProviderInstance(keyProviderId, 0, m_useLocalDebug, m_debug, tran));
    log.write(kRevokeTag, "Revoking master key [%s] from keyProivder [%d] for entityId [%d] entityType [%d]...",
              masterKeyIdForLog(provider.get(), masterKeyId, keyInFile).c_str(), keyProviderId, entityId, entityType);
    if (!provider) {
        log.write(kRevokeTag, "Error: Failed to get provider instance. ErrorCode [%d].", 0);
        return kNoProvider;
    }
    RevokeMasterKeyArgs_t args;
    args.entityId = entityId;
    args.entityType = entityType;
    args.masterKeyId = std::move(masterKeyId);
    args.masterKeyInFile = provider->getKeyProviderType() == KeyProvider::kBuiltIn && keyInFile;
    if (int rc = provider->revokeMasterKey(args); rc != 0) {
        log.write(kRevokeTag, "Error: Failed to revoke master key. ErrorCode [%d].", rc);
        return rc;
    }
    log.write(kRevokeTag, "Successfully revoked key.");
    return 0;
}

int AMEncryption::currentMasterKeyIds(int entityId, int entityType, std::vector<std::string>& ids) {
    KeyLog log(0, m_useLocalDebug, m_debug);
    std::string id;
    int rc = 0;
    switch (entityType) {
        case kEntityCopy:
            rc = keyRowMasterKeyId<ArchCopyEncProperties>("CopyId = %d", entityId, id);
            if (rc != 0 && rc != kNoRow)
                log.write(kPassTag, "Error: Failed to get copy [%d] encryption properties. ErrorCode [%d].", entityId, rc);
            break;
        case kEntityCompany:
            rc = keyRowMasterKeyId<ArchCompanyEncProperties>("CompanyId = %d", entityId, id);
            if (rc != 0 && rc != kNoRow)
                log.write(kPassTag, "Error: Failed to get company [%d] encryption properties. ErrorCode [%d].", entityId,
                          rc);
            break;
        case kEntityDeployment:
            rc = deploymentMasterKeyIds(ids);
            if (rc != 0)
                log.write(kPassTag, "Error: Failed to get current master keys of entity [%d]. ErrorCode [%d].", entityId,
                          rc);
            break;
        default: break;
    }
    if (!id.empty()) ids.push_back(id);
    ids.erase(std::remove(ids.begin(), ids.end(), std::string()), ids.end());
    return rc;
}

void AMEncryption::revokeMasterKeys() {
    KeyLog log(0, m_useLocalDebug, m_debug);
    std::set<std::pair<int, std::string>> revoked;  // a key named by two rows is revoked once
    const auto revokeOnce = [&](const ArchMasterKeyToRevoke_t& row, int providerId, const std::string& id,
                                const char* which) {
        if (!revoked.insert({providerId, id}).second) return;
        if (int rc = revokeMasterKey(row.EntityId, row.EntityType, providerId, id, false, nullptr); rc != 0)
            log.write(kPassTag, "Warning: Failed to revoke %s master key for requestId [%d]. ErrorCode [%d].", which,
                      row.RevokeRequestId, rc);
    };
    for (const ArchMasterKeyToRevoke_t& row : dueRequests(revokeAfterHours())) {
        log.write(kPassTag, "Revoking master key for requestId [%d]...", row.RevokeRequestId);
        std::vector<std::string> current;
        const int status = currentMasterKeyIds(row.EntityId, row.EntityType, current);
        if (status != 0 && status != kNoRow) continue;  // kept for a later pass
        const auto isCurrent = [&](const std::string& id) {
            return std::find(current.begin(), current.end(), id) != current.end();
        };
        if (!current.empty()) {
            if (!isCurrent(row.OldMasterKeyId)) revokeOnce(row, row.OldKeyProviderId, row.OldMasterKeyId, "old");
            if (!isCurrent(row.NewMasterKeyId)) revokeOnce(row, row.NewKeyProviderId, row.NewMasterKeyId, "new");
        }
        ArchMasterKeyToRevoke done(nullptr);
        done.setWhere("RevokeRequestId = %d", row.RevokeRequestId);
        if (int rc = done.rowDelete(); rc != 0)
            log.write(kPassTag, "Error: Failed to remove revoke requestId [%d] from DB. ErrorCode [%d].",
                      row.RevokeRequestId, rc);
    }
}
