/*
 * Yields the copies of a storage policy as rows, or a single row whose first column says why there
 * are none. The policy is read first, since its name and default snap copy feed the error answers,
 * then the caller's statement lists the copies. Refusals are rows returned with DB_OK; only a
 * failed query gives another code.
 */
#include "catalog/bodies/CopyPropertiesRows.h"

#include <string>
#include <utility>
#include <vector>

namespace archmgr::catalog::copyproperties {

using namespace zk::db;

namespace {

enum Input { kJob, kPolicy, kCopy };
enum PolicyField { kPolicyName, kDefaultSnapCopy };
// The caller's statement must select its first four columns in this order.
enum Column { kErrorCode, kId, kPolicyNameColumn, kCopyName };

constexpr long long kInactiveCopy = 1;
constexpr long long kCopyGone = 2;
constexpr long long kDefaultSnapCopyJob = 3;
constexpr long long kNoActiveCopy = 4;

DBValue textOrEmpty(const DBValue& text) { return isNull(text) ? DBValue(std::string()) : text; }

void yieldError(ProcCall& call, size_t columnCount, long long errorCode, const DBValue& policyName,
                const DBValue& copyName) {
    // Columns not set below stay 0; the id is the requested copy, so 0 when the whole policy was
    // asked for.
    DBRowValues row(columnCount, DBValue(0LL));
    row[kErrorCode] = errorCode;
    row[kId] = call.input(kCopy);
    row[kPolicyNameColumn] = textOrEmpty(policyName);
    row[kCopyName] = textOrEmpty(copyName);
    call.yield(std::move(row));
}

// Relies on the statement selecting the active flag last.
bool active(const DBRowValues& copy) { return asInt64(copy.back()) != 0; }

void answerForCopy(ProcCall& call, size_t columnCount, const DBRowValues& policy, std::vector<DBRowValues>& copies) {
    if (copies.empty()) return yieldError(call, columnCount, kCopyGone, policy[kPolicyName], DBValue());
    DBRowValues& copy = copies.front();
    long long errorCode = 0;
    // Tested before activity, so an inactive default snap copy answers 3, not 1.
    if (call.intInput(kCopy) == asInt64(policy[kDefaultSnapCopy]))
        errorCode = kDefaultSnapCopyJob;
    else if (!active(copy))
        errorCode = kInactiveCopy;
    if (errorCode != 0)
        return yieldError(call, columnCount, errorCode, copy[kPolicyNameColumn], copy[kCopyName]);
    call.yield(std::move(copy));
}

void answerForPolicy(ProcCall& call, size_t columnCount, const DBRowValues& policy,
                     std::vector<DBRowValues>& copies) {
    bool anyActive = false;
    for (DBRowValues& copy : copies) {
        // Inactive copies are dropped silently: of three with one inactive, two rows and no error
        // row come out.
        if (!active(copy)) continue;
        anyActive = true;
        call.yield(std::move(copy));
    }
    if (!anyActive) yieldError(call, columnCount, kNoActiveCopy, policy[kPolicyName], DBValue());
}

}  // namespace

int yieldCopyProperties(ProcCall& call, const char* copiesSql, size_t columnCount) {
    DBRowValues policy;
    int rc = call.queryOne(kPolicySql, {call.input(kPolicy)}, policy);
    // An unknown policy is no failure; default snap copy 0 cannot match a nonzero requested copy.
    if (rc == DB_NO_DATA)
        policy = {DBValue(std::string()), DBValue(0LL)};
    else if (rc != DB_OK)
        return rc;
    std::vector<DBRowValues> copies;
    rc = call.query(copiesSql, {call.input(kCopy), call.input(kPolicy)}, copies);
    if (rc != DB_OK) return rc;
    if (call.intInput(kCopy) != 0)
        answerForCopy(call, columnCount, policy, copies);
    else
        answerForPolicy(call, columnCount, policy, copies);
    return DB_OK;
}

}  // namespace archmgr::catalog::copyproperties
