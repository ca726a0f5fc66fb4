// Bodies that change copy associations one by one: archCopyToAppDelete, which
// removes a client-side entity from every copy's associations, and
// archCopyToAppModify, which adds or removes one association of a copy.
#include <string>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// Inputs: clientId, appTypeId, instanceId, backupSetId, subClientId. Every id
// above 0 must match, so removing a client removes all its types, instances,
// backup sets and subclients, while removing a subclient leaves an association
// with its whole client in place. A call that names no entity removes nothing.
// Output: retVal, the number of associations removed.
constexpr const char* kDeleteEntitySql =
    "DELETE FROM archCopyToApp WHERE (?1 <= 0 OR clientId = ?1) AND (?2 <= 0 OR appTypeId = ?2)"
    " AND (?3 <= 0 OR instanceId = ?3) AND (?4 <= 0 OR backupSetId = ?4) AND (?5 <= 0 OR subClientId = ?5)";

int deleteBody(ProcCall& call) {
    bool namesEntity = false;
    for (size_t i = 0; i < 5; ++i) namesEntity = namesEntity || call.intInput(i) > 0;
    long long removed = 0;
    if (namesEntity) {
        const DBRowValues ids(call.inputs().begin(), call.inputs().begin() + 5);
        if (const int rc = call.exec(kDeleteEntitySql, ids); rc != DB_OK) return rc;
        removed = call.changes();
    }
    call.yield({DBValue(removed)});
    return DB_OK;
}

// Inputs: copy, operation (1 add the association as included, 2 remove it),
// clientGroupId, clientId, appTypeId, instanceId, backupSetId, subClientId,
// assocType. Output: o_retString and o_retVal: 0 the associations changed;
// 1 the association is there already, 2 there is no such association (nothing
// changed, the caller goes on); 5 the copy does not exist or the operation is
// unknown, which holds for every other association of the caller's list too,
// so the caller stops.
enum ModifyInput { kCopy, kOperation, kFirstField };
enum Operation : long long { kAdd = 1, kRemove = 2 };
enum ModifyResult : long long { kChanged = 0, kAlreadyThere = 1, kNotThere = 2, kStop = 5 };

constexpr const char* kCopyExistsSql = "SELECT 1 FROM archGroupCopy WHERE id = ?";
constexpr const char* kFindSql =
    "SELECT 1 FROM archCopyToApp WHERE copyId = ? AND clientGroupId = ? AND clientId = ? AND appTypeId = ?"
    " AND instanceId = ? AND backupSetId = ? AND subClientId = ? AND assocType = ?";
constexpr const char* kAddSql =
    "INSERT INTO archCopyToApp (copyId, clientGroupId, clientId, appTypeId, instanceId, backupSetId, subClientId,"
    " assocType, exclude) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)";
constexpr const char* kRemoveSql =
    "DELETE FROM archCopyToApp WHERE copyId = ? AND clientGroupId = ? AND clientId = ? AND appTypeId = ?"
    " AND instanceId = ? AND backupSetId = ? AND subClientId = ? AND assocType = ?";

int answer(ProcCall& call, ModifyResult result, const std::string& text) {
    call.yield({DBValue(text), DBValue(static_cast<long long>(result))});
    return DB_OK;
}

int modifyBody(ProcCall& call) {
    DBRowValues association{call.input(kCopy)};
    association.insert(association.end(), call.inputs().begin() + kFirstField, call.inputs().end());
    DBRowValues found;
    int rc = call.queryOne(kCopyExistsSql, {call.input(kCopy)}, found);
    if (rc == DB_NO_DATA)
        return answer(call, kStop, "Copy [" + std::to_string(call.intInput(kCopy)) + "] does not exist");
    if (rc != DB_OK) return rc;
    const long long operation = call.intInput(kOperation);
    if (operation != kAdd && operation != kRemove)
        return answer(call, kStop, "Unknown association operation [" + std::to_string(operation) + "]");
    if ((rc = call.queryOne(kFindSql, association, found)) != DB_OK && rc != DB_NO_DATA) return rc;
    const bool there = rc == DB_OK;
    if (operation == kAdd && there) return answer(call, kAlreadyThere, "The association exists already");
    if (operation == kRemove && !there) return answer(call, kNotThere, "The association does not exist");
    if ((rc = call.exec(operation == kAdd ? kAddSql : kRemoveSql, association)) != DB_OK) return rc;
    return answer(call, kChanged, "");
}

const ProcRegistrar deleteRegistrar("archCopyToAppDelete", &deleteBody, {kDeleteEntitySql});
const ProcRegistrar modifyRegistrar("archCopyToAppModify", &modifyBody,
                                    {kCopyExistsSql, kFindSql, kAddSql, kRemoveSql});

}  // namespace
}  // namespace archmgr::catalog
