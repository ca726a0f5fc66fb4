// Listing a subclient's snapshot jobs still waiting for their deferred
// catalog: not built yet. Callers get the failure status and the log names
// what is missing.
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"

int ArchiveManagerHX::hasJobsPendingSnapCatalog(int, int, bool&, std::vector<ArchiveJobId_t>&) {
    log().Error("ArMgrHX::hasJobsPendingSnapCatalog", "hasJobsPendingSnapCatalog is not built yet");
    return amhx::kStatusDatabaseError;
}
