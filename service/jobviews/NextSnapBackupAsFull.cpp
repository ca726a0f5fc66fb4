// Making the next snapshot backups of a policy's subclients full backups: not
// built yet. Callers get the failure status and the log names what is missing.
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"

int ArchiveManagerHX::forceNextSnapBackupAsFullByArchGroup(unsigned long) {
    log().Error("ArMgrHX::forceNextSnapBackupAsFullByArchGroup", "forceNextSnapBackupAsFullByArchGroup is not built yet");
    return amhx::kStatusDatabaseError;
}
