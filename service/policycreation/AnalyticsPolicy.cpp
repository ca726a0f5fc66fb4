// The analytics policy (policy type 4) that the server creates and removes by
// itself: one primary copy on media agent 2, without a drive pool.
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/mm/MMDebug.h"
#include "service/mediaagents/ZKMMDBCopyFailover.h"
#include "service/policycreation/CopyCreationRecords.h"
#include "service/policycreation/InProcessService.h"
#include "service/policycreation/NewPolicySteps.h"
#include "service/policycreation/PolicyRowRecords.h"
#include "service/policycreation/StoragePolicyExports.h"
#include "service/policydeletion/DeletionRecords.h"

namespace {

// Creates or removes the analytics policy on the caller's transaction. Both entry points obtain
// the in-process service and ask it for the existing policy id, which decides whether there is
// work to do: creation stops when a policy exists, removal when none does. Creation then adds the
// policy row and its one copy with the settings belonging to it. Nothing is committed or rolled
// back here, so after a failure the caller has to deal with the steps already done.
constexpr const char* kCreateTag = "zkaCreateAnalyticsPolicy";
constexpr const char* kDeleteTag = "zkaDeleteAnalyticsPolicy";
constexpr int64_t kAnalyticsPolicyType = 4;
constexpr int kAnalyticsMediaAgentId = 2;
constexpr uint64_t kNewCopyFlags = 0x4200;

// Every step after the first needs the id of the copy just created, so the copy comes first. The
// first non-zero status ends the sequence and is returned.
int createAnalyticsCopy(ArchiveManagerHX& hx, int64_t archGroupId, DBtran* tran) {
    CreateArchGroupCopyArgs_t copy;
    copy.archGroupId = static_cast<uint64_t>(archGroupId);
    copy.copyName = "Primary";
    copy.type = 1;
    // The flags are added to those the record starts with, not put in their place.
    copy.copyFlags |= kNewCopyFlags;
    copy.tran = tran;
    CreateArchGroupCopyRet_t created;
    if (int rc = static_cast<int>(hx.createArchGroupCopy(&copy, &created, "", false)); rc != 0) return rc;
    if (int rc = amhx::policycreation::createBasicRetentionRule(created.archCopyId, -1, 15, tran); rc != 0) return rc;
    if (int rc = amhx::policycreation::makePrimaryCopy(hx, archGroupId, created.archCopyId, tran); rc != 0) return rc;
    MMDebug mmLog;
    return ZKMMDBCopyFailover(mmLog).addCFCandidate(static_cast<int>(created.archCopyId), 0, kAnalyticsMediaAgentId,
                                                    1, 0, false, tran);
}

}  // namespace

extern "C" int32_t zkaCreateAnalyticsPolicy(DBtran* tran) {
    const auto hx = amhx::policycreation::inProcessService(kCreateTag);
    if (!hx) return amhx::kStatusOutOfMemory;
    int existing = 0;
    if (int rc = hx->getAnalyticsPolicy(existing, tran); rc != 0) return rc;
    // Makes repeated calls harmless: a second call finds the policy and reports success without
    // creating another.
    if (existing > 0) return 0;
    CreateArchGroupArgs_t policy;
    policy.name = "Analytics Policy";
    policy.description = "Automatically created Storage Policy";
    policy.maxStreams = 1;
    policy.reserved = 1;
    policy.type = kAnalyticsPolicyType;
    policy.tran = tran;
    CreateArchGroupRet_t created;
    if (int rc = hx->createArchGroup(&policy, &created); rc != 0) return rc;
    return createAnalyticsCopy(*hx, created.archGroupId, tran);
}

extern "C" int32_t zkaDeleteAnalyticsPolicy(DBtran* tran) {
    const auto hx = amhx::policycreation::inProcessService(kDeleteTag);
    if (!hx) return amhx::kStatusOutOfMemory;
    int archGroupId = 0;
    if (int rc = hx->getAnalyticsPolicy(archGroupId, tran); rc != 0) return rc;
    if (archGroupId <= 0) return 0;
    DeleteArchGroupCopyArgs_t args;
    args.archGroupId = archGroupId;
    // The whole policy is meant, so no single copy is named.
    args.archCopyId = 0;
    args.tran = tran;
    DeleteArchGroupCopyRet_t ret;
    // Two results count here: the return value says whether the check itself worked, and
    // amErrorCode whether deletion is refused. A refusal also returns 0, so the caller cannot take
    // 0 as proof that the policy is gone.
    if (int rc = hx->canDeletePolicyOrCopy(&args, &ret); rc != 0) return rc;
    // The catalogue objects (jobs still on the policy, say): nothing is deleted.
    if (ret.amErrorCode != 0) return 0;
    return hx->deletePolicy(&args, &ret, 0);
}
