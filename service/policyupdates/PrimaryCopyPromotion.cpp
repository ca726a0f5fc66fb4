// Promoting a copy to primary copy is not built yet: callers get the failure
// status and the log names what is missing.
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "service/policyupdates/PrimaryCopyRecords.h"

int ArchiveManagerHX::setPrimaryCopy(SetPrimaryCopyArgs_t*, SetPrimaryCopyRet_t*) {
    log().Error("ArchiveManagerHX::setPrimaryCopy", "setPrimaryCopy is not built yet");
    return amhx::kStatusDatabaseError;
}
