// The snapshot jobs of a subclient that still wait for their deferred catalog:
// statuses 101 to 103, not withdrawn (disabled bit 1), on one storage policy
// or on any (0).
#include "Db/Tbl/JMJobSnapDeferredCatalogStats.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"

int ArchiveManagerHX::hasJobsPendingSnapCatalog(int appId, int archGroupId, bool& hasPending,
                                                std::vector<ArchiveJobId_t>& jobs) {
    JMJobSnapDeferredCatalogStats stats(nullptr);
    stats.setIsolationType(amhx::kIsolationNoTran);
    stats.setWhere("((archGrpId = %d) OR (%d = 0))  AND appId = %d AND catalogStatus IN (101, 102, 103)"
                   " AND (disabled & 1) = 0",
                   archGroupId, archGroupId, appId);
    int state = 0;
    int rc;
    while ((rc = getNextRow(stats, &state, -1, 0)) == zk::db::DB_OK) {
        ArchiveJobId_t& job = jobs.emplace_back();
        job.quadrelId = stats.getDataPtr()->quadrelId;
        job.jobId = stats.getDataPtr()->jobId;
    }
    if (rc != zk::db::DB_NO_DATA) {
        log().Debug("ArMgrHX::hasJobsPendingSnapCatalog", "Error JMJobSnapDeferredCatalogStats: [%d/%s]", rc,
                    stats.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    hasPending = !jobs.empty();
    return amhx::kStatusSuccess;
}
