// The default backup copy (snap-to-tape) schedule of a storage policy, and
// operations on schedule tasks through the job manager, as in-process entry
// points on the service object. Both log to the object's own log, also while a
// request is served.
#include "frame/ArchiveManagerHX.h"
#include "retention/materialize/DefaultBackupCopySchedule.h"

int ArchiveManagerHX::GetDefaultSnapToTapeScheduleStatus(int archGroupId, int& taskId, bool& enabled,
                                                         bool& isPlanAssociated, DBtran* tran) {
    return amhx::retention::defaultSnapToTapeScheduleStatus(m_event, archGroupId, taskId, enabled, isPlanAssociated, tran);
}

int ArchiveManagerHX::PerformOpOnSchedule(int taskId, int op) {
    const int rc = amhx::retention::performOpOnSchedule(m_event, taskId, op);
    if (rc != 0) setErrorCode(amhx::retention::kScheduleOpFailed);
    return rc;
}
