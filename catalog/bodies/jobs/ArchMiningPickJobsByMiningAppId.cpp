// Body of the procedure archMiningPickJobsByMiningAppId: the full backups
// from which the mining picker chooses the ones a mining subclient is to
// process. The candidates are the full backups (levels 1 and 64) of the other
// subclients of the mining subclient's storage policy, the rows of a
// subclient together (by subclient id). For each subclient: the job picked
// last for the mining subclient with r_selected 1, then the full backups
// started after it with r_selected 0, oldest first (lastFull 0) or newest
// first (1).
//
// Inputs: mining subclient, today (not used: the walk places every job in its
// period), lastFull. Output: r_jobId, r_quadrelId, r_appId, r_startDate,
// r_miningArchGrpId, r_selected.
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kPolicySql = "SELECT dataArchGrpID FROM APP_Application WHERE id = ?";
// ?1 storage policy: its subclients other than mining ones.
constexpr const char* kSubclientsSql =
    "SELECT id FROM APP_Application WHERE dataArchGrpID = ?1 AND (subclientStatus & 524288) = 0 ORDER BY id";
// ?1 mining subclient, ?2 subclient, ?3 storage policy.
constexpr const char* kLastPickedSql =
    "SELECT jobId, quadrelId, appId, startDate, ?3, 1 FROM archMiningPickedJobs"
    " WHERE miningAppId = ?1 AND appId = ?2 ORDER BY startDate DESC, jobId DESC LIMIT 1";
// ?1 subclient, ?2 after, ?3 storage policy.
#define FULLS_SQL(order)                                                                                   \
    "SELECT jobId, quadrelId, appId, servStartDate, ?3, 0 FROM JMBkpStats"                                \
    " WHERE appId = ?1 AND servStartDate > ?2 AND bkpLevel IN (1, 64) ORDER BY servStartDate " order ", jobId " order
constexpr const char* kOldestFirstSql = FULLS_SQL("ASC");
constexpr const char* kNewestFirstSql = FULLS_SQL("DESC");
#undef FULLS_SQL

// The rows of one subclient, in the order the walk reads them.
int subclientRows(ProcCall& call, const DBValue& appId, const DBValue& policy, std::vector<DBRowValues>& out) {
    DBRowValues picked;
    int rc = call.queryOne(kLastPickedSql, {call.input(0), appId, policy}, picked);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    const bool hasPicked = rc == DB_OK;
    const DBValue after = hasPicked ? picked[3] : DBValue{-1LL};
    if (hasPicked) out.push_back(std::move(picked));
    std::vector<DBRowValues> fulls;
    rc = call.query(call.intInput(2) != 0 ? kNewestFirstSql : kOldestFirstSql, {appId, after, policy}, fulls);
    if (rc != DB_OK) return rc;
    for (auto& row : fulls) out.push_back(std::move(row));
    return DB_OK;
}

int archMiningPickJobsByMiningAppIdBody(ProcCall& call) {
    DBRowValues policy;
    int rc = call.queryOne(kPolicySql, {call.input(0)}, policy);
    if (rc == DB_NO_DATA) return DB_OK;
    if (rc != DB_OK) return rc;
    std::vector<DBRowValues> subclients;
    if ((rc = call.query(kSubclientsSql, {policy[0]}, subclients)) != DB_OK) return rc;
    std::vector<DBRowValues> rows;
    for (const auto& subclient : subclients)
        if ((rc = subclientRows(call, subclient[0], policy[0], rows)) != DB_OK) return rc;
    for (auto& row : rows) call.yield(std::move(row));
    return DB_OK;
}

const ProcRegistrar registrar("archMiningPickJobsByMiningAppId", &archMiningPickJobsByMiningAppIdBody,
                              {kPolicySql, kSubclientsSql, kLastPickedSql, kOldestFirstSql, kNewestFirstSql});

}  // namespace
}  // namespace archmgr::catalog
