// The swap of a primary copy promotion, in one transaction: the policy names
// the new primary copy, the two copies exchange precedence and roles
// (client-side dedup, streams, data paths, combined streams), the subclients
// return to the copies' data paths and, when jobs were left behind, the new
// primary stops waiting for them and the old one copies from today on.
#include <string>

#include "Db/Cursor/archResetSCDataPathFlagForAllApps.h"
#include "Db/Proc/archDisallowCopyByCopyID.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/values/CopyFlags.h"
#include "catalog/values/Times.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "service/policycreation/CopyStreamRecords.h"
#include "service/policyupdates/PrimaryCopyPromotionSteps.h"
#include "service/policyupdates/PrimaryCopyRecords.h"

using amhx::kStatusFailed;

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

using amhx::policyupdates::kPromotionLogTag;
using amhx::policyupdates::logId;

namespace {

// Raised as the last act of swapPrimaryCopy, once every step has succeeded. Committing tran is
// left to the caller, so the event goes out while the swap is still uncommitted.
constexpr int kEventPrimaryCopyChanged = 0xD00008C;

// Kept apart from kStatusFailed so that the caller can tell this refusal from a database failure.
// It is returned before the first write, so nothing has changed on tran by then.
constexpr int kStatusMigratedPolicy = 141;

constexpr int kMigratedPolicy = 0x40000;
using archmgr::catalog::values::kSingleInstancing;
using archmgr::catalog::values::kClientSideDedup;
// This bit and the next go together in settleCopies: both are set on the old primary when it
// multiplexes and cleared when it does not, and the new primary loses both in either case.
constexpr int kCombineStreams = 0x2;
constexpr int kMultiplex = 0x4;
constexpr int kAutoAddDataPaths = 0x4000;
// settleCopies clears this bit on both copies, whichever branch the old one takes.
constexpr int kCopyFlag2000000 = 0x2000000;
using archmgr::catalog::values::kLatestTime;
constexpr int kDisallowInsideRange = 1;

// 0: a migrated policy keeps its primary copy.
constexpr const char* kAllowMigratedPromotion =
    "MMCONFIG_ALLOW_SECONDARY_COPY_PROMOTION_TO_PRIMARY_FOR_MIGRATED_POLICY";

// The old copy's window and precedence, client-side dedup
// carried over and the new copy's precedence and source.
int exchangeRoles(EvDebug& log, const SetPrimaryCopyArgs_t& args, const PromotedCopy_t& promoted, int policy,
                  int oldCopy, int newCopy, DBtran* tran) {
    // The whole row is loaded because rowUpdate(nullptr) below writes it back from this buffer. A
    // copy that cannot be read, a missing row included, ends the swap.
    ArchGroupCopy old(tran);
    old.setWhere("id = %d", oldCopy);
    int rc = getOneRow(old, false, -1, 0);
    if (rc != DB_OK) {
        log.Debug(kPromotionLogTag, "Error retrieving copy [%lu] for Storage Policy [%lu]: %s", logId(oldCopy),
                  logId(policy), old.getErrorStr(rc));
        return kStatusFailed;
    }
    ArchGroupCopy_t& oldRow = *old.getDataPtr();
    // Saved before oldRow.copy is overwritten, because the new copy takes over this number at the
    // end.
    const int oldPrecedence = oldRow.copy;
    // Precedences change hands only when the old primary has the lower number. With old 1 and new
    // 3, the old copy becomes 3 and the new one 1; with old 4 and new 2, both keep their numbers,
    // since the new primary already comes first.
    const bool oldCameFirst = oldPrecedence < promoted.precedence;
    // The old copy's window becomes today's local midnight up to the latest time, so jobs from
    // before today fall outside what it copies as a secondary.
    if (args.allowUncopiedJobs) {
        oldRow.startTime = amhx::retention::localMidnight(zk::seams::nowSeconds());
        oldRow.endTime = kLatestTime;
    }
    if (oldCameFirst) oldRow.copy = promoted.precedence;
    // Without either change the row is as it was read, and the write is skipped.
    if (args.allowUncopiedJobs || oldCameFirst) {
        if ((rc = old.rowUpdate(nullptr)) != DB_OK) {
            log.Debug(kPromotionLogTag, "Error updating copy [%lu]: %s", logId(oldCopy), old.getErrorStr(rc));
            return kStatusFailed;
        }
    }
    if (oldRow.dedupeFlags & kClientSideDedup) {
        log.DebugLvl(kPromotionLogTag, kDebugDetail,
                     "Check and enable client side dedup on the new primary copy if it is a dedup copy.");
        ArchGroupCopy dedup(tran);
        // The conditions sit in the statement itself: it matches the new copy only if it is a
        // dedup copy that lacks the client-side bit. No matching row therefore means there is
        // nothing to enable, which is why DB_NO_DATA passes below.
        dedup.setWhere("id = %d AND (dedupeFlags & %d)>0 AND (dedupeFlags & %d)<=0 ", newCopy, kSingleInstancing,
                       kClientSideDedup);
        rc = dedup.rowUpdate("dedupeFlags = dedupeFlags|%d", kClientSideDedup);
        if (rc != DB_OK && rc != DB_NO_DATA) {
            log.Debug(kPromotionLogTag, "Error updating client side dedup for copy [%lu] for Storage Policy [%lu]: %s",
                      logId(newCopy), logId(policy), dedup.getErrorStr(rc));
            return kStatusFailed;
        }
    }
    // The new copy needs no write when it keeps its precedence and is already fed by no other
    // copy.
    if (!oldCameFirst && promoted.sourceCopyId <= 0) return 0;
    ArchGroupCopy fresh(tran);
    fresh.setWhere("id = %d", newCopy);
    // The source is reset in both forms, since a primary copy must not go on naming another copy
    // as the one that feeds it. Only the named columns are written, which leaves the dedup bit set
    // above untouched.
    rc = oldCameFirst ? fresh.rowUpdate("copy = %d, sourceCopyId = 0", oldPrecedence)
                      : fresh.rowUpdate("sourceCopyId = 0");
    if (rc != DB_OK) {
        log.Debug(kPromotionLogTag, "Error updating copy [%lu]: %s", logId(newCopy), fresh.getErrorStr(rc));
        return kStatusFailed;
    }
    return 0;
}

// Every subclient back on the copies' data paths and, when
// jobs were left behind, the new primary no longer waiting for them.
int releaseDataPathsAndWaits(EvDebug& log, const SetPrimaryCopyArgs_t& args, int policy, int newCopy, int user,
                             DBtran* tran) {
    ArchResetSCDataPathFlagForAllApps reset(tran);
    reset.setValues(policy);
    int state = 0;
    int rc = getNextRow(reset, &state, -1, 0);
    // The reset has to return a row, so even DB_NO_DATA counts as a failure here, unlike for the
    // disallow call below.
    if (rc != DB_OK) {
        log.Debug(kPromotionLogTag,
                  "Error resetting subclient datapath flags for archive group to use copy datapaths rather than "
                  "subclient datapaths. AGId = %lu, Error: (%d) %s",
                  logId(policy), rc, reset.getErrorStr(rc));
        return kStatusFailed;
    }
    reset.closeCursor();
    if (!args.allowUncopiedJobs) return 0;
    ArchDisallowCopyByCopyID disallow(tran);
    // The range from 0 to kLatestTime takes in every job time, so the new primary stops waiting
    // for all the jobs that it has not received. The user id is handed on to the procedure.
    disallow.setValues(newCopy, 0, kLatestTime, user, kDisallowInsideRange);
    state = 0;
    rc = getNextRow(disallow, &state, -1, 0);
    // No row is accepted here: the promotion goes on when the procedure has nothing to report.
    if (rc != DB_OK && rc != DB_NO_DATA) {
        log.Debug(kPromotionLogTag, "Error disable to-be-copied backups of archGroupId [%lu]: %s", logId(policy),
                  disallow.getErrorStr(rc));
        return kStatusFailed;
    }
    return 0;
}

// Names for the promotion's event.
struct SwappedNames {
    // Held as strings because the rows they are copied from belong to objects local to
    // settleCopies, while the event is built after it returns.
    std::string newPrimary;
    std::string oldPrimary;
};

// The new primary adds data paths automatically and combines
// no streams; the old primary combines streams exactly when it multiplexes.
int settleCopies(EvDebug& log, int maxStreams, int oldCopy, int newCopy, DBtran* tran, SwappedNames& names) {
    log.Debug(kPromotionLogTag, "Setting data path & media configuration after copy promotion.");
    // Both rows are read afresh, after exchangeRoles has changed them through objects of its own.
    // The full-row updates below would otherwise write the former precedence, source and window
    // back.
    ArchGroupCopy fresh(tran);
    fresh.setWhere("id = %d", newCopy);
    if (getOneRow(fresh, false, -1, 0) != DB_OK) {
        log.Debug(kPromotionLogTag, "Failed to fetch newly promoted primary copy [%lu] details.", logId(newCopy));
        return kStatusFailed;
    }
    ArchGroupCopy old(tran);
    old.setWhere("id  = %d", oldCopy);
    if (getOneRow(old, false, -1, 0) != DB_OK) {
        log.Debug(kPromotionLogTag, "Failed to fetch new promoted secondary copy [%lu] details.", logId(oldCopy));
        return kStatusFailed;
    }
    ArchGroupCopy_t& primary = *fresh.getDataPtr();
    // Other bits survive. Flags of 0x7, for example, become 0x4001: the two stream bits go, the
    // automatic data path bit comes in and 0x1 stays.
    primary.flags = (primary.flags | kAutoAddDataPaths) & ~(kCombineStreams | kMultiplex | kCopyFlag2000000);
    primary.maxStreamNum = 0;
    int rc = fresh.rowUpdate(nullptr);
    if (rc != DB_OK) {
        log.Debug(kPromotionLogTag,
                  "Failed to set ZKA_AUTO_ADD_DATAPATHS on newly promoted primary copy [%s] details. Error Code [%d]",
                  primary.name, rc);
        return rc;
    }
    log.Debug(kPromotionLogTag, "Set AUTO ADD DATAPATHS on newly promoted primary copy [%s] details.", primary.name);
    ArchGroupCopy_t& secondary = *old.getDataPtr();
    secondary.flags &= ~kAutoAddDataPaths;
    // The multiplex factor alone decides whether the old primary combines streams; its earlier
    // flags play no part.
    if (secondary.maxMultiplex > 0) {
        // The policy's stream limit caps the count, and 0 takes the limit itself. With a limit of
        // 10, a stored 0 or 25 becomes 10 and a stored 4 stays 4.
        if (secondary.maxStreamNum == 0 || secondary.maxStreamNum > maxStreams) secondary.maxStreamNum = maxStreams;
        secondary.flags |= kCombineStreams | kMultiplex;
    } else {
        secondary.flags &= ~(kCombineStreams | kMultiplex);
        secondary.maxStreamNum = 0;
    }
    secondary.flags &= ~kCopyFlag2000000;
    if ((rc = old.rowUpdate(nullptr)) != DB_OK) {
        log.Debug(
            kPromotionLogTag,
            "Failed to set combine streams & multiplex factor on newly promoted secondary copy [%s]. Error Code [%d]",
            secondary.name, rc);
        return rc;
    }
    log.Debug(kPromotionLogTag,
              "Set combine streams & multiplex factor on newly promoted secondary copy [%s]. Combine Streams [%d] with "
              "multiplex factor [%d]. Flags [%d].",
              secondary.name, secondary.maxStreamNum, secondary.maxMultiplex, secondary.flags);
    names = {primary.name, secondary.name};
    return 0;
}
}  // namespace

// Runs the steps in order on tran and stops at the first that fails. It neither commits nor rolls
// back, so after a nonzero status the earlier writes are still pending on tran and the caller must
// undo them.
int amhx::policyupdates::swapPrimaryCopy(ArchiveManagerHX& hx, const SetPrimaryCopyArgs_t& args,
                                         const PromotionIds_t& ids, const PromotedCopy_t& promoted, bool preventFulls,
                                         DBtran* tran) {
    // The names bind by position, not by name. All four fields are ints, so reordering
    // PromotionIds_t would mix up the ids here without a compile error.
    const auto [policy, oldCopy, newCopy, user] = ids;
    ArchGroup group(tran);
    group.setWhere("id = %d", policy);
    int rc = getOneRow(group, false, -1, 0);
    if (rc != DB_OK) {
        hx.log().Debug(kPromotionLogTag, "Error retrieving agroup [%lu]: %s", logId(policy), group.getErrorStr(rc));
        return kStatusFailed;
    }
    ArchGroup_t& groupRow = *group.getDataPtr();
    // A policy's first primary copy is exempt, and the setting is looked up only for migrated
    // policies. The fallback of 1 lets the promotion through when the setting cannot be read.
    if (oldCopy != 0 && (groupRow.flags & kMigratedPolicy) &&
        amhx::policyupdates::promotionSetting(kAllowMigratedPromotion, 1) == 0) {
        hx.log().Debug(kPromotionLogTag,
                       "Storage Policy [%lu] was migrated: its secondary copies may not become primary.",
                       logId(policy));
        return kStatusMigratedPolicy;
    }
    const int maxStreams = groupRow.maxStreams;
    groupRow.defaultCopy = newCopy;
    if ((rc = group.rowUpdate(nullptr)) != DB_OK) {
        hx.log().Debug(kPromotionLogTag, "Error updating agroup [%lu] with primary copy [%lu]: %s", logId(policy),
                       logId(newCopy), group.getErrorStr(rc));
        return kStatusFailed;
    }
    // With no former primary there are no roles to exchange, so naming the copy in the policy
    // completes the work, and no event is raised.
    if (oldCopy == 0) return 0;
    if (int status = exchangeRoles(hx.log(), args, promoted, policy, oldCopy, newCopy, tran)) return status;
    // promoted still holds the stream count from before the swap. With a policy limit of 10, a
    // copy that combined to 4 gets its streams created again for 10, while one at 0 or 10 needs no
    // call.
    if (promoted.maxStreamNum > 0 && promoted.maxStreamNum != maxStreams) {
        CreateArchStreamArgs_t streams;
        streams.archGroupId = policy;
        streams.copyId = newCopy;
        streams.isDefaultCopy = 1;
        streams.maxStream = maxStreams;
        streams.tran = tran;
        if (hx.createArchStream(&streams, nullptr) != 0) return kStatusFailed;
    }
    if (int status = releaseDataPathsAndWaits(hx.log(), args, policy, newCopy, user, tran)) return status;
    // Fulls are forced only when jobs may have been left behind, because only then can the new
    // primary lack part of a subclient's latest cycle; preventFulls lets the caller opt out.
    if (args.allowUncopiedJobs && !preventFulls) {
        if (int status = amhx::policyupdates::forceFullsAfterPromotion(hx.log(), policy, newCopy, tran)) return status;
    }
    SwappedNames names;
    if (int status = settleCopies(hx.log(), maxStreams, oldCopy, newCopy, tran, names)) return status;
    // Points into the row that group owns, so group has to stay alive until the event is raised.
    const char* policyName = groupRow.name;
    // The event takes its arguments by position: policy and new primary twice, then policy and old
    // primary.
    hx.events() << policyName << names.newPrimary.c_str() << policyName << names.newPrimary.c_str() << policyName
                << names.oldPrimary.c_str();
    hx.events().CriticalEvent(kEventPrimaryCopyChanged, 0, 0);
    return 0;
}
