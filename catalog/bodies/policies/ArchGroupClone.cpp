// Body of the procedure archGroupClone: a copy of a storage policy under a new
// name, with its copies, their retention rules, their ties to a global dedup
// policy and the key provider each copy keeps its key pair under. The clone is a policy of this deployment (no
// origin), its copies start without a dedup store and a store-sealing task of
// their own (the data path's configuration gives them one), and a copy's
// source copy, like the policy's default and default snapshot copies, names
// the clone's copy in its place. Key pairs are not copied: every cloned copy
// gets its own from the caller. retVal 0 with the clone's id; 1 when the
// policy does not exist; 7 when a policy bears the name; 8 for an empty name
// or one longer than the name column.
#include <map>
#include <sstream>

#include "Db/Tbl/archAgingRule.h"
#include "Db/Tbl/archCopyToGlobalPolicy.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kNoSuchPolicy = 1;
constexpr long long kNameTaken = 7;
constexpr long long kBadName = 8;
constexpr size_t kNameWidth = sizeof(ArchGroup_t::name) - 1;

// "INSERT INTO table (columns) SELECT ... FROM table WHERE key = ?", each
// column selected as it stands unless replaced; a column replaced by "" is
// left to its default (a serial id).
std::string cloneRowSql(const char* table, const std::string& columnList, const char* key,
                        const std::map<std::string, std::string>& replaced) {
    std::istringstream columns(columnList);
    std::string column, into, select;
    while (std::getline(columns >> std::ws, column, ',')) {
        const auto it = replaced.find(column);
        if (it != replaced.end() && it->second.empty()) continue;
        into += (into.empty() ? "" : ", ") + column;
        select += (select.empty() ? "" : ", ") + (it == replaced.end() ? column : it->second);
    }
    return std::string("INSERT INTO ") + table + " (" + into + ") SELECT " + select + " FROM " + table + " WHERE " +
           key + " = ?";
}

const std::string kPolicySql =
    cloneRowSql("archGroup", zkfam::ArchGroup_family.columnList, "id",
                {{"id", ""}, {"name", "?"}, {"defaultCopy", "0"}, {"defaultSnapCopy", "0"}, {"origQDquadrelID", "0"},
                 {"origQDarchGroupId", "0"}});
const std::string kCopySql =
    cloneRowSql("archGroupCopy", zkfam::ArchGroupCopy_family.columnList, "id",
                {{"id", ""}, {"archGroupId", "?"}, {"origQDquadrelID", "0"}, {"origQDarchCopyId", "0"},
                 {"SIDBStoreId", "0"}, {"sealStoreTaskId", "0"}});
const std::string kRuleSql =
    cloneRowSql("archAgingRule", zkfam::ArchAgingRule_family.columnList, "copyId", {{"copyId", "?"}});
const std::string kGlobalTieSql =
    cloneRowSql("archCopyToGlobalPolicy", zkfam::ArchCopyToGlobalPolicy_family.columnList, "copyId", {{"copyId", "?"}});
constexpr const char* kProviderSql =
    "INSERT INTO ArchCopyEncProperties (CopyId, KeyProviderId) SELECT ?, KeyProviderId FROM ArchCopyEncProperties"
    " WHERE CopyId = ?";
constexpr const char* kSourceSql = "SELECT defaultCopy, defaultSnapCopy FROM archGroup WHERE id = ?";
constexpr const char* kNameSql = "SELECT id FROM archGroup WHERE name = ?";
constexpr const char* kCopiesSql = "SELECT id, sourceCopyId FROM archGroupCopy WHERE archGroupId = ? ORDER BY id";
constexpr const char* kSetSourceSql = "UPDATE archGroupCopy SET sourceCopyId = ? WHERE id = ?";
constexpr const char* kSetDefaultsSql = "UPDATE archGroup SET defaultCopy = ?, defaultSnapCopy = ? WHERE id = ?";

// The clone's copy in place of one of the policy's; other ids stay.
long long mapped(const std::map<long long, long long>& ids, long long id) {
    const auto it = ids.find(id);
    return it == ids.end() ? id : it->second;
}

// Each copy of the policy with what hangs on it; newIds maps the old ids.
int cloneCopies(ProcCall& call, long long policy, long long clone, std::map<long long, long long>& newIds) {
    std::vector<DBRowValues> copies;
    int rc = call.query(kCopiesSql, {policy}, copies);
    if (rc != DB_OK) return rc;
    for (const auto& copy : copies) {
        const DBValue& oldId = copy[0];
        if ((rc = call.exec(kCopySql, {clone, oldId})) != DB_OK) return rc;
        const long long newId = call.lastInsertId();
        newIds[asInt64(oldId)] = newId;
        if ((rc = call.exec(kRuleSql, {newId, oldId})) != DB_OK) return rc;
        if ((rc = call.exec(kGlobalTieSql, {newId, oldId})) != DB_OK) return rc;
        if ((rc = call.exec(kProviderSql, {newId, oldId})) != DB_OK) return rc;
    }
    for (const auto& copy : copies) {
        const long long source = asInt64(copy[1]);
        if (source <= 0 || !newIds.count(source)) continue;
        if ((rc = call.exec(kSetSourceSql, {newIds[source], newIds[asInt64(copy[0])]})) != DB_OK) return rc;
    }
    return DB_OK;
}

int yieldResult(ProcCall& call, long long status, long long clone) {
    call.yield({status, clone});
    return DB_OK;
}

int archGroupCloneBody(ProcCall& call) {
    const long long policy = call.intInput(0);
    const std::string name = call.textInput(1);
    if (name.empty() || name.size() > kNameWidth) return yieldResult(call, kBadName, 0);
    DBRowValues source, taken;
    int rc = call.queryOne(kSourceSql, {policy}, source);
    if (rc == DB_NO_DATA) return yieldResult(call, kNoSuchPolicy, 0);
    if (rc != DB_OK) return rc;
    rc = call.queryOne(kNameSql, {name}, taken);
    if (rc == DB_OK) return yieldResult(call, kNameTaken, 0);
    if (rc != DB_NO_DATA) return rc;
    if ((rc = call.exec(kPolicySql, {name, policy})) != DB_OK) return rc;
    const long long clone = call.lastInsertId();
    std::map<long long, long long> newIds;
    if ((rc = cloneCopies(call, policy, clone, newIds)) != DB_OK) return rc;
    rc = call.exec(kSetDefaultsSql,
                   {mapped(newIds, asInt64(source[0])), mapped(newIds, asInt64(source[1])), clone});
    if (rc != DB_OK) return rc;
    return yieldResult(call, 0, clone);
}

const ProcRegistrar registrar("archGroupClone", &archGroupCloneBody,
                              {kPolicySql, kCopySql, kRuleSql, kGlobalTieSql, kProviderSql, kSourceSql, kNameSql, kCopiesSql,
                               kSetSourceSql, kSetDefaultsSql});

}  // namespace
}  // namespace archmgr::catalog
