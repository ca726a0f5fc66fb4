// Keeping a storage policy's default backup copy (snap-to-tape) schedule in
// step with its snapshot backup-copy property: an enabled property needs the
// schedule enabled, a disabled one disabled, and a policy without one gets
// it. Schedules of a policy associated with a plan are the plan's own and are
// left alone. Failures are logged and raised as events; they never undo the
// property's update.
#include <string>

#include "catalog/access/PolicyName.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "platform/jobs/EvTask.h"
#include "retention/materialize/AMMaterializeSnapshotProp.h"
#include "retention/materialize/DefaultBackupCopySchedule.h"

namespace {

constexpr const char* kUpdate = "AMMaterializeSnapshotProp::updateProp()";
constexpr int kEnable = 1;
constexpr int kDisable = 2;
constexpr int kDefaultScheduleKind = 1;
constexpr int kEventNotDisabled = 0x23000F2A;

}  // namespace

void AMMaterializeSnapshotProp::raiseScheduleEvent(const std::string& policyName, int event) {
    log << policyName.c_str();
    log.MajorEvent(event, 0, 0);
}

void AMMaterializeSnapshotProp::disableSchedule(int taskId, const std::string& policyName) {
    log.debug("%s: Disabling default snap to tape schedule [%d] as it is enabled", kUpdate, taskId);
    if (amhx::retention::performOpOnSchedule(log, taskId, kDisable) == 0) return;
    log.debug("%s: Error disabling snap to tape schedule for storage policy [%d]", kUpdate, prop.archGroupId);
    raiseScheduleEvent(policyName, kEventNotDisabled);
}

// The schedule is created on the transaction of the property's update, so
// that it comes and goes with the update.
void AMMaterializeSnapshotProp::keepScheduleInStep(DBtran* updateTran) {
    std::string policyName;
    amhx::policyNameById(log, prop.archGroupId, policyName, updateTran);
    log.debug("%s: Determining if default backup copy schedule is present on storage policy [%s]", kUpdate,
              policyName.c_str());
    int taskId = 0;
    bool enabled = false, planAssociated = false;
    const int rc = amhx::retention::defaultSnapToTapeScheduleStatus(log, prop.archGroupId, taskId, enabled, planAssociated,
                                                              updateTran);
    if (planAssociated) return;
    if (rc == 0) {
        if (taskId <= 0) return;
        if (!enabled && prop.enabled == 1) {
            log.debug("%s: Enabling default snap to tape schedule [%d] as it is disabled", kUpdate, taskId);
            if (amhx::retention::performOpOnSchedule(log, taskId, kEnable) == 0) return;
            log.debug("%s: Error enabling snap to tape schedule for storage policy [%d]", kUpdate, prop.archGroupId);
            raiseScheduleEvent(policyName, amhx::kEventScheduleNotEnabled);
        } else if (enabled && prop.enabled == 0) {
            disableSchedule(taskId, policyName);
        }
        return;
    }
    log.debug("%s: No Backup copy schedule found on storage policy [%d], creating one", kUpdate, prop.archGroupId);
    if (!EvTask::createDefaultSnapToTapeScheduleForSnapCopy(kDefaultScheduleKind, prop.archGroupId, policyName, "",
                                                            taskId, updateTran)) {
        log.debug("Error creating snap to tape schedule for storage policy [%s]", policyName.c_str());
        raiseScheduleEvent(policyName, amhx::kEventScheduleNotCreated);
    }
    if (prop.enabled == 0 && taskId > 0) disableSchedule(taskId, policyName);
}
