// Body of the procedure archDeferredCatalogPickByPolicy: the candidate full
// backups (level 1 or 64) of a storage policy for the deferred-catalog
// picking walk, started before the given time and not withdrawn. Per
// subclient they start at its newest picked job (r_selected 1), so that in
// ascending order a subclient's first row tells the walk which periods are
// covered already; subclients come one after the other, their jobs ascending
// by start time for mode 0 (first full) and descending for mode 1 (last full).
//
// Inputs: storage policy, time, mode. Output columns: r_appId, r_jobId,
// r_quadrelId, r_startDate, r_selected.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// ?1 storage policy, ?2 time.
#define CANDIDATES                                                                                               \
    "SELECT S.appId, S.jobId, S.quadrelId, B.servStartDate, CASE WHEN S.catalogStatus = 101 THEN 0 ELSE 1 END"  \
    " FROM JMJobSnapDeferredCatalogStats S JOIN JMBkpStats B ON B.jobId = S.jobId AND B.quadrelId = S.quadrelId" \
    " WHERE S.archGrpId = ?1 AND S.catalogStatus IN (101, 102, 103) AND (S.disabled & 1) = 0"                   \
    " AND B.bkpLevel IN (1, 64) AND B.servStartDate < ?2"                                                       \
    " AND B.servStartDate >= COALESCE((SELECT MAX(PB.servStartDate) FROM JMJobSnapDeferredCatalogStats P"       \
    " JOIN JMBkpStats PB ON PB.jobId = P.jobId AND PB.quadrelId = P.quadrelId"                                  \
    " WHERE P.archGrpId = ?1 AND P.appId = S.appId AND P.catalogStatus IN (102, 103) AND (P.disabled & 1) = 0"  \
    " AND PB.servStartDate < ?2), 0)"

constexpr const char* kAscendingSql = CANDIDATES " ORDER BY S.appId, B.servStartDate, S.jobId";
constexpr const char* kDescendingSql = CANDIDATES " ORDER BY S.appId, B.servStartDate DESC, S.jobId DESC";

#undef CANDIDATES

int archDeferredCatalogPickByPolicyBody(ProcCall& call) {
    return call.yieldQuery(call.intInput(2) != 0 ? kDescendingSql : kAscendingSql, {call.input(0), call.input(1)});
}

const ProcRegistrar registrar("archDeferredCatalogPickByPolicy", &archDeferredCatalogPickByPolicyBody,
                              {kAscendingSql, kDescendingSql});

}  // namespace
}  // namespace archmgr::catalog
