// Body of the cursor ArchAdjustNewSnapshotCopyPrecendence: the first snapshot
// copy of a policy takes the precedence of the policy's first synchronous copy,
// and every synchronous and selective copy moves one place down. The policy's
// first snapshot copy also becomes its default snapshot copy, and incremental
// snapshots then count as fulls. Input: the new copy's id. Output: errorCode
// (0, or 100 no such copy, 102 not a snapshot copy, 103 the policy has no
// synchronous copy, 104 the copies could not be moved) and newPrecidence.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kCopySql = "SELECT archGroupId, isSnapCopy FROM archGroupCopy WHERE id = ?";
constexpr const char* kFirstSynchronousSql = "SELECT MIN(copy) FROM archGroupCopy WHERE archGroupId = ? AND type = 1";
constexpr const char* kMoveDownSql =
    "UPDATE archGroupCopy SET copy = copy + 1 WHERE archGroupId = ? AND type IN (1, 2)";
constexpr const char* kTakePrecedenceSql = "UPDATE archGroupCopy SET copy = ? WHERE id = ?";
// The flag is set, never added: a policy whose earlier snapshot copy was
// deleted has it already.
constexpr const char* kDefaultSnapCopySql =
    "UPDATE archGroup SET defaultSnapCopy = ?2, flags = flags | 32768 WHERE id = ?1 AND NOT EXISTS (SELECT 1 FROM "
    "archGroupCopy WHERE archGroupId = ?1 AND isSnapCopy = 1 AND id <> ?2)";

constexpr int kNoSuchCopy = 100, kNotSnapCopy = 102, kNoSynchronousCopy = 103, kMoveFailed = 104;

int finish(ProcCall& call, int errorCode, long long precedence = 0) {
    call.yield({DBValue(static_cast<long long>(errorCode)), DBValue(precedence)});
    return DB_OK;
}

int adjustPrecedenceBody(ProcCall& call) {
    const DBValue copyId = call.input(0);
    DBRowValues copy;
    int rc = call.queryOne(kCopySql, {copyId}, copy);
    if (rc == DB_NO_DATA) return finish(call, kNoSuchCopy);
    if (rc != DB_OK) return rc;
    if (asInt64(copy[1]) != 1) return finish(call, kNotSnapCopy);
    const DBValue policyId = copy[0];
    DBRowValues first;
    if ((rc = call.queryOne(kFirstSynchronousSql, {policyId}, first)) != DB_OK) return rc;
    if (isNull(first[0])) return finish(call, kNoSynchronousCopy);
    const long long firstSynchronous = asInt64(first[0]);
    if (call.exec(kMoveDownSql, {policyId}) != DB_OK) return finish(call, kMoveFailed);
    if ((rc = call.exec(kTakePrecedenceSql, {DBValue(firstSynchronous), copyId})) != DB_OK) return rc;
    if ((rc = call.exec(kDefaultSnapCopySql, {policyId, copyId})) != DB_OK) return rc;
    return finish(call, 0, firstSynchronous);
}

const ProcRegistrar registrar("ArchAdjustNewSnapshotCopyPrecendence", &adjustPrecedenceBody,
                              {kCopySql, kFirstSynchronousSql, kMoveDownSql, kTakePrecedenceSql, kDefaultSnapCopySql});

}  // namespace
}  // namespace archmgr::catalog
