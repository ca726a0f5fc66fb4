/*
 * Fills a SubclientMove step by step and decides whether its caller goes on. The constructor
 * supplies only the ids; startSubclientMove adds the application info and then the names, and
 * stops early on a failed lookup or when the target policy is already in place. logPerformingMove
 * prints from the same object, so it has to come after a start that returned nothing.
 */
#include "service/policyupdates/SubclientMoveStart.h"

#include "Db/Tbl/archGroup.h"
#include "catalog/access/CatalogReads.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"

namespace amhx::policyupdates {
namespace {

// 0 with the policy's name, else the read's status.
int readPolicyName(int archGroupId, std::string& name, std::string& error) {
    ArchGroup policy(nullptr);
    policy.setIsolationType(kIsolationNoTran);
    policy.setWhere("id = %d", archGroupId);
    const int rc = getOneRow(policy, false, -1, 0);
    if (rc == zk::db::DB_OK)
        name = policy.getDataPtr()->name;
    else
        error = policy.getErrorStr(rc);
    return rc;
}

void readNames(SubclientMove& move) {
    if (ZKClient* client = move.app.getClient()) client->getName(move.clientName);
    if (ZKApplicationType* type = move.app.getApplicationType()) type->getName(move.appTypeName);
    if (BackupSet* backupSet = move.app.getBackupSet()) backupSet->getName(move.info.backupSetName);
    if (Subclient* subclient = move.app.getSubclient()) subclient->getName(move.info.subclientName);
}

void readPolicyNames(EvDebug& log, SubclientMove& move) {
    std::string error;
    if (readPolicyName(move.newArchGroupId, move.newPolicyName, error) != zk::db::DB_OK)
        log.Error(kReassociateTag, "Error retrieving agroup [%d]: %s", move.newArchGroupId, error.c_str());
    const unsigned long oldPolicy = move.info.dataArchGroupId;
    // A data policy id of 0 skips the second read, so no error is logged for it and oldPolicyName
    // stays empty.
    if (oldPolicy == 0) return;
    if (readPolicyName(static_cast<int>(oldPolicy), move.oldPolicyName, error) != zk::db::DB_OK)
        log.Error(kReassociateTag, "Error retrieving agroup [%lu]: %s", oldPolicy, error.c_str());
}

// With data policy 7, log policy 9 and target 7, the data kind gives true and the log kind false.
// A kind that is neither of the two never matches, so such a move always goes ahead.
bool alreadyThere(int policyKind, const SubclientMove& move) {
    const auto target = static_cast<unsigned long>(move.newArchGroupId);
    return (policyKind == kDataPolicyKind && move.info.dataArchGroupId == target) ||
           (policyKind == kLogPolicyKind && move.info.logArchGroupId == target);
}

}  // namespace

std::optional<int> startSubclientMove(EvDebug& log, int policyKind, SubclientMove& move) {
    const int rc = move.app.getApplicationId(nullptr);
    const AppIdInfo* info = rc == 0 ? move.app.getAppIdInfo() : nullptr;
    if (!info) {
        log.Error(kReassociateTag, "Failed to look up quadrelId [%d] and subclient [%d] information. error[%d]",
                  move.quadrelId, move.appId, rc);
        return kStatusFailed;
    }
    // Must precede readNames, which writes the backup set and subclient names into move.info;
    // copying afterwards would overwrite them.
    move.info = *info;
    readNames(move);
    // This is an optional that holds 0, not an empty one: callers see a value and return it as
    // success. Leaving here also spares the two policy reads.
    if (alreadyThere(policyKind, move)) return 0;
    readPolicyNames(log, move);
    return std::nullopt;
}

void logPerformingMove(EvDebug& log, const SubclientMove& move) {
    log.Debug(kReassociateTag,
              "Performing Reassociation of subclient [client(%s): type(%s): backupset(%s): subclient(%s) (ID: %lu)], "
              "from SP: [%s (ID: %lu)], To SP: [%s (ID: %d)]",
              move.clientName.c_str(), move.appTypeName.c_str(), move.info.backupSetName.c_str(),
              move.info.subclientName.c_str(), move.info.subclientId, move.oldPolicyName.c_str(),
              move.info.dataArchGroupId, move.newPolicyName.c_str(), move.newArchGroupId);
}

}  // namespace amhx::policyupdates
