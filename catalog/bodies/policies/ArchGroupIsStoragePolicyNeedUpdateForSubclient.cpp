// Body of the procedure ArchGroupIsStoragePolicyNeedUpdateForSubclient: the
// storage policy that a subclient's properties call for is the number in its
// current property "Storage Policy" (policy kind 4: "Log Storage Policy").
// One row always: retVal 1 with that policy when it exists and the subclient
// of the client is not on it yet; retVal 0 and policy 0 otherwise (no such
// subclient, no or no valid property, already there).
#include <charconv>
#include <string>

#include "catalog/values/SubclientPolicyKinds.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBValue.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

using archmgr::catalog::values::kLogPolicyKind;

constexpr const char* kPoliciesSql =
    "SELECT dataArchGrpID, logArchGrpID FROM APP_Application WHERE id = ? AND clientId = ?";
constexpr const char* kPropertySql =
    "SELECT attrVal FROM APP_SubClientProp WHERE componentNameId = ? AND attrName = ? COLLATE NOCASE AND modified = 0";
constexpr const char* kPolicySql = "SELECT id FROM archGroup WHERE id = ?";

long long wholeNumber(const DBValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        long long number = 0;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
        return error == std::errc() && end == text->data() + text->size() ? number : 0;
    }
    return asInt64(value);
}

// 0 with the wanted policy (0 when none is wanted), or the failure.
int wantedPolicy(ProcCall& call, long long& wanted) {
    const bool logKind = call.intInput(2) == kLogPolicyKind;
    DBRowValues current;
    int rc = call.queryOne(kPoliciesSql, {call.intInput(0), call.intInput(1)}, current);
    if (rc != DB_OK) return rc == DB_NO_DATA ? DB_OK : rc;
    DBRowValues property;
    rc = call.queryOne(kPropertySql, {call.intInput(0), std::string(logKind ? "Log Storage Policy" : "Storage Policy")},
                       property);
    if (rc != DB_OK) return rc == DB_NO_DATA ? DB_OK : rc;
    const long long named = wholeNumber(property[0]);
    if (named <= 0 || named == asInt64(current[logKind ? 1 : 0])) return DB_OK;
    DBRowValues policy;
    rc = call.queryOne(kPolicySql, {named}, policy);
    if (rc == DB_OK) wanted = named;
    return rc == DB_NO_DATA ? DB_OK : rc;
}

int archGroupIsStoragePolicyNeedUpdateForSubclientBody(ProcCall& call) {
    long long wanted = 0;
    if (const int rc = wantedPolicy(call, wanted)) return rc;
    call.yield({wanted > 0 ? 1LL : 0LL, wanted});
    return DB_OK;
}

const ProcRegistrar registrar("ArchGroupIsStoragePolicyNeedUpdateForSubclient",
                              &archGroupIsStoragePolicyNeedUpdateForSubclientBody,
                              {kPoliciesSql, kPropertySql, kPolicySql});

}  // namespace
}  // namespace archmgr::catalog
