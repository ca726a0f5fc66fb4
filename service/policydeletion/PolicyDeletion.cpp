// The deletion check and the deletion of a storage policy are not built yet:
// callers get the failure status and the log names what is missing.
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "service/policydeletion/DeletionRecords.h"

int ArchiveManagerHX::canDeletePolicyOrCopy(DeleteArchGroupCopyArgs_t*, DeleteArchGroupCopyRet_t*) {
    log().Error("ArMgrHX::canDeletePolicyOrCopy", "canDeletePolicyOrCopy is not built yet");
    return amhx::kStatusDatabaseError;
}

int ArchiveManagerHX::deletePolicy(DeleteArchGroupCopyArgs_t*, DeleteArchGroupCopyRet_t*, unsigned long) {
    log().Error("ArMgrHX::deletePolicy", "deletePolicy is not built yet");
    return amhx::kStatusDatabaseError;
}
