// Whether a subclient's snapshot jobs still wait for their backup copy: not
// built yet. Callers get the failure status and the log names what is missing.
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"

int ArchiveManagerHX::hasJobsPendingMaterialize(int, int, int&, int) {
    log().Error("ArMgrHX::hasJobsPendingMaterialize", "hasJobsPendingMaterialize is not built yet");
    return amhx::kStatusDatabaseError;
}
