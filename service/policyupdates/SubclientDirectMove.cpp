// Moving a subclient to another storage policy directly: the policy must
// accept it, no backup of it may run and its data set on the policy must not
// be marked for aging. Its snapshot jobs that wait for deferred catalog on the
// old policy are taken out of it, those that wait for a backup copy there are
// announced, the association is written on the caller's transaction, the old
// policy's cached resources are released and the move goes into the audit
// trail (on the caller's transaction too). Nothing done is undone when a
// later step fails.
#include <algorithm>
#include <string>

#include "Db/Tbl/SMDataSetToSubClientMap.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/clients/PropertiesQuery.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMResourceToJobDB.h"
#include "retention/deferredcatalog/AMDeferredCatalogProp.h"
#include "retention/materialize/AMMaterializeSnapshotProp.h"
#include "service/policyupdates/AuditDocument.h"
#include "service/policyupdates/SubclientMoveStart.h"

namespace {

using amhx::policyupdates::kReassociateTag;
using amhx::policyupdates::SubclientMove;

constexpr int kStatusNotAllowed = 157;
constexpr int kStatusBackupRunning = 25;
constexpr int kStatusMarkedForAging = 158;
constexpr int kStatusNotAssociated = 161;
constexpr int kStatusNotReleased = 162;

constexpr int kMuchDataToCopy = 0x500000CB;
constexpr int kEventMuchDataToCopy = 0x500000CA;
constexpr int kEventPendingBackupCopy = 0x230007E1;
constexpr int kDataSetMarkedForAging = 0x100;
constexpr int kUnpickForReassociation = 16;

// Agent types whose log storage policy stays where it is when the subclient
// moves.
constexpr unsigned long kLogPolicyStays[] = {3, 5, 22, 37, 61, 62, 80, 81, 104, 125, 135};

// The data set of the subclient on a relation of a copy of the new policy,
// marked for aging.
constexpr const char* kAgingDataSetWhere =
    "AppId = %d AND SMRelationId IN (SELECT DISTINCT N.SMRelationId FROM SMCopyToRelationMap A"
    " INNER JOIN SMRelationNode N ON N.SMRelationNodeId = A.SMRelationNodeId"
    " INNER JOIN archGroupCopy B ON A.ArchGroupCopyId = B.id AND B.archGroupId = %d AND B.archGroupId > 0)"
    " AND Flags & %d > 0";

void logNotAllowed(EvDebug& log, const SubclientMove& move, int code) {
    log.Error(kReassociateTag, "Reassociate storage policy [%s (ID: %d)] is not allowed. error[%d]",
              move.newPolicyName.c_str(), move.newArchGroupId, code);
}

int checkPolicyAccepts(EvDebug& log, EvEvent& events, const SubclientMove& move, int& code) {
    if (!PropertiesQuery::checkIsStoragePolicyEntityAssociationAllowed(move.newArchGroupId, code, nullptr)) {
        logNotAllowed(log, move, code);
        return kStatusNotAllowed;
    }
    if (code == kMuchDataToCopy) {
        log.Error(kReassociateTag, "Storage policy [%s (ID: %d)] has significant amount of data to be copied.",
                  move.newPolicyName.c_str(), move.newArchGroupId);
        events << move.newPolicyName.c_str();
        events.MajorEvent(kEventMuchDataToCopy, 0, 0);
    }
    return 0;
}

int checkDataSetNotAging(EvDebug& log, const SubclientMove& move) {
    SMDataSetToSubClientMap dataSet(nullptr);
    dataSet.setIsolationType(amhx::kIsolationNoTran);
    dataSet.setWhere(kAgingDataSetWhere, move.appId, move.newArchGroupId, kDataSetMarkedForAging);
    const int rc = getOneRow(dataSet, false, -1, 0);
    if (rc != zk::db::DB_OK && rc != zk::db::DB_MANY_ROWS) return 0;
    log.Error(kReassociateTag,
              "Subclient [%lu] cannot be reassociated because the Dataset from subclient's previous storage policy "
              "association is marked for aging.",
              move.info.subclientId);
    return kStatusMarkedForAging;
}

// The refusals, in order: 0 when the move may go ahead.
int checkDirectMove(EvDebug& log, EvEvent& events, const SubclientMove& move) {
    int code = 0;
    if (const int status = checkPolicyAccepts(log, events, move, code)) return status;
    if (ZKManageDBForJM::areBackupsRunningForSubClient(move.info.subclientId, false, false, nullptr)) {
        logNotAllowed(log, move, code);
        return kStatusBackupRunning;
    }
    return checkDataSetNotAging(log, move);
}

// The log policy written with the new data policy: a subclient that kept
// both on one policy takes the new one for its logs too, unless its agent
// type keeps its logs where they are; one whose log policy was its own
// keeps it.
unsigned long logPolicyAfterMove(SubclientMove& move) {
    const auto newPolicy = static_cast<unsigned long>(move.newArchGroupId);
    if (move.info.dataArchGroupId != move.info.logArchGroupId) return move.info.logArchGroupId;
    unsigned long appType = 0;
    move.app.getAppType(appType, nullptr);
    const bool stays =
        std::find(std::begin(kLogPolicyStays), std::end(kLogPolicyStays), appType) != std::end(kLogPolicyStays);
    return stays ? move.info.logArchGroupId : newPolicy;
}

int writeAssociation(EvDebug& log, SubclientMove& move, DBtran* tran) {
    const unsigned long logPolicy = logPolicyAfterMove(move);
    if (move.app.updateArchiveGroups(static_cast<unsigned long>(move.newArchGroupId), logPolicy, tran, nullptr) == 0)
        return 0;
    log.Error(kReassociateTag, "Failed to associate storege policy [%d] with subclient [%s]", move.newArchGroupId,
              move.info.subclientName.c_str());
    return kStatusNotAssociated;
}

int releaseCachedResources(EvDebug& log, const SubclientMove& move) {
    const unsigned long oldPolicy = move.info.dataArchGroupId;
    log.Debug(kReassociateTag,
              "Calling  MMResourceToJobDB::releaseAllCachedResources for storage policy ID [%s (ID: %lu)]",
              move.oldPolicyName.c_str(), oldPolicy);
    MMDebug mmLog;
    if (MMResourceToJobDB(mmLog).releaseAllCachedResources(0, static_cast<int>(oldPolicy), nullptr) == 0) return 0;
    log.Error(kReassociateTag, "Failed to release cached resource for storage policy [%lu]", oldPolicy);
    return kStatusNotReleased;
}

// Failures here are logged only: the move goes on.
void unpickPendingCatalogOfOldPolicy(ArchiveManagerHX& hx, const SubclientMove& move, DBtran* tran) {
    const unsigned long oldPolicy = move.info.dataArchGroupId;
    AMDeferredCatalogProp deferred(nullptr);
    const int rc = deferred.lookupProp(static_cast<int>(oldPolicy));
    if (rc != 0) {
        if (rc != zk::db::DB_NO_DATA)
            hx.log().Debug(kReassociateTag,
                           "AMDeferredCatalogProp::lookupProp returned error [%d] for Archive GroupID [%lu]", rc,
                           oldPolicy);
        return;
    }
    ArchDeferredCatalogProp_t prop;
    deferred.getProp(prop);
    if (prop.enabled <= 0) return;
    bool hasPending = false;
    if (hx.disablePendingSnapsForCatalog(move.appId, static_cast<int>(oldPolicy), hasPending, kUnpickForReassociation,
                                         0, tran) == 0 &&
        hasPending)
        hx.log().Debug(kReassociateTag,
                       "Disabled snap jobs pending catalog for subclient[%d/%s] in old storage policy [%lu/%s]",
                       move.appId, move.info.subclientName.c_str(), oldPolicy, move.oldPolicyName.c_str());
}

void announcePendingBackupCopyOfOldPolicy(ArchiveManagerHX& hx, EvEvent& events, const SubclientMove& move) {
    const unsigned long oldPolicy = move.info.dataArchGroupId;
    AMMaterializeSnapshotProp materialize(nullptr);
    const int rc = materialize.lookupProp(static_cast<int>(oldPolicy));
    if (rc != 0) {
        if (rc != zk::db::DB_NO_DATA)
            hx.log().Debug(kReassociateTag,
                           "AMMaterializeSnapshotProp::lookupProp returned error [%d] for Archive GroupID [%lu]", rc,
                           oldPolicy);
        return;
    }
    ArchMaterializeSnapshotProp_t prop;
    materialize.getProp(prop);
    if (prop.enabled <= 0) return;
    int count = 0;
    hx.hasJobsPendingMaterialize(move.appId, static_cast<int>(oldPolicy), count, 0);
    if (count <= 0) return;
    events << move.newPolicyName.c_str() << move.oldPolicyName.c_str();
    events.InfoEvent(kEventPendingBackupCopy, 0, 0);
    hx.log().Debug(kReassociateTag,
                   "There are pending snap jobs for subclient [%s] which need to be backup copied. Run backup copy "
                   "workflow job on old storage policy ID [%lu] otherwise old jobs will not be backup copied.",
                   move.info.subclientName.c_str(), oldPolicy);
}

}  // namespace

int ArchiveManagerHX::reassociateStoragePolicyForSubClient(int newArchGroupId, int quadrelId, int appId, int policyKind,
                                                           DBtran* tran) {
    SubclientMove move(quadrelId, appId, newArchGroupId);
    if (const auto stop = amhx::policyupdates::startSubclientMove(log(), policyKind, move)) return *stop;
    if (const int status = checkDirectMove(log(), m_event, move)) return status;
    amhx::policyupdates::logPerformingMove(log(), move);
    unpickPendingCatalogOfOldPolicy(*this, move, tran);
    announcePendingBackupCopyOfOldPolicy(*this, m_event, move);
    if (const int status = writeAssociation(log(), move, tran)) return status;
    if (const int status = releaseCachedResources(log(), move)) return status;
    const std::string details = amhx::policyupdates::reassociationDetails(m_event, move);
    amhx::policyupdates::recordReassociationAudit(log(), amhx::policyupdates::reassociationAuditDocument(move, details),
                                                  tran);
    return 0;
}
