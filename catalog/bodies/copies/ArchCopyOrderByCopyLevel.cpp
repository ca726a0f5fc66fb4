// Body of the cursor archCopyOrderByCopyLevel: the secondary copies of a
// storage policy (every policy for an input of 1 or less) in copy-level order,
// so that each copy comes after the copy it copies from.
//
// Primary copies are left out; a copy that copies from a primary copy counts
// as copying from it directly (source 0). A copy whose source copy is gone is
// dropped, and in turn the copies that copy from it. A copy flagged 0x80000
// stands on its own (level 0) whatever its source. Levels then spread from the
// level-0 copies one step at a time; when copies are still without a level
// after as many steps as there are copies, their sources form a cycle and the
// cursor answers one row with copyId -1. Otherwise the rows come by policy,
// level, and longer selection period first.
//
// The work table lives on the connection and is emptied before and after the
// work rather than dropped, so a close leaves the connection's schema as it was.
#include <utility>
#include <vector>

#include "Db/Cursor/archCopyOrderByCopyLevel.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace col = zkfam::ArchCopyOrderByCopyLevel_col;

constexpr long long kCircularDependency = -1;

constexpr const char* kCreateSql =
    "CREATE TEMP TABLE IF NOT EXISTS CopyLevelOrder (copyId INTEGER, archGroupId INTEGER, flags INTEGER,"
    " isActive INTEGER, type INTEGER, startTime INTEGER, calendarId INTEGER, sourceCopyId INTEGER,"
    " deleyedDays INTEGER, copyLevel INTEGER, selectionType INTEGER, startPeriod INTEGER, nextPeriod INTEGER)";
constexpr const char* kEmptySql = "DELETE FROM temp.CopyLevelOrder";
constexpr const char* kFillSql =
    "INSERT INTO temp.CopyLevelOrder SELECT id, archGroupId, flags, isActive, type, startTime, calendarId,"
    " sourceCopyId, delayedDays, -1, -1, -1, -1 FROM archGroupCopy"
    " WHERE (? <= 1 OR archGroupId = ?) AND id NOT IN (SELECT defaultCopy FROM archGroup)";
constexpr const char* kFromPrimarySql =
    "UPDATE temp.CopyLevelOrder SET sourceCopyId = 0"
    " WHERE sourceCopyId IN (SELECT defaultCopy FROM archGroup) AND (flags & 524288) = 0";
constexpr const char* kDropOrphansSql =
    "DELETE FROM temp.CopyLevelOrder WHERE sourceCopyId > 0 AND (flags & 524288) = 0"
    " AND sourceCopyId NOT IN (SELECT copyId FROM temp.CopyLevelOrder)";
constexpr const char* kLevelZeroSql =
    "UPDATE temp.CopyLevelOrder SET copyLevel = 0 WHERE sourceCopyId = 0 OR (flags & 524288) <> 0";
constexpr const char* kCountSql = "SELECT COUNT(*) FROM temp.CopyLevelOrder";
constexpr const char* kUnleveledSql = "SELECT COUNT(*) FROM temp.CopyLevelOrder WHERE copyLevel = -1";
constexpr const char* kNextLevelSql =
    "UPDATE temp.CopyLevelOrder SET copyLevel = ? WHERE copyLevel = -1"
    " AND sourceCopyId IN (SELECT copyId FROM temp.CopyLevelOrder WHERE copyLevel = ?)";
constexpr const char* kFirstRowSql =
    "SELECT copyId, archGroupId, flags, isActive, type, startTime, calendarId, sourceCopyId, deleyedDays,"
    " copyLevel, selectionType, startPeriod, nextPeriod FROM temp.CopyLevelOrder ORDER BY rowid LIMIT 1";
constexpr const char* kSelectionSql =
    "UPDATE temp.CopyLevelOrder SET (selectionType, startPeriod, nextPeriod) ="
    " (SELECT S.type, S.startPeriod, S.nextPeriod FROM archSelectiveCopy S WHERE S.copyId = CopyLevelOrder.copyId)"
    " WHERE copyId IN (SELECT copyId FROM archSelectiveCopy)";
constexpr const char* kOrderedSql =
    "SELECT copyId, archGroupId, flags, isActive, type, startTime, calendarId, sourceCopyId, deleyedDays,"
    " copyLevel, selectionType, startPeriod, nextPeriod FROM temp.CopyLevelOrder"
    " ORDER BY archGroupId, copyLevel, nextPeriod - startPeriod DESC, copyId";

int count(ProcCall& call, const char* sql, long long& value) {
    DBRowValues row;
    const int rc = call.queryOne(sql, {}, row);
    if (rc == DB_OK) value = asInt64(row[0]);
    return rc;
}

int dropOrphanChains(ProcCall& call) {
    do {
        if (const int rc = call.exec(kDropOrphansSql); rc != DB_OK) return rc;
    } while (call.changes() > 0);
    return DB_OK;
}

// Spreads the levels; cycle is set when copies remain without one.
int assignLevels(ProcCall& call, bool& cycle) {
    if (const int rc = call.exec(kLevelZeroSql); rc != DB_OK) return rc;
    long long copies = 0;
    if (const int rc = count(call, kCountSql, copies); rc != DB_OK) return rc;
    const long long bound = copies + 1;
    long long level = 0;
    for (;;) {
        long long unleveled = 0;
        if (const int rc = count(call, kUnleveledSql, unleveled); rc != DB_OK) return rc;
        if (unleveled == 0 || level >= bound) break;
        if (const int rc = call.exec(kNextLevelSql, {level + 1, level}); rc != DB_OK) return rc;
        ++level;
    }
    cycle = level >= bound;
    return DB_OK;
}

int yieldOrder(ProcCall& call, bool cycle) {
    std::vector<DBRowValues> rows;
    if (cycle) {
        DBRowValues row;
        if (const int rc = call.queryOne(kFirstRowSql, {}, row); rc != DB_OK) return rc;
        row[col::copyId] = kCircularDependency;
        call.yield(std::move(row));
        return DB_OK;
    }
    if (const int rc = call.exec(kSelectionSql); rc != DB_OK) return rc;
    if (const int rc = call.query(kOrderedSql, {}, rows); rc != DB_OK) return rc;
    for (DBRowValues& row : rows) call.yield(std::move(row));
    return DB_OK;
}

int orderCopies(ProcCall& call) {
    const DBValue& policy = call.input(0);
    if (const int rc = call.exec(kFillSql, {policy, policy}); rc != DB_OK) return rc;
    if (const int rc = call.exec(kFromPrimarySql); rc != DB_OK) return rc;
    if (const int rc = dropOrphanChains(call); rc != DB_OK) return rc;
    bool cycle = false;
    if (const int rc = assignLevels(call, cycle); rc != DB_OK) return rc;
    return yieldOrder(call, cycle);
}

// Input: storage policy id. Output: the cursor's thirteen columns.
int archCopyOrderByCopyLevelBody(ProcCall& call) {
    int rc = call.exec(kCreateSql);
    if (rc == DB_OK) rc = call.exec(kEmptySql);
    if (rc == DB_OK) rc = orderCopies(call);
    const int emptied = call.exec(kEmptySql);
    return rc != DB_OK ? rc : emptied;
}

const ProcRegistrar registrar("archCopyOrderByCopyLevel", &archCopyOrderByCopyLevelBody,
                              {kCreateSql, kEmptySql, kFillSql, kFromPrimarySql, kDropOrphansSql, kLevelZeroSql,
                               kCountSql, kUnleveledSql, kNextLevelSql, kFirstRowSql, kSelectionSql, kOrderedSql});

}  // namespace
}  // namespace archmgr::catalog
