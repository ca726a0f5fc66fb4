// Delayed pruning of disk libraries and data-set aging. A library whose use
// has reached its threshold is pruned in passes of the procedure, each asking
// for no more than the configured bound, until the use is down to the
// threshold less the margin, nothing is left to prune or 100 passes ran. The
// passes run without a transaction: what earlier passes freed stays freed.
#include <algorithm>

#include "Db/Proc/archAgeDataSetMembers.h"
#include "Db/Proc/pruneDelayedMag.h"
#include "Db/Tbl/archMagAFToBeAged.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/mm/MMConfigsDB.h"
#include "platform/mm/MMDebug.h"
#include "retention/prune/AuxCopyPruneManager.h"

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {

constexpr const char* kPruneTag = "AuxCopyPruneManager::delayedMagLibraryPrune";
constexpr const char* kAgeTag = "AuxCopyPruneManager::ageDataSetMembers";
constexpr const char* kMaxPruneSizeName = "MMS2_CONFIG_MANAGED_DISK_SPACE_MAX_PRUNE_SIZE";
constexpr int kDefaultMaxPruneMB = 50000;
constexpr int kMinPassMB = 512;
constexpr int kMaxPasses = 100;
constexpr long long kMB = 1LL << 20;

// Byte levels of a library: where pruning starts, where it aims, what is in use.
struct PruneLevels {
    long long start;
    long long target;
    long long inUse;
};

PruneLevels levelsOf(long long capacity, long long used, int threshold, int margin) {
    const int targetPercent = static_cast<int>(static_cast<unsigned int>(threshold) - static_cast<unsigned int>(margin));
    return {threshold * capacity * kMB / 100, std::max(0LL, targetPercent * capacity * kMB / 100), used * kMB};
}

// The setting as read (50000 when missing), logged.
int maxPruneSizeMB(EvEvent& log) {
    MMDebug mmLog;
    MMConfigsDB configs(mmLog);
    int value = 0;
    if (configs.getConfigParamValue(kMaxPruneSizeName, value, nullptr) != 0) {
        log.Debug(kPruneTag, "Config Parameter \"%s\" not set in MMConfigs table. Use [%d] by default!",
                  kMaxPruneSizeName, kDefaultMaxPruneMB);
        return kDefaultMaxPruneMB;
    }
    log.Debug(kPruneTag, "Config Parameter \"%s\" is set to [%d] in MMConfigs table.", kMaxPruneSizeName, value);
    return value;
}

// The bytes one pass asks for: the rest, bounded when the setting is positive.
long long passRequest(long long rest, int settingMB) {
    if (settingMB <= 0) return rest;
    return std::min(rest, std::max(settingMB, kMinPassMB) * kMB);
}

}  // namespace

int AuxCopyPruneManager::delayedMagLibraryPrune(int libraryId, long long capacity, long long used, int threshold,
                                                int margin) {
    const PruneLevels levels = levelsOf(capacity, used, threshold, margin);
    if (levels.start > levels.inUse) return 0;
    const int settingMB = maxPruneSizeMB(m_log);
    m_log.Debug(kPruneTag, "Library [%d] -- Physical space to free [%lld], RegMaxSpaceToFreeMB[%d]", libraryId,
                levels.inUse - levels.start, settingMB);

    const long long goal = levels.inUse - levels.target;
    long long physicalFreed = 0, logicalFreed = 0;
    int passes = 0, result = 0;
    while (physicalFreed < goal) {
        const long long request = passRequest(goal - physicalFreed, settingMB);
        m_log.Debug(kPruneTag, "Library[%d] -- pruneDelayedMag :space to free [%lld] ", libraryId, request);
        PruneDelayedMag pass(nullptr);
        pass.setValues(libraryId, request);
        int rc = getOneRow(&pass, false, -1, 0);
        const PruneDelayedMag_t& row = *pass.getDataPtr();
        if (rc == DB_OK) rc = row.retVal;
        if (rc != 0) {
            m_log.Debug(kPruneTag, "Failed with error [%d]: %s", rc, pass.getErrorStr(rc));
            result = rc;
            break;
        }
        ++passes;
        physicalFreed += row.physicalSpaceFreed;
        logicalFreed += row.logicalSpaceFreed;
        if (row.stillChunkToPrune == 0) break;
        if (passes >= kMaxPasses) {
            m_log.Debug(kPruneTag, "Loop count reached max [%d]- breaking out..", passes);
            break;
        }
    }
    m_log.Debug(kPruneTag, "Library [%d] -- Total physical space freed [%lld].", libraryId, physicalFreed);
    m_log.Debug(kPruneTag, "Library [%d] -- Total logical  space freed [%lld].", libraryId, logicalFreed);
    return result;
}

int AuxCopyPruneManager::checkMagLibraryPrune(int libraryId, bool& hasAgedFiles) {
    hasAgedFiles = false;
    ArchMagAFToBeAged waiting(nullptr);
    waiting.setWhere("libraryId = %d", libraryId);
    waiting.setTop(1);
    const int rc = getOneRow(&waiting, false, -1, 0);
    if (rc == DB_NO_DATA) return 0;
    if (rc != DB_OK) {
        m_log.Debug("checkMagLibraryPrune", "Failed with error [%d]: %s", rc, waiting.getErrorStr(rc));
        return -1;
    }
    hasAgedFiles = true;
    return 0;
}

int AuxCopyPruneManager::ageDataSetMembers(int selector) {
    ArchAgeDataSetMembers proc(nullptr);
    proc.setValues(selector);
    if (const int rc = getOneRow(&proc, false, -1, 0); rc != DB_OK) {
        m_log.Debug(kAgeTag, "Error in ArMgrHX::ageDataSetMembers: %s", proc.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    const ArchAgeDataSetMembers_t& row = *proc.getDataPtr();
    if (row.retVal != 0) {
        m_log.Debug(kAgeTag, "Error in ArMgrHX::ageDataSetMembers: %s, ErrorCode [%d]", proc.getErrorStr(row.retVal),
                    row.retVal);
        return amhx::kStatusFailed;
    }
    m_log.DebugLvl(kAgeTag, kDebugDetail, "ArMgrHX::ageDataSetMembers: Processed [%d] dataset members", row.nProcessed);
    return 0;
}
