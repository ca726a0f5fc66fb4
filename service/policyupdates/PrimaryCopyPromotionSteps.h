#pragma once
// The steps of a primary copy promotion that its units share.
class ArchiveManagerHX;
class DBtran;
class EvDebug;
struct SetPrimaryCopyArgs_t;
struct SetPrimaryCopyRet_t;

// The ids of a promotion as their 32-bit columns hold them, once every one of
// them fits (an id that does not fit names no row, and the promotion is refused).
struct PromotionIds_t {
    int policy = 0;
    int oldCopy = 0;  // 0 when the policy has no primary copy yet
    int newCopy = 0;
    int user = 0;     // 0 or less skips the permission check
};

// What the promotion keeps of the new copy's row, read before the swap.
struct PromotedCopy_t {
    int precedence = 0;    // its copy number
    int sourceCopyId = 0;  // the copy feeding it, 0 the primary copy
    int maxStreamNum = 0;  // the streams it combines to
};

namespace amhx::policyupdates {

// The tag of the promotion's log lines.
constexpr const char* kPromotionLogTag = "ArchiveManagerHX::setPrimaryCopy";

// An id of the promotion as its log lines print it (%lu).
inline unsigned long logId(int id) { return static_cast<unsigned long>(id); }

// A media-management setting of the promotion (MMConfigs, read without a
// transaction), or fallback when it cannot be read.
int promotionSetting(const char* name, int fallback);

// Forces the next backup of every subclient of the policy whose latest full
// cycle is not wholly on the new primary copy to be a full: the subclients are
// listed outside any transaction and their backup times cleared on tran. 0, or
// 2 after logging why (a failed listing, or the application manager threw).
int forceFullsAfterPromotion(EvDebug& log, int archGroupId, int newCopyId, DBtran* tran);

// The refusals of a promotion from a primary copy (permission, running jobs,
// the new copy's kind, uncopied jobs, a spool source left without
// destination), checked outside any transaction: 0 with promoted filled from
// the new copy, else the refusal's status (events raised, ret.runningJobs set
// for 26).
int refusePrimaryCopyPromotion(ArchiveManagerHX& hx, const SetPrimaryCopyArgs_t& args, const PromotionIds_t& ids,
                               SetPrimaryCopyRet_t& ret, PromotedCopy_t& promoted);

// The swap itself on tran: 0 or the status of the step that failed.
int swapPrimaryCopy(ArchiveManagerHX& hx, const SetPrimaryCopyArgs_t& args, const PromotionIds_t& ids,
                    const PromotedCopy_t& promoted, bool preventFulls, DBtran* tran);

}  // namespace amhx::policyupdates
