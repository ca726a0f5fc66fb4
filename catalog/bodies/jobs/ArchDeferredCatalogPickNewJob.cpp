// Body of the procedure archDeferredCatalogPickNewJob: a finished snapshot
// job offered to the deferred catalog. A waiting full backup (level 1 or 64)
// of the local deployment is picked at once when its policy's enabled
// property picks the first full backup of each period, the job started in
// the current period, and its subclient has no job of that period picked yet.
// Later fulls of the period, and policies that pick the last full, wait for
// the picking pass.
//
// Inputs: job id, subclient, application type, job start time, backup level,
// full-cycle number, current time (the last four but the level and start are
// not needed for the decision). Output: retVal 0.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// ?1 job id, ?2 subclient, ?3 start time, ?4 backup level.
constexpr const char* kPickFirstSql =
    "UPDATE JMJobSnapDeferredCatalogStats SET catalogStatus = 102"
    " WHERE jobId = ?1 AND quadrelId = 2 AND appId = ?2 AND catalogStatus = 101 AND (disabled & 1) = 0"
    " AND ?4 IN (1, 64)"
    " AND EXISTS (SELECT 1 FROM ArchDeferredCatalogProp P WHERE P.archGroupId = JMJobSnapDeferredCatalogStats.archGrpId"
    " AND P.enabled = 1 AND (P.flags & 4096) = 0 AND P.type IN (2, 3, 4, 6, 10)"
    " AND P.currPeriodBegin <= ?3 AND ?3 < P.currPeriodEnd)"
    " AND NOT EXISTS (SELECT 1 FROM JMJobSnapDeferredCatalogStats O"
    " JOIN JMBkpStats B ON B.jobId = O.jobId AND B.quadrelId = O.quadrelId"
    " JOIN ArchDeferredCatalogProp P ON P.archGroupId = O.archGrpId"
    " WHERE O.appId = ?2 AND O.archGrpId = JMJobSnapDeferredCatalogStats.archGrpId AND O.catalogStatus IN (102, 103)"
    " AND B.servStartDate >= P.currPeriodBegin AND B.servStartDate < P.currPeriodEnd)";

enum Input { kJobId, kAppId, kAppType, kStartDate, kBackupLevel };

int archDeferredCatalogPickNewJobBody(ProcCall& call) {
    const int rc = call.exec(kPickFirstSql, {call.input(kJobId), call.input(kAppId), call.input(kStartDate),
                                             call.input(kBackupLevel)});
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    call.yield({DBValue(0LL)});
    return DB_OK;
}

const ProcRegistrar registrar("archDeferredCatalogPickNewJob", &archDeferredCatalogPickNewJobBody, {kPickFirstSql});

}  // namespace
}  // namespace archmgr::catalog
