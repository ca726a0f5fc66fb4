// Bodies of the procedures that change which snapshot jobs of a storage
// policy are picked for the deferred catalog, by a list of jobs
// (archDeferredCatalogPickJobs, archDeferredCatalogUnpickJobs, which also
// withdraws the jobs) or by start time (archDeferredCatalogUnpickByTime, which
// leaves them to be picked again). A job waiting for its catalog has
// catalogStatus 101 (not picked), 102 (picked) or 103 (being catalogued);
// withdrawn jobs (disabled bit 1) are never picked.
//
// The job list is the document <r><h jobId="..." quadrelId="..." />...</r>.
// Each body yields retVal 0.
#include "catalog/bodies/rows/XmlNumberRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// ?1 storage policy, ?2 job id, ?3 deployment.
constexpr const char* kPickSql =
    "UPDATE JMJobSnapDeferredCatalogStats SET catalogStatus = 102 WHERE jobId = ?2 AND quadrelId = ?3"
    " AND archGrpId = ?1 AND catalogStatus = 101 AND (disabled & 1) = 0";
// An unpicked job is withdrawn as well, so that the next picking pass does
// not pick it again. ?1 storage policy, ?2 job id, ?3 deployment, ?4 reason,
// ?5 flags added.
constexpr const char* kUnpickSql =
    "UPDATE JMJobSnapDeferredCatalogStats SET catalogStatus = 101, disabled = (disabled | 1), unPickReason = ?4,"
    " flags = (flags | ?5) WHERE jobId = ?2 AND quadrelId = ?3 AND archGrpId = ?1"
    " AND catalogStatus IN (101, 102, 103) AND (disabled & 1) = 0";
// ?1 storage policy, ?2 time, ?3 reason.
constexpr const char* kUnpickByTimeSql =
    "UPDATE JMJobSnapDeferredCatalogStats SET catalogStatus = 101, unPickReason = ?3"
    " WHERE archGrpId = ?1 AND catalogStatus = 102 AND EXISTS (SELECT 1 FROM JMBkpStats B"
    " WHERE B.jobId = JMJobSnapDeferredCatalogStats.jobId AND B.quadrelId = JMJobSnapDeferredCatalogStats.quadrelId"
    " AND B.servStartDate >= ?2)";

int answer(ProcCall& call) {
    call.yield({DBValue(0LL)});
    return DB_OK;
}

// Runs sql once per listed job with (policy, job id, deployment, extra...).
int forEachJob(ProcCall& call, const char* sql, const DBRowValues& extra) {
    const auto jobs = readXmlNumberRows(call.textInput(1), "r", "h", {"jobId", "quadrelId"});
    if (!jobs) {
        call.setError(call.object() + ": the job list is not a list of job keys");
        return DB_BAD_CALL;
    }
    for (const auto& job : *jobs) {
        DBRowValues params{call.input(0), DBValue(job[0]), DBValue(job[1])};
        params.insert(params.end(), extra.begin(), extra.end());
        if (const int rc = call.exec(sql, params); rc != DB_OK && rc != DB_NO_DATA) return rc;
    }
    return answer(call);
}

int archDeferredCatalogPickJobsBody(ProcCall& call) { return forEachJob(call, kPickSql, {}); }

int archDeferredCatalogUnpickJobsBody(ProcCall& call) {
    return forEachJob(call, kUnpickSql, {call.input(2), call.input(3)});
}

int archDeferredCatalogUnpickByTimeBody(ProcCall& call) {
    const int rc = call.exec(kUnpickByTimeSql, {call.input(0), call.input(1), call.input(2)});
    return rc == DB_OK || rc == DB_NO_DATA ? answer(call) : rc;
}

const ProcRegistrar pick("archDeferredCatalogPickJobs", &archDeferredCatalogPickJobsBody, {kPickSql});
const ProcRegistrar unpick("archDeferredCatalogUnpickJobs", &archDeferredCatalogUnpickJobsBody, {kUnpickSql});
const ProcRegistrar unpickByTime("archDeferredCatalogUnpickByTime", &archDeferredCatalogUnpickByTimeBody,
                                 {kUnpickByTimeSql});

}  // namespace
}  // namespace archmgr::catalog
