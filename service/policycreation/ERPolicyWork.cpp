// The disaster-recovery side of the creation of a library's policies: the
// server's ER policy "HubrixDR" with its primary copy when there is no ER
// policy, a secondary copy for the disaster-recovery subclient's ER policy
// when it only writes to disk, and the new library as a data path of its
// copies that have none.
#include <ctime>

#include "Db/Tbl/APP_Client.h"
#include "catalog/access/MMMiscDB.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/mm/MMConfigsDB.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "retention/aging/AMAgingRuleExtended.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "service/policycreation/LibraryPolicyCreation.h"
#include "service/policycreation/NewPolicySteps.h"
#include "service/policycreation/StoragePolicyExports.h"

namespace amhx::policycreation {

namespace {

constexpr const char* kStoragePolicyTag = "zkaCreateStoragePolicy";
constexpr const char* kCreateERSetting = "MM_CONFIG_CREATE_DR_SP_FOR_NEW_LIBRARY";
constexpr int kLastNoPolicyId = 1;
constexpr int kERPolicyType = 2;
// Held in 64 bits so that it stays 4294967295; as a 32-bit int the same bits would read as -1.
constexpr int64_t kForever = 0xFFFFFFFF;

// The local time as asctime writes it, without its line end.
std::string localTimeText() {
    std::tm parts = amhx::retention::localParts(zk::seams::nowSeconds());
    char text[32] = "";
    // asctime_r needs room for 26 characters, which the 32 here give. When it returns null the
    // text is empty, and the copy name built from it ends in empty brackets.
    if (!asctime_r(&parts, text)) return "";
    std::string result = text;
    if (!result.empty() && result.back() == '\n') result.pop_back();
    return result;
}

}  // namespace

// Creation comes last, after the reads and the offer of data paths. With no ER policy in the
// catalogue, state keeps its defaults, so the offer is skipped and a policy is created. When ER
// policies exist but the disaster-recovery subclient uses none, state is just as blank and the
// work ends with 0.
int LibraryPolicyCreation::runDisasterRecoveryWork() {
    std::vector<int> erPolicies;
    if (int rc = m_hx.getERArchGroupList(erPolicies, m_req.tran); rc != 0) return rc;
    bool excluded = ExcludeFromER(m_req.mediaType, m_req.drivePoolId, m_req.libraryId, m_req.flags, m_req.tran);
    // A media agent that cannot be looked up ends the work here, even for an excluded library,
    // before a policy or data path is made.
    if (int rc = checkMediaAgent(); rc != 0) return rc;
    ERPolicyState state;
    if (!erPolicies.empty()) {
        if (int rc = readERPolicyState(state); rc != 0) return rc;
    }
    if (!excluded && (state.noDefaultPath || !state.copiesWithoutPath.empty())) {
        if (int rc = offerLibraryToERCopies(state); rc != 0) return rc;
    }
    // The setting leaves the data paths just offered in place.
    if (erCreationDisabled()) excluded = true;
    if (excluded) return 0;
    if (erPolicies.empty()) return createERPolicy();
    return state.needsSecondaryCopy ? createERSecondaryCopy(state.archGroupId) : 0;
}

int LibraryPolicyCreation::checkMediaAgent() {
    MMMiscDB clients(m_mmLog);
    APP_Client_t client;
    const int rc = clients.getInfoByClientName(m_req.mediaAgentName.c_str(), client, nullptr);
    if (rc != 0)
        log().Error(kStoragePolicyTag, "Failed to get Client info for [%s] due to err [%d]",
                    m_req.mediaAgentName.c_str(), clients.getErrorCode());
    return rc;
}

int LibraryPolicyCreation::readERPolicyState(ERPolicyState& state) {
    int archGroupId = 0, policyType = 0, defaultCopyId = 0;
    if (int rc = m_hx.getArchGroupForDR(archGroupId, policyType, defaultCopyId); rc != 0) return rc;
    // Ids 0 and 1 stand for no policy, and only type 2 counts as an ER policy. Anything else
    // returns 0 with state still blank, which the caller takes as nothing to add.
    if (archGroupId <= kLastNoPolicyId || policyType != kERPolicyType) return 0;
    state.archGroupId = archGroupId;
    int dataPathId = 0, drivePoolType = 0;
    if (int rc = m_hx.getDefaultDataPathforCopy(defaultCopyId, dataPathId, drivePoolType); rc != 0) return rc;
    if (dataPathId == 0) {
        state.noDefaultPath = true;
        state.defaultCopyId = defaultCopyId;
    }
    // For a disk library only the default copy is considered: the other copies are not looked up
    // and no secondary copy is asked for.
    if (m_req.recordingFormat == kMagneticDisk) return 0;
    if (int rc = m_hx.getCopyWithoutDataPath(static_cast<unsigned long>(archGroupId), state.copiesWithoutPath);
        rc != 0)
        return rc;
    // A secondary copy is wanted only when no listed copy still lacks a data path and
    // hasNonMagneticCopy answers 0. A copy without a path gets the new library instead of a
    // further copy being made.
    state.needsSecondaryCopy =
        state.copiesWithoutPath.empty() && m_hx.hasNonMagneticCopy(archGroupId, m_req.tran) == 0;
    return 0;
}

int LibraryPolicyCreation::offerLibraryToERCopies(ERPolicyState& state) {
    // The default copy is added here because for a disk library readERPolicyState returns before
    // it fills the list. needsSecondaryCopy is already decided by then and does not change with
    // the addition.
    if (state.noDefaultPath) state.copiesWithoutPath.push_back(state.defaultCopyId);
    // The pool is read once for all the copies. Unlike in createERCopy, a pool that cannot be read
    // ends the work.
    DrivePoolHosts hosts;
    if (int rc = readDrivePool(hosts); rc != 0) return rc;
    for (int copyId : state.copiesWithoutPath) {
        if (int rc = addDataPath(copyId, hosts); rc != 0) return rc;
    }
    return 0;
}

bool LibraryPolicyCreation::erCreationDisabled() {
    int value = 1;
    if (MMConfigsDB(m_mmLog).getConfigParamValue(kCreateERSetting, value) != 0) {
        log().Error(kStoragePolicyTag,
                    "Config Parameter \"MM_CONFIG_CREATE_DR_SP_FOR_NEW_LIBRARY\" does not exist in MMConfigs table! "
                    "Assume it is set to 1.");
        return false;
    }
    // Only an exact 0 disables the creation: a missing setting, 1 or 2 all allow it.
    if (value != 0) return false;
    log().Error(kStoragePolicyTag,
                "Config Parameter \"MM_CONFIG_CREATE_DR_SP_FOR_NEW_LIBRARY\" is set to 0 in MMConfigs table.Do not "
                "create DR storage policy or copy.");
    return true;
}

// The policy is made first because the copy needs its id. The copy becomes the primary one last,
// so a failure inside createERCopy returns before makePrimaryCopy is reached.
int LibraryPolicyCreation::createERPolicy() {
    m_policy.name = "HubrixDR";
    m_policy.description = "Automatically created Storage Policy for HubrixDR";
    m_policy.maxStreams = 3;
    m_policy.reserved = 1;
    m_policy.type = kERPolicyType;
    m_policy.flags = 0;
    CreateArchGroupRet_t policy;
    if (int rc = m_hx.createArchGroup(&m_policy, &policy); rc != 0) return rc;
    setCopyTarget(policy.archGroupId, "Primary", "Automatically created primary copy for HubrixDR");
    CreateArchGroupCopyRet_t copy;
    // The basic rule is 60 full cycles and 60 days. The extended rules add a weekly one of 180
    // days and a monthly one of kForever.
    if (int rc = createERCopy(copy, {60, 60, {{180, EXTENDED_RULE_WEEKLY}, {kForever, EXTENDED_RULE_MONTHLY}}});
        rc != 0)
        return rc;
    return makePrimaryCopy(m_hx, policy.archGroupId, copy.archCopyId, m_req.tran);
}

int LibraryPolicyCreation::createERSecondaryCopy(int archGroupId) {
    // The time in the name, exact to the second, tells this copy from secondary copies made at
    // other times.
    setCopyTarget(archGroupId, "Secondary (" + localTimeText() + ")",
                  "Automatically created secondary copy for HubrixDR");
    CreateArchGroupCopyRet_t copy;
    if (int rc = createERCopy(copy, {30, 30, {{90, EXTENDED_RULE_MONTHLY}, {365, EXTENDED_RULE_YEARLY}}}); rc != 0)
        return rc;
    AuxCopyPruneManager jobMarks;
    // The flags and calendar come from the copy request, so this has to run while m_copy still
    // describes the copy just created.
    const int rc = jobMarks.updateAuxCopyPrune(archGroupId, static_cast<int>(copy.archCopyId),
                                               static_cast<int>(m_copy.copyFlags), m_copy.calendarId, m_req.tran);
    if (rc != 0)
        log().Error(kCreationTag,
                    "AuxCopyPruneManager::UpdateAuxCopyPrune failed with error code [%d] for Storage Policy [%s] with "
                    "copy[%s]",
                    rc, copy.policyName.c_str(), m_copy.copyName.c_str());
    return rc;
}

// Expects setCopyTarget to have filled m_copy. The copy is created first because the basic
// retention, the data path and the extended rules all need its archCopyId.
int LibraryPolicyCreation::createERCopy(CreateArchGroupCopyRet_t& copy, const ERRetention& retention) {
    if (int rc = createCopy(copy); rc != 0) return rc;
    if (int rc = createBasicRetentionRule(copy.archCopyId, retention.fullCycles, retention.days, m_req.tran); rc != 0)
        return rc;
    // An ER copy goes without this library's data path when its drive pool cannot be read.
    DrivePoolHosts hosts;
    if (readDrivePool(hosts) != 0) {
        log().Error(kCreationTag, "ER copy [%lld] is left without a data path on drive pool [%d]",
                    static_cast<long long>(copy.archCopyId), m_req.drivePoolId);
    } else if (int added = addDataPath(copy.archCopyId, hosts); added != 0) {
        return added;
    }
    // One rule is made for each entry, in the same order: the primary copy's list gives 180 days
    // weekly and kForever monthly, the secondary's 90 days monthly and 365 days yearly. The whole
    // set is handed to setRules before createAgingRule is called.
    std::vector<EXTENDED_Rule_t> rules(retention.extended.size());
    for (size_t i = 0; i < rules.size(); ++i)
        rules[i].setRule(retention.extended[i].days, retention.extended[i].kind, 0, 0);
    AMAgingRuleExtended extended(static_cast<unsigned long>(copy.archCopyId), m_req.tran);
    if (int rc = extended.setRules(rules); rc != 0) return rc;
    return extended.createAgingRule();
}

}  // namespace amhx::policycreation
