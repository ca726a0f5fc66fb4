// Taking a subclient's snapshot jobs that wait for deferred catalog on a
// storage policy out of it, on the caller's transaction.
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "retention/deferredcatalog/AMDeferredCatalogProp.h"

// Looks up the waiting jobs first and hands the whole list to AMDeferredCatalogProp, with the
// caller's unpick code and option unchanged. The first non-zero code from either step is returned
// as it came.
int ArchiveManagerHX::disablePendingSnapsForCatalog(int appId, int archGroupId, bool& hasPending, int unpickCode,
                                                    int unpickOption, DBtran* tran) {
    constexpr const char* kTag = "ArchiveManagerHX::disablePendingSnapsForCatalog";
    std::vector<ArchiveJobId_t> jobs;
    // Only the unpicking below receives tran; this lookup is not given it.
    int rc = hasJobsPendingSnapCatalog(appId, archGroupId, hasPending, jobs);
    if (rc != 0) {
        log().Error(kTag,
                    "Failed to find if there are pending snaps for catalog due to error [%d] returned from "
                    "hasJobsPendingSnapCatalog for appId [%d] archGroupId [%d]",
                    rc, appId, archGroupId);
        return rc;
    }
    // Nothing waiting counts as success. hasPending keeps the lookup's answer, so it is still true
    // after the jobs have been unpicked.
    if (!hasPending) return 0;
    rc = AMDeferredCatalogProp(nullptr).unpickJobs(archGroupId, jobs, unpickCode, unpickOption, tran);
    if (rc != 0)
        log().Error(kTag,
                    "Failed to disable pending snaps for catalog due to error[%d] returned from "
                    "hasJobsPendingSnapCatalog for appId [%d] archGroupId [%d]",
                    rc, appId, archGroupId);
    return rc;
}
