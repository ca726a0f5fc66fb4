// Every key that one provider protects moved to new master keys of the same
// provider, for instance after its credentials were exposed: each copy's
// private key and the deployment's password-encryption key, one after the
// other on one transaction, so that a failure leaves all key rows as they
// were.
#include <string>
#include <utility>
#include <vector>

#include "Db/Proc/archGetEncKeyProviderAssociations.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/providers/MasterKeyRecords.h"
#include "platform/log/DebugLevels.h"
#include "service/masterkeys/RsaPairTexts.h"
#include "service/masterkeys/TranInUse.h"

namespace {

constexpr const char* kTag = "rotateMasterKeysForProvider";
constexpr int kNoMoreRows = 100;

// The provider's entities (id, type): 0 or the database's code.
int associatedEntities(int keyProviderId, DBtran* tran, std::vector<std::pair<int, int>>& entities) {
    ArchGetEncKeyProviderAssociations rows(tran);
    rows.setValues(keyProviderId);
    int state = 0, rc;
    while ((rc = getNextRow(&rows, &state, -1, 0)) == 0)
        entities.emplace_back(rows.getDataPtr()->o_entityId, rows.getDataPtr()->o_entityType);
    return rc == kNoMoreRows ? 0 : rc;
}

}  // namespace

int ArchiveManagerHX::rotateMasterKeysForProvider(int keyProviderId, DBtran* tran, const MasterKeyProps_t* props) {
    log().Debug(kTag, "Rotating master keys for all associated entities of key provider [%d]...", keyProviderId);
    amhx::masterkeys::TranInUse inUse(tran);
    if (int rc = inUse.start(log(), kTag)) return rc;
    std::vector<std::pair<int, int>> entities;
    if (int rc = associatedEntities(keyProviderId, inUse.get(), entities); rc != 0) {
        inUse.rollback();
        log().Debug(kTag, "Error: Failed to get associated entities for provider [%d]. ErrorCode[%d]", keyProviderId,
                    rc);
        return amhx::kStatusFailed;
    }
    // The name each rotation gives back is the next one's new provider: every key stays with this provider.
    std::string providerName;
    for (const auto& [entityId, entityType] : entities) {
        log().DebugLvl(kTag, kDebugDetail, "Rotating master key for entity [%d] entityType [%d]...", entityId,
                       entityType);
        if (entityType == kEntityDeployment) {
            if (int rc = rotateZkPwdV5MasterKey(providerName, providerName, inUse.get(), props); rc != 0) {
                inUse.rollback();
                log().Debug(kTag, "Error: Failed to rotate ZKPassword V5 master key. ErrorCode[%d]", rc);
                return rc;
            }
        } else if (entityType == kEntityCopy) {
            if (int rc = rotateMasterKeyForCopy(entityId, providerName, providerName, inUse.get(), props, true);
                rc != 0) {
                inUse.rollback();
                log().Debug(kTag, "Error: Failed to rotate master key for copyId [%d]. ErrorCode[%d]", entityId, rc);
                return rc;
            }
        }
    }
    log().Debug(kTag, "Successfully rotated master keys for all associated entities of key provider [%d]",
                keyProviderId);
    return inUse.commit(log(), kTag);
}
