// Storing the bounds of each calendar rule's current, previous and next
// periods, for one copy and in the hourly pass over every copy.
#include <atomic>

#include "Db/Tbl/archAgingRuleExtended.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "platform/db/DBResult.h"
#include "platform/db/ZKDBDataType.h"
#include "platform/log/EvEvent.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "retention/extended/AMExtendedPeriod.h"

namespace {

constexpr const char* kUpdateTag = "AMJobRetentionFlags::updateCurrentPeriods";
constexpr const char* kForAllTag = "AMJobRetentionFlags::updateCurrPeriodsForAll";

// A step that surely lands in the next period of a calendar kind (about one
// and a half periods), 0 for kinds without calendar periods.
int64_t periodStep(int64_t kind) {
    switch (kind) {
        case EXTENDED_RULE_WEEKLY: return 864000;
        case EXTENDED_RULE_MONTHLY: return 3888000;
        case EXTENDED_RULE_QUARTERLY: return 11664000;
        case EXTENDED_RULE_HALF_YEARLY: return 23328000;
        case EXTENDED_RULE_YEARLY: return 46656000;
        default: return 0;
    }
}

struct PeriodBounds {
    int64_t begin;
    int64_t end;
    int64_t prev;
    int64_t next;
    bool known() const { return begin != -1 && end != -1 && prev != -1 && next != -1; }
};

// The start of the hour in which the last hourly pass of this process ran.
std::atomic<int64_t> passHour{0};

// True for the one caller that claims the pass of this local clock hour.
bool claimPassHour() {
    const int64_t hour = amhx::retention::localHourStart(zk::seams::nowSeconds());
    int64_t last = passHour.load();
    return last != hour && passHour.compare_exchange_strong(last, hour);
}

}  // namespace

int AMExtendedPeriod::updateCurrentPeriods(int64_t t, DBtran* callerTran) {
    if (!initialized) return -1;
    EvEvent log;
    amhx::CallerOrOwnTran tran(callerTran);
    int rc = tran.start();
    if (rc != zk::db::DB_OK) {
        log.Debug(kUpdateTag, "DB error for Copy [%d]: %s", copyId, tran.errorText(rc));
        return -1;
    }
    ArchAgingRuleExtended table(tran.get());
    for (const EXTENDED_Rule_t& rule : rules) {
        const int64_t kind = rule.getRule();
        const int64_t step = periodStep(kind);
        if (step == 0) continue;
        PeriodBounds bounds{};
        bounds.begin = getPeriodStartTime(kind, t);
        bounds.end = getPeriodStartTime(kind, bounds.begin + step);
        bounds.prev = getPeriodStartTime(kind, bounds.begin - step);
        bounds.next = getPeriodStartTime(kind, bounds.end + step);
        // A calendar that fails leaves the rule's stored bounds as they are.
        if (!bounds.known()) {
            log.Debug(kUpdateTag, "Copy [%d] Rule [%ld]: no period start, bounds kept", copyId, kind);
            continue;
        }
        if (rule.getCurrPeriodBegin() == bounds.begin && rule.getCurrPeriodEnd() == bounds.end) continue;
        table.setWhere("copyId = %d AND retentionRule = %d", copyId, zkcast::d(kind));
        rc = table.rowUpdate("currPeriodBegin = %d, currPeriodEnd = %d, prevPeriodBegin = %d, nextPeriodEnd = %d",
                             zkcast::d(bounds.begin), zkcast::d(bounds.end), zkcast::d(bounds.prev),
                             zkcast::d(bounds.next));
        if (rc != zk::db::DB_OK) {
            log.Debug(kUpdateTag, "DB error for Copy [%d] Rule [%ld]: [%s]", copyId, kind, table.getErrorStr(rc));
            break;
        }
    }
    if (!tran.own()) return rc;
    if (rc != zk::db::DB_OK) {
        tran.rollback();
        return rc;
    }
    rc = tran.commit();
    if (rc != zk::db::DB_OK) log.Debug(kUpdateTag, "Error committing transaction [%d, %s]", rc, tran.errorText(rc));
    return rc;
}

int AMExtendedPeriod::updateCurrPeriodsForAll(int64_t t) {
    // A pass that fails is not tried again within its hour.
    if (!claimPassHour()) return 0;
    EvEvent log;
    log.Debug(kForAllTag, "calling %s", "updateCurrPeriodsForAll");
    ArchGroupCopy copies(nullptr);
    copies.setIsolationType(4);
    copies.setWhere("id IN (SELECT DISTINCT copyId FROM archAgingRuleExtended WHERE retentionRule IN (4,8,16,32,64))");
    int state = 0;
    int rc;
    while ((rc = getNextRow(&copies, &state, -1, 0)) == zk::db::DB_OK) {
        AMExtendedPeriod periods;
        if (periods.initialize(copies.getDataPtr()->id, nullptr) != 0 ||
            periods.updateCurrentPeriods(t, nullptr) != 0) {
            copies.closeCursor();
            return -1;
        }
    }
    if (rc != zk::db::DB_NO_DATA) {
        log.Debug(kForAllTag, "DB error: %s", copies.getErrorStr(rc));
        return -1;
    }
    return 0;
}
