/*
 * Answers a copy-properties call with either copy rows or a single error row of the same width.
 * The policy row is read first, because its name and default snapshot copy are needed to judge and
 * label the answer; then the caller's statement fetches the copies. A nonzero copy input is judged
 * as one copy, while 0 yields the active copies and skips the others.
 */
#include "catalog/bodies/copies/CopyPropertiesRows.h"

#include <string>
#include <utility>
#include <vector>

#include "catalog/values/CopyPropertiesAnswers.h"

namespace archmgr::catalog::copyproperties {

using namespace zk::db;

namespace {

enum PolicyField { kPolicyName, kDefaultSnapCopy };
// Positions of the leading columns in the copies statement; they must keep the order of
// COPY_PROPERTIES_SELECT.
enum Column { kErrorCode, kId, kPolicyNameColumn, kCopyName };

constexpr long long kInactiveCopy = 1;
using archmgr::catalog::values::kCopyGone;
constexpr long long kDefaultSnapCopyJob = 3;

DBValue textOrEmpty(const DBValue& text) { return isNull(text) ? DBValue(std::string()) : text; }

// One call of a copy-properties procedure: its inputs where the procedure
// takes them, and the width of its rows.
struct Answer {
    ProcCall& call;
    const CopyPropertiesCall& shape;
    size_t columnCount;

    const DBValue& copyId() const { return call.input(shape.copyInput); }

    void yieldError(long long errorCode, const DBValue& policyName, const DBValue& copyName) const {
        // Columns not assigned below stay 0; columnCount must be at least 4 for these writes.
        DBRowValues row(columnCount, DBValue(0LL));
        row[kErrorCode] = errorCode;
        row[kId] = copyId();
        row[kPolicyNameColumn] = textOrEmpty(policyName);
        row[kCopyName] = textOrEmpty(copyName);
        call.yield(std::move(row));
    }
};

// Relies on isActive staying the last selected column, whatever columns a procedure adds before
// it.
bool active(const DBRowValues& copy) { return asInt64(copy.back()) != 0; }

void answerForCopy(const Answer& answer, const DBRowValues& policy, std::vector<DBRowValues>& copies) {
    if (copies.empty()) return answer.yieldError(kCopyGone, policy[kPolicyName], DBValue());
    DBRowValues& copy = copies.front();
    long long errorCode = 0;
    // Tested before the active flag, so an inactive default snapshot copy answers 3, not 1.
    if (asInt64(answer.copyId()) == asInt64(policy[kDefaultSnapCopy]))
        errorCode = kDefaultSnapCopyJob;
    else if (!active(copy))
        errorCode = kInactiveCopy;
    if (errorCode != 0) return answer.yieldError(errorCode, copy[kPolicyNameColumn], copy[kCopyName]);
    answer.call.yield(std::move(copy));
}

void answerForPolicy(const Answer& answer, const DBRowValues& policy, std::vector<DBRowValues>& copies) {
    bool anyActive = false;
    for (DBRowValues& copy : copies) {
        if (!active(copy)) continue;
        anyActive = true;
        answer.call.yield(std::move(copy));
    }
    if (!anyActive) answer.yieldError(answer.shape.noActiveCopy, policy[kPolicyName], DBValue());
}

}  // namespace

int yieldCopyProperties(ProcCall& call, const char* copiesSql, size_t columnCount, const CopyPropertiesCall& shape) {
    const Answer answer{call, shape, columnCount};
    DBRowValues policy;
    int rc = call.queryOne(kPolicySql, {call.input(shape.policyInput)}, policy);
    if (rc == DB_NO_DATA)
        policy = {DBValue(std::string()), DBValue(0LL)};
    else if (rc != DB_OK)
        return rc;
    std::vector<DBRowValues> copies;
    rc = call.query(copiesSql, {answer.copyId(), call.input(shape.policyInput)}, copies);
    if (rc != DB_OK) return rc;
    if (asInt64(answer.copyId()) != 0)
        answerForCopy(answer, policy, copies);
    else
        answerForPolicy(answer, policy, copies);
    return DB_OK;
}

}  // namespace archmgr::catalog::copyproperties
