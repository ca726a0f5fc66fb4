// The to-be-copied passes over many copies: the hourly pass over the active
// selective copies, in copy-level order so that a source copy is marked before
// the copies that copy from it, at most once per clock hour on this machine;
// and the pass over every secondary copy in the copy table's order. Each copy
// is marked on its own, without a transaction.
#include <vector>

#include "Db/Cursor/archCopyOrderByCopyLevel.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/CopyTypes.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/seams/Seams.h"
#include "platform/settings/ZKPlatformInfo.h"
#include "retention/LocalTime.h"
#include "retention/prune/AuxCopyPruneExports.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "retention/selective/AMSelectiveCopy.h"

using amhx::kIsolationNoTran;

namespace {

constexpr const char* kHourlyTag = "ArMgrHX::updateLastFullOfPeriod";
constexpr const char* kAllCopiesTag = "ArMgrHX::updateToBeCopiedJobs";
constexpr const char* kStampSection = "RuderAdurare";
constexpr const char* kStampKey = "nUpdateAuxCopyPruneTime";
constexpr int kAllPolicies = 0;
constexpr int kCircularDependency = 1;
using archmgr::catalog::values::kSelectiveCopy;
constexpr int kNotCopiedFrom = 5;
constexpr int kStandsOnItsOwn = 0x80000;

// The selection types whose periods the hourly pass marks: every N cycles,
// weekly, daily, monthly, n-th weekday and hourly (not most recent or manual).
bool marksPeriods(int selectionType) {
    for (int type : {1, 2, 3, 4, 6, 10})
        if (selectionType == type) return true;
    return false;
}

bool keptForHourlyPass(const ArchCopyOrderByCopyLevel_t& row, long long now) {
    return row.isActive != 0 && now >= row.startTime && row.type == kSelectiveCopy && marksPeriods(row.selectionType);
}

struct CopyToMark {
    int archGroupId;
    int copyId;
    int flags;
    int calendarId;
};

}  // namespace

int AuxCopyPruneManager::updateLastFullOfPeriod(long long now) {
    ZKPlatformInfo machine;
    long long stamp = 0;
    long long lastRunHour = 0;
    if (machine.getLongLong(kStampSection, kStampKey, &stamp) && stamp != 0) {
        m_log.DebugLvl(kHourlyTag, kDebugSteps, "Registry key is already present with timestamp [%lld]", stamp);
        lastRunHour = stamp;
    }
    const long long hour = amhx::retention::localHourStart(zk::seams::nowSeconds());
    if (hour == lastRunHour) return 0;
    // Stamped before any work: a pass that fails is not repeated within the hour.
    if (!machine.setLongLong(kStampSection, kStampKey, hour))
        m_log.DebugLvl(kHourlyTag, kDebugAlways, "Cannot set registry key for Copy");
    m_log.DebugLvl(kHourlyTag, kDebugSteps, "Starting");
    if (const int rc = AMSelectiveCopy::updateAllPeriod(static_cast<long>(now)); rc != 0) {
        m_log.debug("AMSelectiveCopy::updateAllPeriod returns failure, retCode[%d]", rc);
        return -1;
    }

    ArchCopyOrderByCopyLevel order(nullptr);
    order.setIsolationType(kIsolationNoTran);
    order.setValues(kAllPolicies);
    const ArchCopyOrderByCopyLevel_t& row = *order.getDataPtr();
    std::vector<CopyToMark> kept;
    int result = 0;
    int fetched = 0;
    int rc = 0;
    while ((rc = getNextRow(order, &fetched, -1, 0)) == zk::db::DB_OK) {
        if (row.copyId < 0) {
            const int error = -row.copyId;
            if (error == kCircularDependency)
                m_log.Debug(kHourlyTag,
                            "updateToBeCopiedJobs failed because there are storage policy copies that have "
                            "a circular dependency configured for the source copy");
            else
                m_log.Debug(kHourlyTag,
                            "updateToBeCopiedJobs failed because ArchCopyOrderByCopyLevel returned error [%d]", error);
            order.closeCursor();
            return error;
        }
        if (keptForHourlyPass(row, now)) kept.push_back({row.archGroupId, row.copyId, row.flags, row.calendarId});
    }
    if (rc != zk::db::DB_NO_DATA) {
        m_log.Debug(kHourlyTag, "updateToBeCopiedJobs failed. %s", order.getErrorStr(rc));
        result = -1;
    }
    for (const CopyToMark& copy : kept)
        if (updateAuxCopyPruneAt(now, copy.archGroupId, copy.copyId, copy.flags, nullptr) != 0) result = -1;
    return result;
}

int AuxCopyPruneManager::updateToBeCopiedJobs() {
    const long long now = zk::seams::nowSeconds();
    ArchGroupCopy copies(nullptr);
    copies.setIsolationType(kIsolationNoTran);
    copies.setWhere(
        "id NOT IN (SELECT defaultCopy FROM archGroup) AND type <> %d AND isSnapCopy = 0 AND (flags & %d) = 0",
        kNotCopiedFrom, kStandsOnItsOwn);
    const ArchGroupCopy_t& copy = *copies.getDataPtr();
    int fetched = 0;
    int rc = 0;
    while ((rc = getNextRow(copies, &fetched, -1, 0)) == zk::db::DB_OK) {
        if (updateAuxCopyPruneAt(now, copy.archGroupId, copy.id, copy.flags, nullptr) != 0) {
            copies.closeCursor();
            return -1;
        }
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    m_log.Debug(kAllCopiesTag, "updateToBeCopiedJobs failed. %s", copies.getErrorStr(rc));
    return -1;
}

extern "C" int CupdateToBeCopiedJobs() {
    AuxCopyPruneManager manager;
    return manager.updateToBeCopiedJobs();
}
