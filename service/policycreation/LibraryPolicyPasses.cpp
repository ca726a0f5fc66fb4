// The library's own policies: one pass, or two when the first makes a global
// dedup policy and the second a policy that uses it. Each pass creates the
// policy, its primary copy with its retention rule and data path, and the
// copy's dedup store or its tie to the global dedup policy.
#include <cstdio>

#include "Db/Proc/archCopyUseGlobalDedupe.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/mm/MMConfigsDB.h"
#include "service/policycreation/LibraryPolicyCreation.h"
#include "service/policycreation/NewPolicySteps.h"
#include "service/policycreation/StoragePolicyExports.h"
#include "service/policyupdates/DedupCopyRecords.h"

namespace amhx::policycreation {

namespace {

constexpr const char* kDependentPoolSetting = "MMS2_CONFIG_DONOT_CREATE_DEPENDENT_SP_FOR_STORAGE_POOL";
constexpr size_t kMaxNameLength = 254;

// Policy flags of a global dedup policy, of one that depends on one, and of a storage pool's.
constexpr int64_t kGlobalDedupPolicyFlags = 0x20120;
constexpr int64_t kDependentPolicyFlags = 0x20024;
constexpr int64_t kStoragePoolPolicyFlag = 0x2000000;
// Copy bits of a storage pool's copy and the dedup bits of the two kinds of dedup copy.
constexpr uint64_t kStoragePoolCopyFlag = 0x8;
constexpr uint64_t kGlobalDedupCopyBits = 0x16040000;
constexpr uint64_t kDependentCopyBits = 0x088C0000;

// The name patterns, by the first of these bits that a pass's flags hold.
struct NamePattern {
    int bit;
    const char* format;
};
constexpr NamePattern kNamePatterns[] = {
    {kSpNonDedup, "NonDedup_%s_(%d)"},
    {kSpGlobalDedup, "GDSP_%s_(%d)"},
    {kSpDependsOnGlobalDedup, "SP_GDSP_%s_(%d)"},
    {kSpStoragePool, "%s"},
};
constexpr NamePattern kPlainName = {0, "%s_(%d)"};

const NamePattern& namePattern(int passFlags) {
    for (const NamePattern& pattern : kNamePatterns)
        if ((passFlags & pattern.bit) != 0) return pattern;
    return kPlainName;
}

// A pattern's name for the base name and drive pool, cut to its column's width.
std::string policyName(const NamePattern& pattern, const std::string& baseName, int drivePoolId) {
    char name[kMaxNameLength + 1] = "";
    std::snprintf(name, sizeof name, pattern.format, baseName.c_str(), drivePoolId);
    return name;
}

bool has(int flags, int bits) { return (flags & bits) != 0; }

}  // namespace

int LibraryPolicyCreation::runLibraryPasses() {
    int passFlags = m_req.flags;
    int passes = has(passFlags, kSpGlobalDedup) ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        if (int rc = runPass(passFlags, passes); rc != 0) return rc;
        if (has(passFlags, kSpGlobalDedup)) passFlags = kSpDependsOnGlobalDedup;
    }
    return 0;
}

int LibraryPolicyCreation::runPass(int& passFlags, int& passes) {
    const NamePattern& pattern = namePattern(passFlags);
    if (pattern.bit == kSpStoragePool) {
        if (dependentPoolPolicyWanted()) {
            passFlags |= kSpGlobalDedup;
            passes = 2;
        }
        m_subStoreCount = has(passFlags, kSpTwoSubStores) ? 2 : 1;
    }
    setLibraryPolicyRequest(policyName(pattern, m_req.baseName, m_req.drivePoolId), passFlags);
    CreateArchGroupRet_t policy;
    if (int rc = m_hx.createArchGroup(&m_policy, &policy); rc != 0) return rc;
    m_lastPolicyId = policy.archGroupId;
    setLibraryCopyRequest(policy.archGroupId, passFlags);
    CreateArchGroupCopyRet_t copy;
    if (int rc = createCopy(copy); rc != 0) return rc;
    if (has(passFlags, kSpGlobalDedup)) m_globalDedupPolicyId = policy.archGroupId;
    const bool dependent = has(passFlags, kSpDependsOnGlobalDedup);
    if (int rc = createBasicRetentionRule(copy.archCopyId, dependent ? 2 : -1, dependent ? 30 : -1, m_req.tran);
        rc != 0)
        return rc;
    if (int rc = makePrimaryCopy(m_hx, policy.archGroupId, copy.archCopyId, m_req.tran); rc != 0) return rc;
    // The dedup store needs the media agent of this very drive pool: without
    // it the creation ends here.
    DrivePoolHosts hosts;
    if (int rc = readDrivePool(hosts); rc != 0) return rc;
    if (int rc = addDataPath(copy.archCopyId, hosts); rc != 0) return rc;
    if (dependent) return tieToGlobalDedupPolicy(copy.archCopyId);
    if (m_req.configureDedup && m_req.recordingFormat == kMagneticDisk)
        return configureDedupStore(copy.archCopyId, hosts.hostClientId);
    return 0;
}

bool LibraryPolicyCreation::dependentPoolPolicyWanted() {
    int value = 1;
    return MMConfigsDB(m_mmLog).getConfigParamValue(kDependentPoolSetting, value) == 0 && value == 0;
}

void LibraryPolicyCreation::setLibraryPolicyRequest(const std::string& name, int passFlags) {
    m_policy.name = name;
    m_policy.description = "Automatically created Storage Policy";
    m_policy.maxStreams = 100;
    m_policy.reserved = 1;
    m_policy.type = 1;
    if (has(passFlags, kSpGlobalDedup | kSpStoragePool)) m_policy.flags = kGlobalDedupPolicyFlags;
    if (has(passFlags, kSpDependsOnGlobalDedup)) m_policy.flags = kDependentPolicyFlags;
    if (has(passFlags, kSpStoragePool)) m_policy.flags |= kStoragePoolPolicyFlag;
}

void LibraryPolicyCreation::setLibraryCopyRequest(int64_t archGroupId, int passFlags) {
    setCopyTarget(archGroupId, "Primary", "");
    if (has(passFlags, kSpStoragePool)) {
        m_copy.copyFlags |= kStoragePoolCopyFlag;
        m_copy.task.percentCorruptLimit = 1;
    }
    if (has(passFlags, kSpGlobalDedup | kSpStoragePool))
        m_copy.dedupeFlags |= kGlobalDedupCopyBits;
    else if (has(passFlags, kSpDependsOnGlobalDedup))
        m_copy.dedupeFlags |= kDependentCopyBits;
}

int LibraryPolicyCreation::tieToGlobalDedupPolicy(int64_t copyId) {
    ArchCopyUseGlobalDedupe tie(m_req.tran);
    tie.setValues(static_cast<int>(copyId), static_cast<int>(m_globalDedupPolicyId));
    const int rc = getOneRow(tie, false, -1, 0);
    const int retVal = rc == 0 ? tie.getDataPtr()->o_retVal : 0;
    if (rc == 0 && retVal == 0) return 0;
    log().Error(kCreationTag, "Failed to set GDSP Policy [%d] for new copy [%lu] Err[%d, %d]",
                static_cast<int>(m_globalDedupPolicyId), static_cast<unsigned long>(copyId), rc, retVal);
    return rc != 0 ? rc : retVal;
}

int LibraryPolicyCreation::configureDedupStore(int64_t copyId, int hostClientId) {
    SetDedupCopyArgs_t args;
    args.copyId = static_cast<int>(copyId);
    args.mediaAgentClientId = hostClientId;
    args.storePath = m_req.storePath;
    args.storePath2 = m_req.storePath2;
    args.storePath3 = m_req.storePath3;
    args.numSubStores = m_subStoreCount;
    args.tran = m_req.tran;
    SetDedupCopyRet_t ret;
    const int rc = m_hx.setDedupCopy(&args, &ret);
    if (rc != 0) log().Error(kCreationTag, "Failed to set dedup copy for new copy [%ld]", static_cast<long>(copyId));
    return rc;
}

}  // namespace amhx::policycreation
