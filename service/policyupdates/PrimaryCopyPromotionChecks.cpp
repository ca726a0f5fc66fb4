// The refusals of a primary copy promotion, checked before anything is
// written: the user's permissions, jobs running on the policy or on either
// copy, a new copy that cannot be primary, jobs that only the old primary
// holds, and a spool copy that would keep no destination.
#include <string>

#include "Db/Cursor/archCanChangePrimaryCopy.h"
#include "Db/Proc/PrimaryCopyPromotionSecurityCheck.h"
#include "Db/Tbl/archAgingRule.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/CopyTypes.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "service/policyupdates/PrimaryCopyPromotionSteps.h"
#include "service/policyupdates/PrimaryCopyRecords.h"

using amhx::kStatusFailed;

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

using amhx::policyupdates::kPromotionLogTag;
using amhx::policyupdates::logId;

namespace {

// Runs a chain of read-only checks, each returning 0 to let the next one run or a status that ends
// the promotion. Permission comes first, then running jobs, the new copy's own row, the uncopied
// jobs and last the spool source. The row check also fills the PromotedCopy_t that the spool check
// and the later swap read, so it has to come before both. Permission and running-job refusals
// raise an event as well as a log line; the others only log.
constexpr int kEventNoPermission = 0xD0000D9;
constexpr int kEventJobCheckFailed = 0xD00005F;
constexpr int kEventJobsRunning = 0xD0000D4;

constexpr int kStatusJobCheckFailed = -1;
constexpr int kStatusCannotBePrimary = 11;
constexpr int kStatusInactive = 12;
constexpr int kStatusJobsRunning = 26;
constexpr int kStatusSpoolWithoutDestination = 137;
constexpr int kStatusUncopiedSkyletDriveJobs = 151;
constexpr int kStatusCannotDemote = 230;
constexpr int kStatusCannotPromote = 231;

// The o_noPermissionAtLevel value that means the old copy may not be demoted; any other value is
// reported as a missing right to promote.
constexpr int kDemotionLevel = 1;
using archmgr::catalog::values::kSelectiveCopy;
// Answers of ArchCanChangePrimaryCopy that can refuse; any other value lets the promotion go on.
constexpr int kUncopiedJobs = 1;
constexpr int kUncopiedSkyletDriveJobs = 2;
// Auxiliary copy and media refresh jobs.
constexpr const char* kCopyJobTypes = "(13, 104, 74)";

using Ids = PromotionIds_t;

// 0 with the new copy's facts, else the refusal.
int checkNewCopy(EvDebug& log, const Ids& ids, PromotedCopy_t& promoted) {
    ArchGroupCopy copy(nullptr);
    copy.setIsolationType(amhx::kIsolationNoTran);
    copy.setWhere("id = %d", ids.newCopy);
    const int rc = getOneRow(copy, false, -1, 0);
    // A copy id without a row ends here too: DB_NO_DATA is not told apart from a database error.
    if (rc != DB_OK) {
        log.Debug(kPromotionLogTag, "Error retrieving copy [%lu] for Storage Policy [%lu]: %s", logId(ids.newCopy),
                  logId(ids.policy), copy.getErrorStr(rc));
        return kStatusFailed;
    }
    const ArchGroupCopy_t& row = *copy.getDataPtr();
    if (row.type == kSelectiveCopy || row.isSnapCopy != 0) {
        log.Debug(kPromotionLogTag, "Can't set %s copy [%lu] as new primary copy.",
                  row.type == kSelectiveCopy ? "selective" : "snapshot", logId(ids.newCopy));
        return kStatusCannotBePrimary;
    }
    if (row.isActive == 0) {
        log.Debug(kPromotionLogTag, "Can't set inactive copy [%lu] as new primary copy.", logId(ids.newCopy));
        return kStatusInactive;
    }
    // Filled only once the copy has passed, so after a refusal the caller's record is as it was.
    // The values are positional and must follow the field order of PromotedCopy_t.
    promoted = {row.copy, row.sourceCopyId, row.maxStreamNum};
    return 0;
}

// 0 when no job would be stranded (or the caller accepts it), else the refusal.
int checkUncopiedJobs(EvDebug& log, const Ids& ids, bool allowUncopiedJobs) {
    ArchCanChangePrimaryCopy check(nullptr);
    check.setIsolationType(amhx::kIsolationNoTran);
    check.setValues(ids.policy, ids.oldCopy, ids.newCopy);
    int state = 0;
    const int rc = getNextRow(check, &state, -1, 0);
    // The cursor has to answer with a row. No row is a failure, not a sign that no jobs are left
    // behind.
    if (rc != DB_OK) {
        log.Debug(kPromotionLogTag, "Error checking uncopied jobs: %s", check.getErrorStr(rc));
        return kStatusFailed;
    }
    const int answer = check.getDataPtr()->retVal;
    // allowUncopiedJobs waives this answer alone. With it set, answer 1 falls through to the final
    // return 0, while answer 2 is still refused with 151.
    if (answer == kUncopiedJobs && !allowUncopiedJobs) {
        log.Debug(kPromotionLogTag, "There are jobs that need to be copied from the current primary copy.");
        return kStatusCannotBePrimary;
    }
    if (answer == kUncopiedSkyletDriveJobs) {
        log.Debug(kPromotionLogTag, "There are SkyletDrive jobs that need to be copied from the current primary copy.");
        return kStatusUncopiedSkyletDriveJobs;
    }
    return 0;
}

// A spool copy (retaining nothing) that feeds the new copy must keep
// another destination once the new copy no longer takes from it.
int checkSpoolSource(EvDebug& log, const Ids& ids, int sourceCopyId) {
    ArchAgingRule rule(nullptr);
    rule.setIsolationType(amhx::kIsolationNoTran);
    rule.setWhere("copyId = %d", sourceCopyId);
    int rc = getOneRow(rule, false, -1, 0);
    // A source copy without an aging rule row fails the promotion; it is not taken for a spool
    // copy.
    if (rc != DB_OK) {
        log.Debug(kPromotionLogTag,
                  "Error retrieving aging rule information for copy [%lu] for Storage Policy [%lu]: %s",
                  logId(ids.oldCopy), logId(ids.policy), rule.getErrorStr(rc));
        return kStatusFailed;
    }
    // Both values must be 0 for a spool copy. With 0 days and 1 full cycle the source retains
    // something, so losing a destination does not matter and the check ends with 0.
    if (rule.getDataPtr()->retentionDays != 0 || rule.getDataPtr()->fullCycles != 0) return 0;
    ArchGroupCopy other(nullptr);
    other.setIsolationType(amhx::kIsolationNoTran);
    // The new copy's row still names this source, as the swap has not run yet, so it must be left
    // out or the search would always find it. If copies 7 and 9 both take from 5, promoting 7
    // finds 9 and passes; if only 7 does, no row comes back and the status is 137.
    other.setWhere("id <> %d AND sourceCopyId = %d", ids.newCopy, sourceCopyId);
    other.setTop(1);
    rc = getOneRow(other, false, -1, 0);
    // Here no row is the answer looked for, so it is tested before the general error case.
    if (rc == DB_NO_DATA) {
        log.Debug(kPromotionLogTag,
                  "There will be no destination copy for spool copy[%d] after promoting this copy to Primary for "
                  "Storage Policy [%lu]",
                  sourceCopyId, logId(ids.policy));
        return kStatusSpoolWithoutDestination;
    }
    if (rc != DB_OK) {
        log.Debug(kPromotionLogTag, "Error retrieving copy information for copy [%lu] for Storage Policy [%lu]: %s",
                  logId(ids.oldCopy), logId(ids.policy), other.getErrorStr(rc));
        return kStatusFailed;
    }
    return 0;
}

// The user's permissions to demote the old copy and promote the new one: 0,
// else the refusal (event raised).
int checkPermission(EvDebug& log, EvEvent& events, const Ids& ids) {
    PrimaryCopyPromotionSecurityCheck check(nullptr);
    check.setValues(ids.oldCopy, ids.newCopy, ids.user);
    int state = 0;
    const int rc = getNextRow(check, &state, -1, 0);
    if (rc != DB_OK) {
        log.Debug(kPromotionLogTag, "Error to check security permission to promote copy[%lu] as primary.",
                  logId(ids.newCopy));
        return kStatusFailed;
    }
    const PrimaryCopyPromotionSecurityCheck_t& answer = *check.getDataPtr();
    if (answer.o_hasPermission == 0) {
        // One answer row covers both rights, and the level picks the wording, the permission named
        // and the status: level 1 gives 230, any other 231.
        const bool demotion = answer.o_noPermissionAtLevel == kDemotionLevel;
        const char* permission = demotion ? "Create Storage Policy Copy" : "Create Storage Policy";
        log.Debug(kPromotionLogTag,
                  demotion ? "User[%s] does not have %s permission on Global policy [%s] to depromote Primary "
                             "Copy to Secondary Copy."
                           : "User[%s] does not have %s permission on Global policy [%s] to promote Secondary "
                             "Copy to Primary Copy.",
                  answer.o_userName, permission, answer.o_GlobalPolicyName);
        // The event's arguments are streamed in before MajorEvent raises it, in the order user,
        // permission, policy.
        events << answer.o_userName << permission << answer.o_GlobalPolicyName;
        events.MajorEvent(kEventNoPermission, 0, 0);
        return demotion ? kStatusCannotDemote : kStatusCannotPromote;
    }
    return 0;
}

// Backup jobs of the policy, and auxiliary copy and media refresh jobs on
// either copy: 0 when none runs, else the refusal (event raised, runningJobs
// listing them).
int checkRunningJobs(EvDebug& log, EvEvent& events, const SetPrimaryCopyArgs_t& args, const Ids& ids,
                     std::string& runningJobs) {
    bool running = false;
    // The return value tells whether the check could be made, and running holds its result. A
    // check that could not be made refuses the promotion as well, with -1 instead of 26.
    if (!ZKManageDBForJM::areBackupJobsRunningForArchGroup(args.archGroupId, running, nullptr, false, 0,
                                                           &runningJobs)) {
        log.Debug(kPromotionLogTag,
                  "ZKManageDBForJM::areBackupJobsRunningForArchGroup failed for AG [%lu]. Unable to set primary copy.",
                  logId(ids.policy));
        events.MajorEvent(kEventJobCheckFailed, 0, 0);
        return kStatusJobCheckFailed;
    }
    if (running) {
        log.Debug(kPromotionLogTag,
                  "There are running backup jobs for AG [%lu]. Unable to set primary copy. Running jobs [%s]",
                  logId(ids.policy), runningJobs.c_str());
        events << runningJobs.c_str();
        events.MajorEvent(kEventJobsRunning, 0, 0);
        return kStatusJobsRunning;
    }
    // The old copy is asked about first and the loop stops at the first copy with jobs, so
    // runningJobs does not cover the new copy when the old one is busy.
    for (const int copyId : {ids.oldCopy, ids.newCopy}) {
        if (!ZKManageDBForJM::areAdminJobsRunningForArchGroupCopy(args.archGroupId, static_cast<unsigned>(copyId),
                                                                  running, nullptr, false, kCopyJobTypes,
                                                                  &runningJobs)) {
            log.Debug(kPromotionLogTag,
                      "ZKManageDBForJM::areAuxCopyJobsRunningForArchGroup failed for AG [%lu] AGC[%lu]. Unable to set "
                      "primary copy.",
                      logId(ids.policy), logId(copyId));
            events.MajorEvent(kEventJobCheckFailed, 0, 0);
            return kStatusJobCheckFailed;
        }
        if (running) {
            log.Debug(kPromotionLogTag,
                      "There are running auxCopy or Media Refresh jobs for AG [%lu]. Unable to set primary copy. "
                      "Running jobs [%s]",
                      logId(ids.policy), runningJobs.c_str());
            events << runningJobs.c_str();
            events.MajorEvent(kEventJobsRunning, 0, 0);
            return kStatusJobsRunning;
        }
    }
    return 0;
}
}  // namespace

// The order decides which status a caller gets when several refusals apply: a selective copy on a
// policy with running backups gives 26, not 11.
int amhx::policyupdates::refusePrimaryCopyPromotion(ArchiveManagerHX& hx, const SetPrimaryCopyArgs_t& args,
                                                    const PromotionIds_t& ids, SetPrimaryCopyRet_t& ret,
                                                    PromotedCopy_t& promoted) {
    // Permission is asked only for a user id above 0; with 0 or a negative id the checks begin at
    // the running jobs.
    if (ids.user > 0) {
        if (int status = checkPermission(hx.log(), hx.events(), ids)) return status;
    }
    if (int status = checkRunningJobs(hx.log(), hx.events(), args, ids, ret.runningJobs)) return status;
    if (int status = checkNewCopy(hx.log(), ids, promoted)) return status;
    if (int status = checkUncopiedJobs(hx.log(), ids, args.allowUncopiedJobs)) return status;
    // Relies on checkNewCopy having filled promoted. The copy examined is the one the new copy
    // takes from, which need not be the old primary; a source id of 0 means there is none to
    // check.
    if (promoted.sourceCopyId > 0) return checkSpoolSource(hx.log(), ids, promoted.sourceCopyId);
    return 0;
}
