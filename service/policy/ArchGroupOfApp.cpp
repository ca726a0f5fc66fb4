// The storage policy of an application or of a running backup job, the target
// copies of a starting backup, and the ids of all policies.
#include <ctime>

#include "Db/Proc/archInlineCopyForApp.h"
#include "Db/Tbl/archGroup.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/WithoutDescription.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/Status.h"
#include "platform/base/LocalDeployment.h"
#include "platform/clients/ApplicationId.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "platform/seams/Seams.h"
#include "retention/selective/AMSelectiveCopy.h"
#include "service/policy/PolicyLookupRecords.h"

using amhx::readOutsideTran;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
// Settles which storage policy a backup uses and which copies it writes inline, and lists the
// policy ids. getTargetCopyForBackup repacks its arguments for getArchGroup, which picks an id
// from the caller, the job or the application and then loads that policy's row. The inline copy
// ids are read afterwards, because their lookup needs the policy id found first. A return of 0
// means success, and the other values tell the caller which stage gave up. The output structures
// may already be partly filled when a call fails.
constexpr uint64_t kOpBackup = 4;
constexpr uint64_t kOpSnapBackup = 59;
constexpr uint64_t kOpSnapOther = 65;
constexpr uint64_t kIndexPolicyKind = 4;
constexpr int kBackupLevelNoInlineCopies = 512;
// Levels that bring the selective copy periods up to date before the inline copies are looked up;
// other levels skip that step.
constexpr int kFullTypeLevels[] = {1, 64, 1024, 32768};
constexpr int kNoPolicyForApp = 18;
constexpr int kNoCommandLinePolicy = 19;

bool isSnapOperation(uint64_t opType) { return opType == kOpSnapBackup || opType == kOpSnapOther; }

bool rollsPeriodsForward(int backupLevel) {
    for (int level : kFullTypeLevels)
        if (level == backupLevel) return true;
    return false;
}

// Midnight of the current local day, daylight saving left to the library.
long startOfToday() {
    time_t now = static_cast<time_t>(zk::seams::nowSeconds());
    struct tm local {};
    localtime_r(&now, &local);
    local.tm_sec = local.tm_min = local.tm_hour = 0;
    // A negative value makes mktime work out daylight saving for midnight itself. Keeping the flag
    // of the current time would shift the result on a day when the clocks change between midnight
    // and now.
    local.tm_isdst = -1;
    return static_cast<long>(mktime(&local));
}
}  // namespace

// Tries three sources in order: a caller's id above 1, the job's command line policy, then the
// application's policy. A caller's id of 0 or 1 therefore means "look it up". The policy structure
// is reset first, so nothing from an earlier call survives.
int ArchiveManagerHX::getArchGroup(GetArchGroupArgsHX_t* args, ArchGroup_t* policy) {
    *policy = ArchGroup_t();
    ArchGroup table(args->tran);
    if (args->archGroupId > 1) {
        // The id arrives in 64 bits while the column holds 32. A plain cast could turn 4294967301
        // into 5 and load an unrelated policy.
        const auto given = amhx::column32(args->archGroupId);
        if (!given) {  // too wide for its column: no such policy
            log().Debug("ArMgrHX::getArchGroup", "Error retrieving archGroup [%lu] in ArMgrHX::getArchGroup(): no row",
                        static_cast<unsigned long>(args->archGroupId));
            return amhx::kStatusFailed;
        }
        policy->id = *given;
    } else {
        if (args->opType == kOpBackup && args->jobId != 0) {
            ZKManageDBForJM jobs(nullptr);
            if (!jobs.getCommandLineStoragePolicyForBackupJob(static_cast<long long>(args->jobId), policy->id,
                                                              nullptr)) {
                log().Debug("ArMgrHX::getArchGroup",
                            "getCommandLineStoragePolicyForBackupJob failed for job [%lu] in ArMgrHX::getArchGroup()",
                            static_cast<unsigned long>(args->jobId));
                return kNoCommandLinePolicy;
            }
        }
        // The id is still 0 when the job lookup was skipped or succeeded without naming a policy,
        // and only then does the application decide.
        if (policy->id == 0) {
            ApplicationId app(kLocalDeployment, args->appId);
            unsigned long found = 0;
            int kind = args->policyKind == kIndexPolicyKind ? ZK_INDEX_ARCHIVE_GROUP : ZK_DATA_ARCHIVE_GROUP;
            // The application has to be resolved before its policy can be asked for; the || stops
            // at the first failure, and both failures give the same status.
            if (app.getApplicationId(nullptr) != 0 ||
                app.getArchiveGroup(found, args->opType, args->backupLevel, kind, nullptr) != 0)
                return kNoPolicyForApp;
            policy->id = static_cast<int>(found);
        }
    }
    // Policy 1 is accepted without reading its row, so the caller gets the id and otherwise only
    // the reset fields.
    if (policy->id == 1) return 0;
    if (policy->id < 1) {
        log().Debug("ArMgrHX::getArchGroup", "archGroupId [%d] for appId [%lu] is invalid in ArMgrHX::getArchGroup()",
                    policy->id, static_cast<unsigned long>(args->appId));
        return 3;
    }
    table.setWhere("id = %d", policy->id);
    int rc = getOneRow(table, false, -1, 0);
    if (rc != DB_OK) {
        log().Debug("ArMgrHX::getArchGroup", "Error retrieving archGroup [%d] in ArMgrHX::getArchGroup(): %s",
                    policy->id, table.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    amhx::copyPolicyForCaller(*policy, *table.getDataPtr());
    // Replaces the default copy taken from the row with the policy's default snap copy. A policy
    // without one makes the whole call return kNoSnapCopy.
    if (isSnapOperation(args->opType)) return getDefaultSnapCopy(policy->id, policy->defaultCopy);
    return 0;
}

int ArchiveManagerHX::getTargetCopyForBackup(GetTargetCopyForBackupArgs_t* args, GetTargetCopyForBackupRet_t* ret) {
    constexpr const char* kTag = "ArMgrHX::getTargetCopyForBackup";
    GetArchGroupArgsHX_t policyArgs;
    // With job id 0 getArchGroup skips the command line policy, so only the given id or the
    // application decides.
    policyArgs.jobId = 0;
    policyArgs.appId = static_cast<uint64_t>(static_cast<int64_t>(args->appId));
    policyArgs.archGroupId = static_cast<uint64_t>(static_cast<int64_t>(args->archGroupId));
    policyArgs.backupLevel = static_cast<uint64_t>(static_cast<int64_t>(args->backupLevel));
    policyArgs.policyKind = static_cast<uint64_t>(static_cast<int64_t>(args->policyKind));
    // Operation 59 stays as it is and makes getArchGroup swap in the default snap copy; all
    // others, 65 included, are looked up as a plain backup (4).
    policyArgs.opType = static_cast<uint64_t>(args->opType) == kOpSnapBackup ? kOpSnapBackup : kOpBackup;
    policyArgs.tran = args->tran;
    ArchGroup_t policy;
    if (getArchGroup(&policyArgs, &policy) != 0) {
        log().Debug(kTag, "Failed to retrieve archive group for appId [%d].", args->appId);
        return amhx::kStatusFailed;
    }
    ret->archGroupId = policy.id;
    ret->defaultCopy = policy.defaultCopy;
    if (!args->withInlineCopies || args->backupLevel == kBackupLevelNoInlineCopies) return 0;

    // Taken once, so the period update and the copy lookup work with the same day even if midnight
    // passes between them.
    long dayStart = startOfToday();
    if (rollsPeriodsForward(args->backupLevel)) {
        if (int rc = AMSelectiveCopy::updateAllPeriod(dayStart, args->tran)) {
            log().Debug(kTag, "AMSelectiveCopy::updateAllPeriod returns failure, retCode[%d]", rc);
            return rc;
        }
    }
    ArchInlineCopyForApp inlineCopies(args->tran);
    readOutsideTran(inlineCopies, args->tran);
    inlineCopies.setValues(args->appId, args->backupLevel, policy.id, static_cast<int>(dayStart));
    int state = 0;
    int rc;
    // Running out of rows is the normal end. After any other status the ids read so far stay in
    // ret, so the list counts only when 0 is returned.
    while ((rc = getNextRow(inlineCopies, &state, -1, 0)) == DB_OK)
        ret->copyIds.push_back(inlineCopies.getDataPtr()->o_archCopyId);
    if (rc == DB_NO_DATA) return 0;
    log().Debug(kTag, "Failed with error [%d]: %s", rc, inlineCopies.getErrorStr(rc));
    return rc;
}

// Sets no where clause, so every policy row the cursor yields is listed. Failures raise the same
// event and fill errorText, but a failed open returns the database status and a failed fetch
// returns kStatusFailed.
int ArchiveManagerHX::getArchGroupIdList(GetArchGroupIdListArgsHX_t* args, GetArchGroupIdListRetHX_t* ret) {
    ret->archGroupIds.clear();
    ArchGroup policies(args->tran);
    readOutsideTran(policies, args->tran);
    int rc = policies.openCursor();
    if (rc != DB_OK) {
        log().Debug("ArMgrHX::getArchGroupIdList", "Error retrieving list of archive groups, error = %s",
                    policies.getErrorStr(rc));
        m_event.CriticalEvent(amhx::kEventPolicyListFailed, 0, 0);
        ret->errorText = policies.getErrorStr(rc);
        return rc;
    }
    while ((rc = policies.fetchCursor(false)) == DB_OK)
        ret->archGroupIds.push_back(static_cast<uint64_t>(static_cast<int64_t>(policies.getDataPtr()->id)));
    // Closes the cursor after a normal end and after an error alike; rc keeps the fetch status,
    // which is judged next.
    policies.closeCursor();
    if (rc == DB_NO_DATA) return 0;
    log().Debug("ArMgrHX::getArchGroupIdList", "[%s]: Error fetching cursor for archive group in DB - %s",
                "ArMgrHX::getArchGroupIdList", policies.getErrorStr(rc));
    m_event.CriticalEvent(amhx::kEventPolicyListFailed, 0, 0);
    ret->errorText = policies.getErrorStr(rc);
    return amhx::kStatusFailed;
}
