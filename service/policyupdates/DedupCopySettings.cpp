// Configuring a copy's dedup store is not built yet: callers get the failure
// status and the log names what is missing.
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "service/policyupdates/DedupCopyRecords.h"

int ArchiveManagerHX::setDedupCopy(SetDedupCopyArgs_t*, SetDedupCopyRet_t*) {
    log().Error("ArchiveManagerHX::setDedupCopy", "setDedupCopy is not built yet");
    return amhx::kStatusDatabaseError;
}
