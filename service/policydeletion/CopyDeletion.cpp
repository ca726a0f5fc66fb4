// The deletion of one copy of a storage policy, on the caller's transaction
// or on none. When the copy was the policy's default snapshot copy, the next
// snapshot backups of the policy's subclients become full backups and the
// policy's default snap-to-tape schedule goes, unless a plan owns it.
#include <string>

#include "catalog/values/SnapCopyAnswers.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/policydeletion/DeletionRecords.h"
#include "service/policydeletion/GroupCopyDeletion.h"

namespace {

constexpr const char* kTag = "ArMgrHX::deleteCopy";
using archmgr::catalog::values::kNoSnapCopy;
constexpr int kDeleteTask = 3;
constexpr int kEventSnapToTapeScheduleNotDeleted = 0x23000F29;

// The follow-up of deleting the policy's default snapshot copy: next snapshot
// backups full, the default snap-to-tape schedule deleted unless a plan owns it.
int afterDefaultSnapCopyDeleted(ArchiveManagerHX& hx, int archGroupId, DBtran* tran) {
    if (hx.forceNextSnapBackupAsFullByArchGroup(static_cast<unsigned long>(archGroupId)) != 0)
        hx.log().Debug(kTag, "Failed to make next backup as full for subclients using storage policy id [%d]",
                       archGroupId);
    std::string policyName;
    hx.getArchGroupNameById(policyName, archGroupId, tran);
    hx.log().Debug(kTag, "Determining if default backup copy schedule is present on storage policy [%s]",
                   policyName.c_str());

    int taskId = 0;
    bool enabled = false;
    bool planAssociated = false;
    const int rc = hx.GetDefaultSnapToTapeScheduleStatus(archGroupId, taskId, enabled, planAssociated, tran);
    if (rc == zk::db::DB_NO_DATA) {
        hx.log().Debug(kTag, "No default snap to tape schedule found for storage policy [%d]", archGroupId);
        return 0;
    }
    if (rc != 0 || planAssociated) return rc;
    hx.log().Debug(kTag, "Deleting default snap to tape schedule [%d]", taskId);
    const int deleted = hx.PerformOpOnSchedule(taskId, kDeleteTask);
    if (deleted != 0) {
        hx.log().Debug(kTag, "Error deleting snap to tape schedule for storage policy [%d]", archGroupId);
        hx.events() << policyName.c_str();
        hx.events().MajorEvent(kEventSnapToTapeScheduleNotDeleted, 0, 0);
    }
    return deleted;
}

}  // namespace

int ArchiveManagerHX::deleteCopy(DeleteArchGroupCopyArgs_t* args, DeleteArchGroupCopyRet_t* ret) {
    int snapCopyId = 0;
    if (int rc = getDefaultSnapCopy(args->archGroupId, snapCopyId); rc != 0 && rc != kNoSnapCopy)
        log().Debug(kTag, "Failed to check if copy is defaulSnapCopy");

    amhx::policydeletion::GroupCopyDeletion deletion(args->tran);
    if (int rc = deletion.run(args->archGroupId, args->archCopyId, 0); rc != zk::db::DB_OK) {
        log().Debug(kTag, "Failed to delete Copy [%d] with error [%d]: %s", args->archCopyId, rc,
                    deletion.errorText(rc));
        return amhx::kStatusFailed;
    }
    const int result = deletion.outcome(log(), kTag, "Copy", args->archCopyId, ret);
    if (result != 0 || snapCopyId <= 0 || snapCopyId != args->archCopyId) return result;
    return afterDefaultSnapCopyDeleted(*this, args->archGroupId, args->tran);
}
