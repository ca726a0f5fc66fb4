/*
 * Fills the arguments for two steps on a copy that already exists: storing its aging rule and
 * promoting it to primary copy. Both work on the caller's transaction and return the callee's
 * status without logging it.
 */
#include "service/policycreation/NewPolicySteps.h"

#include "frame/ArchiveManagerHX.h"
#include "retention/aging/AMAgingRule.h"
#include "service/policyupdates/PrimaryCopyRecords.h"

namespace amhx::policycreation {

namespace {
constexpr int64_t kFriday = 5;
constexpr int64_t kFirstOfMonth = 1;
constexpr int64_t kJanuary = 0;
}  // namespace

// The limits pass through unchecked: a library pass hands in 2 cycles and 30 days for a dependent
// policy, otherwise -1 for both.
int createBasicRetentionRule(int64_t copyId, int64_t fullCycles, int64_t days, DBtran* tran) {
    AMAgingRule rule(static_cast<unsigned long>(copyId), tran);
    rule.setCycles(fullCycles);
    rule.setDays(days);
    rule.setFlags(0);
    rule.setWeekStart(kFriday);
    rule.setMonthStart(kFirstOfMonth);
    rule.setYearStart(kJanuary);
    return rule.createAgingRule();
}

int makePrimaryCopy(ArchiveManagerHX& hx, int64_t archGroupId, int64_t copyId, DBtran* tran) {
    SetPrimaryCopyArgs_t args;
    args.archGroupId = static_cast<unsigned long long>(archGroupId);
    args.oldCopyId = 0;
    args.newCopyId = static_cast<unsigned long long>(copyId);
    args.tran = tran;
    SetPrimaryCopyRet_t ret;
    return hx.setPrimaryCopy(&args, &ret);
}

}  // namespace amhx::policycreation
