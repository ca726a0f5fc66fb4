// Body of the procedure archMaterializeSnapshotPickByPolicy: the full snapshot
// backups of the storage policy's own subclients (its foreign ones left out)
// from which the picker chooses the ones to copy, the rows of a subclient
// together (by subclient id). For each subclient: its newest full backup
// already chosen or copied (materializationStatus 100 to 103) with r_selected
// 1, and the full backups that wait to be chosen (104, not withdrawn) started
// after it and before the time, with r_selected 0. Oldest first (lastFull 0),
// or newest first (1), so in the first mode the chosen job leads its
// subclient's rows (in the second only when nothing newer waits).
//
// Inputs: storage policy, time, lastFull. Output: r_appId, r_jobId,
// r_quadrelId, r_startDate, r_selected.
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// The policy's own subclients: its foreign ones are picked on their own.
constexpr const char* kSubclientsSql =
    "SELECT id FROM APP_Application WHERE dataArchGrpID = ? AND id NOT IN (SELECT componentNameId FROM"
    " APP_SubclientProp WHERE attrName = 'EDC Foreign Subclient' AND attrVal = '1' AND modified = 0) ORDER BY id";
// ?1 subclient.
constexpr const char* kLastChosenSql =
    "SELECT S.appId, S.jobId, S.quadrelId, B.servStartDate, 1 FROM JMJobSnapshotStats S"
    " JOIN JMBkpStats B ON B.jobId = S.jobId AND B.quadrelId = S.quadrelId"
    " WHERE S.appId = ?1 AND S.materializationStatus IN (100, 101, 102, 103) AND B.bkpLevel = 1"
    " ORDER BY B.servStartDate DESC LIMIT 1";
// ?1 subclient, ?2 after, ?3 before.
#define WAITING_SQL(order)                                                                              \
    "SELECT S.appId, S.jobId, S.quadrelId, B.servStartDate, 0 FROM JMJobSnapshotStats S"                \
    " JOIN JMBkpStats B ON B.jobId = S.jobId AND B.quadrelId = S.quadrelId"                             \
    " WHERE S.appId = ?1 AND S.materializationStatus = 104 AND (S.disabled & 1) = 0 AND B.bkpLevel = 1" \
    " AND B.servStartDate > ?2 AND B.servStartDate < ?3 ORDER BY B.servStartDate " order ", S.jobId " order
constexpr const char* kOldestFirstSql = WAITING_SQL("ASC");
constexpr const char* kNewestFirstSql = WAITING_SQL("DESC");
#undef WAITING_SQL

// The rows of one subclient, in the order the walk reads them.
int subclientRows(ProcCall& call, const DBValue& appId, bool newestFirst, std::vector<DBRowValues>& out) {
    DBRowValues chosen;
    int rc = call.queryOne(kLastChosenSql, {appId}, chosen);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    const bool hasChosen = rc == DB_OK;
    const DBValue after = hasChosen ? chosen[3] : DBValue{-1LL};
    std::vector<DBRowValues> waiting;
    rc = call.query(newestFirst ? kNewestFirstSql : kOldestFirstSql, {appId, after, call.input(1)}, waiting);
    if (rc != DB_OK) return rc;
    if (hasChosen && !newestFirst) out.push_back(std::move(chosen));
    for (auto& row : waiting) out.push_back(std::move(row));
    if (hasChosen && newestFirst && waiting.empty()) out.push_back(std::move(chosen));
    return DB_OK;
}

int archMaterializeSnapshotPickByPolicyBody(ProcCall& call) {
    std::vector<DBRowValues> subclients;
    int rc = call.query(kSubclientsSql, {call.input(0)}, subclients);
    if (rc != DB_OK) return rc;
    const bool newestFirst = call.intInput(2) != 0;
    std::vector<DBRowValues> rows;
    for (const auto& subclient : subclients)
        if ((rc = subclientRows(call, subclient[0], newestFirst, rows)) != DB_OK) return rc;
    for (auto& row : rows) call.yield(std::move(row));
    return DB_OK;
}

const ProcRegistrar registrar("archMaterializeSnapshotPickByPolicy", &archMaterializeSnapshotPickByPolicyBody,
                              {kSubclientsSql, kLastChosenSql, kOldestFirstSql, kNewestFirstSql});

}  // namespace
}  // namespace archmgr::catalog
