// Promotion of a copy to the primary copy of its storage policy: the copy
// that backups write to and that feeds the other copies. A policy without a
// primary copy yet (its creation) only names it; otherwise the promotion is
// checked before anything is written and the roles are swapped in one
// transaction, the caller's or one of our own.
#include "catalog/access/CatalogReads.h"
#include "catalog/access/OwnTransaction.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/mm/MMConfigsDB.h"
#include "platform/mm/MMDebug.h"
#include "service/policyupdates/PrimaryCopyPromotionSteps.h"
#include "service/policyupdates/PrimaryCopyRecords.h"

using amhx::policyupdates::kPromotionLogTag;

namespace {
// Non-zero: a promotion that leaves jobs behind forces no full backups.
constexpr const char* kPreventFulls = "MMCONFIG_CONFIG_PREVENT_CONVERT_TO_FULL_ON_COPY_PROMOTION";
}  // namespace

int amhx::policyupdates::promotionSetting(const char* name, int fallback) {
    MMDebug mmLog;
    MMConfigsDB settings(mmLog);
    int value = fallback;
    return settings.getConfigParamValue(name, value) == 0 ? value : fallback;
}

int ArchiveManagerHX::setPrimaryCopy(SetPrimaryCopyArgs_t* args, SetPrimaryCopyRet_t* ret) {
    SetPrimaryCopyRet_t local;
    SetPrimaryCopyRet_t& result = ret ? *ret : local;
    result.runningJobs.clear();
    const bool preventFulls = amhx::policyupdates::promotionSetting(kPreventFulls, 0) != 0;
    // Ids go to the catalogue as 32-bit values: one that does not fit names
    // no row, never the row of its low half.
    const auto fitted = amhx::columns32(args->archGroupId, args->oldCopyId, args->newCopyId, args->userId);
    if (!fitted) {
        log().Debug(kPromotionLogTag, "Storage Policy [%llu], copies [%llu, %llu] or user [%lld] out of range.",
                    args->archGroupId, args->oldCopyId, args->newCopyId, args->userId);
        return amhx::kStatusFailed;
    }
    const PromotionIds_t ids{(*fitted)[0], (*fitted)[1], (*fitted)[2], (*fitted)[3]};
    PromotedCopy_t promoted;
    if (ids.oldCopy != 0) {
        if (int status = amhx::policyupdates::refusePrimaryCopyPromotion(*this, *args, ids, result, promoted))
            return status;
    }
    return amhx::onCallerOrOwnTran(args->tran, log(), kPromotionLogTag, "setPrimaryCopy", [&](DBtran* tran) {
        return amhx::policyupdates::swapPrimaryCopy(*this, *args, ids, promoted, preventFulls, tran);
    });
}
